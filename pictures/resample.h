// Pictures scaled to another size: shrinking averages the source pixels
// under each result pixel (no aliasing, no moiré on fine patterns; see
// AxisTaps in resample.cpp); enlarging is bilinear; the same size copies.
//
// The source streams through in bands of rows (PictureFile::DecodeBands), so
// only the part of the scaled picture asked for is ever held, plus one
// band of the source. A JPEG is first reduced by libjpeg's own DCT scaling
// to the smallest size that still has at least the pixels the result needs.
#pragma once

#include "os/error.h"
#include "raster/image.h"
#include "pictures/picture_file.h"

namespace sz {

// A rectangle of the scaled picture, in its pixels.
struct ScaledRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The picture scaled to scaled_width x scaled_height (both >= 1), of which
// `region` (clipped to it) goes into *out. Pixels the file leaves
// transparent get `background`.
bool DecodeScaled(const PictureFile& file, int scaled_width, int scaled_height, ScaledRect region,
                  Colour background, Image* out, Error* err);

// The same over a picture already in memory.
Image ScaleImage(const Image& source, int scaled_width, int scaled_height, ScaledRect region);

}  // namespace sz
