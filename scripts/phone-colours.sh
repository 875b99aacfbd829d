#!/bin/sh
# Makes the README's picture of the phone's colours: one gradient screen
# three times side by side, each pixel drawn 2 x 2: the 24-bit picture as it
# goes into the package (--preview-colours picture), as the phone shows it
# (cut to 65,536 colours: bands), and with Smooth gradients (--dither), all
# through skinwright-cli. Saves docs/phone-colours.png (or the file given).
# Usage: sh scripts/phone-colours.sh [OUT.png]   (needs python3; builds what
# it runs, in build-screenshot/ or the folder named by SZ_BUILD_DIR)
set -e
cd "$(dirname "$0")/.."
out=${1:-docs/phone-colours.png}
if [ -n "$SZ_BUILD_DIR" ]; then
  build=$SZ_BUILD_DIR
  cmake -S . -B "$build" >/dev/null
else
  build=build-screenshot
  cmake -S . -B "$build" -G Ninja -DSZ_BUILD_TESTS=OFF -DSZ_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target skinwright-cli bmconv makesis sz_assets -j2 >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

# The gradient: a sky darkening upwards over the top band and most of the
# wallpaper, and a grey ramp from left to right below it; both change slowly
# enough that the phone's levels show as bands.
python3 - "$scratch/gradient.bmp" <<'EOF'
import struct, sys
w, h = 176, 220
rows = []
for y in range(h - 1, -1, -1):  # bottom-up
    row = bytearray()
    for x in range(w):
        if y < 140:
            t = y / 139
            r, g, b = 24 + 40 * t, 48 + 64 * t, 110 + 72 * t
        else:
            r = g = b = 40 + 64 * x / (w - 1)
        row += bytes((round(b), round(g), round(r)))
    rows.append(bytes(row))
pixels = b"".join(rows)  # 176 * 3 bytes a row: no padding
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + pixels)
EOF

cli="$build/run/skinwright-cli"
run() {
  mkdir -p "$scratch/work"
  "$cli" --quiet --lines N --palette 1="$scratch/gradient.bmp" --work-folder "$scratch/work" \
    --preview-scale 2 "$@" >/dev/null
}
run --preview "$scratch/picture.bmp" --preview-colours picture
run --preview "$scratch/phone.bmp"
run --preview "$scratch/dithered.bmp" --dither

# Palette 1's screen of each preview, side by side with a gap, as a PNG.
mkdir -p "$(dirname "$out")"
python3 - "$out" "$scratch/picture.bmp" "$scratch/phone.bmp" "$scratch/dithered.bmp" <<'EOF'
import struct, sys, zlib

def read_bmp(path):
    """The rows (top-down, RGB bytes) of a 24-bit bottom-up BMP."""
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    w, h = struct.unpack_from("<ii", data, 18)
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h):
        row = data[offset + (h - 1 - y) * stride:][:w * 3]
        rows.append(bytes(b for i in range(0, w * 3, 3) for b in (row[i + 2], row[i + 1], row[i])))
    return w, rows

screen_w, gap = 176 * 2, 16
shots = [read_bmp(p) for p in sys.argv[2:]]
height = len(shots[0][1])
width = len(shots) * screen_w + (len(shots) - 1) * gap
raw = bytearray()
for y in range(height):
    raw.append(0)  # no filter
    for i, (_, rows) in enumerate(shots):
        if i:
            raw += b"\xff" * (gap * 3)
        raw += rows[y][:screen_w * 3]

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
EOF
echo "$out"
