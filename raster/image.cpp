/*
 * Builds pixel buffers with rows packed end to end, and compares images by size and pixels,
 * whatever their strides.
 */
#include "raster/image.h"

namespace sz {

Image Image::Make(int width, int height, Colour fill, PixelFormat format) {
  Image img;
  img.width = width > 0 ? width : 0;
  img.height = height > 0 ? height : 0;
  img.stride = img.width;
  img.format = format;
  // The mask keeps the top byte zero: 0xFF123456 is stored as 0x123456.
  img.pixels.assign(static_cast<std::size_t>(img.width) * img.height, fill & kColourMask);
  return img;
}

bool SamePixels(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

}  // namespace sz
