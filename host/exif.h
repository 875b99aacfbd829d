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

#include "host/byte_source.h"
#include "host/image.h"

namespace sz {

// The orientation (1..8) of the JPEG in `src`, found in the first EXIF
// block before the picture's frame; 1 when there is none or it can't be
// read (a damaged EXIF block never stops the picture from opening).
int ReadJpegOrientation(const ByteSource& src);

// Whether orientation `o` shows the picture with width and height swapped.
constexpr bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The stored picture `stored` as shown under `orientation`.
Image Upright(const Image& stored, int orientation);

}  // namespace sz
