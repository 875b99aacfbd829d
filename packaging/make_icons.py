#!/usr/bin/env python3
"""Draws the icon of Skinwright Zorb in the usual sizes.

Usage: make_icons.py OUT_FOLDER [SIZE ...]
       make_icons.py --ico OUT_FILE [SIZE ...]
The first writes OUT_FOLDER/<size>x<size>/apps/skinwright-zorb.png, the
hicolor theme's layout, for each size (default 16 32 48 64 128 256): the
Linux menu icons. The second writes one Windows icon file (.ico) holding every
size (default 16 24 32 48 256): the programs' icon resource. The drawing is
made of shapes in units of the icon's side, so every size is drawn, not
scaled: a phone with its idle screen (sky, sun and hill) and two soft keys.
Each pixel is sampled 4 x 4 times for smooth edges. Only the standard library
is used.
"""
import math
import os
import struct
import sys
import zlib

BODY = (43, 47, 58)
BEZEL = (20, 22, 28)
SKY_TOP = (40, 104, 200)
SKY_LOW = (150, 205, 245)
SUN = (255, 204, 64)
HILL = (70, 160, 80)
BAND = (24, 60, 130)
KEY = (120, 128, 140)


def rounded_rect(x, y, left, top, right, bottom, radius):
    """True when (x, y) lies in the rectangle with corners rounded by radius."""
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """The icon's colour at (x, y), both in 0..1, or None outside it."""
    if not rounded_rect(x, y, 0.20, 0.03, 0.80, 0.97, 0.08):
        return None
    if rounded_rect(x, y, 0.26, 0.12, 0.74, 0.70, 0.02):
        if y < 0.19:
            return BAND
        hill = 0.60 - 0.06 * math.sin((x - 0.26) / 0.48 * math.pi)
        if y > hill:
            return HILL
        if (x - 0.62) ** 2 + (y - 0.30) ** 2 <= 0.055 ** 2:
            return SUN
        t = (y - 0.19) / (0.70 - 0.19)
        return tuple(round(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_LOW))
    for left in (0.28, 0.56):
        if rounded_rect(x, y, left, 0.77, left + 0.16, 0.85, 0.02):
            return KEY
    if not rounded_rect(x, y, 0.22, 0.05, 0.78, 0.95, 0.07):
        return BEZEL
    return BODY


def draw(size):
    """RGBA rows of the icon at size x size pixels."""
    n = 4
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            total = [0, 0, 0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            total[i] += c[i]
            if hits:
                row += bytes([round(total[0] / hits), round(total[1] / hits),
                              round(total[2] / hits), round(255 * hits / (n * n))])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    """A PNG file: 8-bit RGBA, no interlace, filter 0 on every row."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(size, rows):
    """An icon image as a DIB: a BITMAPINFOHEADER whose height counts the
    colour rows and the mask rows, 32-bit BGRA rows bottom-up, then the 1-bit
    AND mask (1 where transparent), each mask row padded to 4 bytes. Windows
    draws with the alpha; the mask serves where alpha is not used."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_row_bytes = (size + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(mask_row_bytes)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes([b, g, r, a])
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


ICO_TYPE_ICON = 1
ICO_HEADER_SIZE = 6
ICO_ENTRY_SIZE = 16


def ico(images):
    """A .ico file of (size, rows) images. Layout, little-endian: the header
    (reserved 0, type 1, image count: u16 each), one 16-byte entry per image
    (width and height as u8, 0 meaning 256; colour count 0; reserved 0;
    planes 1 and bits per pixel 32 as u16; the image's byte count and file
    offset as u32), then the images in entry order. Images of 256 pixels are
    stored as PNG, as Windows Vista and later read them; smaller ones as DIBs,
    which every version reads."""
    blobs = [png(size, rows) if size >= 256 else dib(size, rows) for size, rows in images]
    out = struct.pack("<HHH", 0, ICO_TYPE_ICON, len(images))
    offset = ICO_HEADER_SIZE + ICO_ENTRY_SIZE * len(images)
    for (size, _), blob in zip(images, blobs):
        if not 1 <= size <= 256:
            sys.exit("an icon's side is 1 to 256 pixels, not %d" % size)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def main():
    if len(sys.argv) < 2 or (sys.argv[1] == "--ico" and len(sys.argv) < 3):
        sys.exit(__doc__)
    if sys.argv[1] == "--ico":
        out = sys.argv[2]
        sizes = [int(s) for s in sys.argv[3:]] or [16, 24, 32, 48, 256]
        data = ico([(size, draw(size)) for size in sizes])
        # Written whole under another name first: a stopped build leaves no
        # half icon under the name the resource compiler reads.
        with open(out + ".tmp", "wb") as f:
            f.write(data)
        os.replace(out + ".tmp", out)
        return
    out = sys.argv[1]
    sizes = [int(s) for s in sys.argv[2:]] or [16, 32, 48, 64, 128, 256]
    for size in sizes:
        folder = os.path.join(out, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "skinwright-zorb.png"), "wb") as f:
            f.write(png(size, draw(size)))


if __name__ == "__main__":
    main()
