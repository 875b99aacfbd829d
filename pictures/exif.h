// The orientation a camera records in a JPEG's EXIF data (APP1 "Exif"),
// and the turn or mirror that makes the picture upright.
//
// Orientation values, as TIFF 6.0 / EXIF 2.3 define tag 0x0112: where the
// stored picture's first row and first column belong when it is shown.
//   1 top, left (as stored)      5 left, top (transposed)
//   2 top, right (mirrored)      6 right, top (turn 90° clockwise to show)
//   3 bottom, right (turned 180°) 7 right, bottom (transverse)
//   4 bottom, left (flipped)     8 left, bottom (turn 90° anticlockwise)
#pragma once

#include "os/byte_source.h"
#include "raster/image.h"

namespace sz {

// The orientation (1..8) of the JPEG in `src`, found in the first EXIF
// block before the picture's frame; 1 when there is none or it can't be
// read (a damaged EXIF block never stops the picture from opening).
int ReadJpegOrientation(const ByteSource& src);

// Whether orientation `o` shows the picture with width and height swapped.
constexpr bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The pixel of a stored_width x stored_height picture shown at (x, y) of
// the upright picture under `orientation`.
struct StoredPoint {
  int x, y;
};
constexpr StoredPoint StoredPointOf(int orientation, int x, int y, int stored_width, int stored_height) {
  switch (orientation) {
    case 2: return {stored_width - 1 - x, y};
    case 3: return {stored_width - 1 - x, stored_height - 1 - y};
    case 4: return {x, stored_height - 1 - y};
    case 5: return {y, x};
    case 6: return {y, stored_height - 1 - x};
    case 7: return {stored_width - 1 - y, stored_height - 1 - x};
    case 8: return {stored_width - 1 - y, x};
    default: return {x, y};
  }
}

// The stored picture `stored` as shown under `orientation`.
Image Upright(const Image& stored, int orientation);

}  // namespace sz
