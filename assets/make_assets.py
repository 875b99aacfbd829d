#!/usr/bin/env python3
"""Draws the pictures the program loads at start and writes them as 24-bit
uncompressed bottom-up BMP files into this folder.

    python3 assets/make_assets.py

The output is deterministic; the BMP files are committed, so building does not
need Python. Colours and sizes the program relies on (soft-key bar
backgrounds and caption colour, the lines overlay and its separator rows) are
fixed; the sample screens, banner and credits picture are our own design.
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

W, H = 176, 220
CAPTION = (0, 0, 48)
BAR_BACKGROUNDS = [(208, 184, 255), (72, 255, 72), (192, 192, 208), (176, 176, 176)]
SEPARATORS = [(96, 40, 216), (16, 116, 16), (88, 88, 96), (80, 84, 80)]

# A 5 x 7 pixel font, enough for captions and the banner. Each glyph is seven
# rows of five bits, most significant bit on the left.
FONT = {
    "A": [0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11],
    "B": [0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E],
    "C": [0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E],
    "D": [0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E],
    "E": [0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F],
    "G": [0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F],
    "H": [0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11],
    "I": [0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E],
    "K": [0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11],
    "M": [0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11],
    "N": [0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11],
    "O": [0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E],
    "R": [0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11],
    "S": [0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E],
    "T": [0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04],
    "V": [0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04],
    "W": [0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A],
    "Y": [0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04],
    "Z": [0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F],
    "a": [0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F],
    "b": [0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E],
    "c": [0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E],
    "d": [0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F],
    "e": [0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E],
    "g": [0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E],
    "h": [0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11],
    "i": [0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E],
    "k": [0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12],
    "l": [0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E],
    "m": [0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11],
    "n": [0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11],
    "o": [0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E],
    "p": [0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10],
    "r": [0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10],
    "s": [0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E],
    "t": [0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06],
    "u": [0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D],
    "w": [0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A],
    "x": [0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11],
    "y": [0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E],
    "z": [0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F],
    "0": [0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E],
    "1": [0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E],
    "2": [0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F],
    "3": [0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E],
    "4": [0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02],
    "5": [0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E],
    "6": [0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E],
    "7": [0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08],
    "8": [0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E],
    "9": [0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C],
    ":": [0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00],
    ".": [0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C],
    "/": [0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10],
    "-": [0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00],
    " ": [0x00] * 7,
}


class Picture:
    def __init__(self, w, h, fill=(255, 255, 255)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def get(self, x, y):
        return tuple(self.px[y * self.w + x])

    def rect(self, x0, y0, w, h, c):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.set(x, y, c)

    def blend(self, x, y, c, a):
        if 0 <= x < self.w and 0 <= y < self.h:
            o = self.get(x, y)
            self.set(x, y, tuple(round(o[i] * (1 - a) + c[i] * a) for i in range(3)))

    def disc(self, cx, cy, r, c, soft=1.0):
        for y in range(int(cy - r - 2), int(cy + r + 3)):
            for x in range(int(cx - r - 2), int(cx + r + 3)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                a = max(0.0, min(1.0, (r - d) / soft + 0.5))
                if a > 0:
                    self.blend(x, y, c, a)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            glyph = FONT[ch]
            for gy, bits in enumerate(glyph):
                for gx in range(5):
                    if bits & (0x10 >> gx):
                        self.rect(x + gx * scale, y + gy * scale, scale, scale, c)
            x += 6 * scale

    def save(self, name):
        row = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            line = bytearray()
            for x in range(self.w):
                r, g, b = self.get(x, y)
                line += bytes((b, g, r))
            line += bytes(row - len(line))
            data += line
        header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 0, 0, 0, 0)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(header + info + data)


def text_width(s, scale=1):
    return len(s) * 6 * scale - scale


def lerp(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def vertical_gradient(pic, y0, y1, top, bottom):
    for y in range(y0, y1):
        c = lerp(top, bottom, (y - y0) / max(1, y1 - y0 - 1))
        pic.rect(0, y, pic.w, 1, c)


def soft_key_bar(p):
    bar = Picture(W, 20, BAR_BACKGROUNDS[p - 1])
    bar.text(4, 6, "Inbox", CAPTION)
    bar.text(W - 4 - text_width("Video"), 6, "Video", CAPTION)
    return bar


def lines_overlay():
    ov = Picture(W, 136, (0, 0, 0))
    for y in range(132):
        ov.set(0, y, (255, 255, 255))
        ov.set(W - 1, y, (255, 255, 255))
    for p in range(1, 5):
        ov.rect(0, 131 + p, W, 1, SEPARATORS[p - 1])
    return ov


def status_area(pic, p, ink):
    """The idle screen's top band: operator name, clock and signal bars."""
    for i in range(5):
        pic.rect(4 + i * 4, 30 - (i + 1) * 3, 3, (i + 1) * 3, ink)
    pic.text(30, 22, "Zorb", ink, 2)
    pic.text(W - 4 - text_width("12:00"), 8, "12:00", ink)
    for i in range(5):
        pic.rect(W - 8, 60 - i * 5, 4, 4, ink)
    pic.text(4, 54, ["Blue Sky", "Beach", "City", "Magenta"][p - 1], ink)


def decorate(pic, p):
    """What the import draws over a picture, so the samples look like the phone."""
    for y in range(68, 200):
        pic.set(0, y, (255, 255, 255))
        pic.set(W - 1, y, (255, 255, 255))
    pic.rect(0, 67, W, 1, SEPARATORS[p - 1])
    bar = soft_key_bar(p)
    for y in range(20):
        for x in range(W):
            pic.set(x, 200 + y, bar.get(x, y))


def blue_sky():
    pic = Picture(W, H)
    vertical_gradient(pic, 0, 200, (40, 90, 200), (170, 215, 255))
    pic.disc(132, 110, 18, (255, 236, 150), 3)
    pic.disc(132, 110, 12, (255, 250, 220), 1)
    for cx, cy, s in [(40, 120, 1.0), (100, 150, 1.3), (150, 175, 0.9), (30, 175, 0.8)]:
        for dx, dy, r in [(-12, 2, 8), (-3, -4, 11), (9, 0, 9), (17, 4, 6), (0, 5, 8)]:
            pic.disc(cx + dx * s, cy + dy * s, r * s, (255, 255, 255), 1.5)
    for x in range(W):  # distant hills
        top = 186 + round(6 * math.sin(x / 17.0) + 3 * math.sin(x / 5.3))
        for y in range(top, 200):
            pic.set(x, y, lerp((70, 140, 90), (40, 100, 60), (y - top) / 14))
    status_area(pic, 1, (255, 255, 255))
    decorate(pic, 1)
    return pic


def beach():
    pic = Picture(W, H)
    vertical_gradient(pic, 0, 120, (255, 140, 70), (255, 215, 150))
    pic.disc(88, 122, 20, (255, 245, 200), 2)
    vertical_gradient(pic, 120, 165, (30, 120, 170), (60, 170, 200))
    for y in range(122, 165, 4):  # glitter on the water
        for x in range((y * 7) % 11, W, 13):
            pic.blend(x, y, (255, 240, 200), 0.7)
    for x in range(W):
        shore = 165 + round(3 * math.sin(x / 9.0))
        pic.set(x, shore, (255, 255, 255))
        for y in range(shore + 1, 200):
            pic.set(x, y, lerp((240, 215, 160), (215, 180, 120), (y - shore) / 35))
    for t in range(60):  # a palm trunk leaning over the sand
        x, y = 30 + t * 0.35, 198 - t * 1.6
        pic.disc(x, y, 2.2, (110, 70, 40), 1)
    for ang in range(0, 360, 45):
        a = math.radians(ang)
        for r in range(26):
            pic.disc(51 + math.cos(a) * r, 102 + math.sin(a) * r * 0.6 + r * r * 0.02, 2.0,
                     (30, 120, 40), 1)
    status_area(pic, 2, (60, 30, 10))
    decorate(pic, 2)
    return pic


def city():
    pic = Picture(W, H)
    vertical_gradient(pic, 0, 200, (10, 12, 40), (60, 50, 110))
    for i in range(40):  # stars
        pic.set((i * 53) % W, 70 + (i * 37) % 60, (255, 255, 230))
    pic.disc(140, 90, 9, (240, 240, 210), 1)
    heights = [60, 90, 45, 110, 75, 55, 100, 70, 85, 50, 95, 65]
    x = 0
    for i, h in enumerate(heights):
        w = 12 + (i * 5) % 9
        top = 200 - h
        shade = (30 + i % 3 * 8, 30 + i % 3 * 8, 50 + i % 3 * 10)
        pic.rect(x, top, w, h, shade)
        for wy in range(top + 4, 198, 6):  # lit windows
            for wx in range(x + 2, x + w - 2, 4):
                if (wx * 7 + wy * 3 + i) % 5 < 2:
                    pic.rect(wx, wy, 2, 3, (255, 210, 90))
        x += w
    status_area(pic, 3, (230, 230, 255))
    decorate(pic, 3)
    return pic


def magenta():
    pic = Picture(W, H)
    for y in range(200):
        for x in range(W):
            v = math.sin(x / 16.0) + math.sin(y / 11.0) + math.sin((x + y) / 23.0)
            v += math.sin(math.hypot(x - 88, y - 130) / 9.0)
            t = (v + 4) / 8
            pic.set(x, y, lerp((90, 0, 90), (255, 120, 230), t))
    for r in range(10, 70, 12):
        for a in range(0, 360, 2):
            pic.blend(round(88 + r * math.cos(math.radians(a))),
                      round(134 + r * math.sin(math.radians(a))), (255, 255, 255), 0.35)
    status_area(pic, 4, (255, 255, 255))
    decorate(pic, 4)
    return pic


def banner():
    pic = Picture(W, 12)
    for x in range(W):
        c = lerp((40, 20, 120), (200, 40, 160), x / (W - 1))
        pic.rect(x, 0, 1, 12, c)
    label = "Skinwright Zorb"
    pic.text((W - text_width(label)) // 2, 2, label, (255, 255, 255))
    return pic


def credits():
    pic = Picture(81, 81)
    for y in range(81):
        for x in range(81):
            pic.set(x, y, lerp((40, 20, 120), (200, 40, 160), (x + y) / 160))
    pic.text((81 - text_width("SZ", 4)) // 2, 12, "SZ", (255, 255, 255), 4)
    pic.text((81 - text_width("Zorb")) // 2, 56, "Zorb", (255, 255, 255))
    pic.text((81 - text_width("Team")) // 2, 66, "Team", (255, 255, 255))
    return pic


def main():
    for p in range(1, 5):
        soft_key_bar(p).save(f"softkey{p}.bmp")
    lines_overlay().save("lines.bmp")
    for p, make in enumerate([blue_sky, beach, city, magenta], start=1):
        make().save(f"sample{p}.bmp")
    banner().save("banner.bmp")
    credits().save("credits.bmp")


if __name__ == "__main__":
    main()
