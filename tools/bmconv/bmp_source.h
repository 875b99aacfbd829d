// Reading the Windows bitmaps the converter is given.
//
// The SDK tool's own checks come first, so what it refuses is refused here
// with the same outcome: no "BM" signature, a file shorter than its header's
// file-size field, more than 256 palette entries, an unknown compression. The
// pixels are then read by the project's BMP reader, which also reads
// correctly what the SDK tool misreads (V4/V5 and OS/2 headers, top-down
// rows, 16- and 32-bit pixels, RLE4/RLE8, bit fields). What neither can read
// (2-bit pixels, JPEG/PNG inside a BMP, broken data) is refused, never
// turned into a wrong picture.
#pragma once

#include <cstdint>
#include <string>

#include "os/file_util.h"
#include "raster/image.h"

namespace sz {

enum class SourceBmpStatus {
  kOk,
  kBadSource,           // not a BMP, truncated, too large, unreadable pixels
  kUnknownCompression,  // a compression method no reader here knows
};

struct SourceBmp {
  Image image;  // top-down colour picture
  std::int32_t x_pixels_per_metre = 0;
  std::int32_t y_pixels_per_metre = 0;
};

// Largest side accepted by default; the pixel buffer limit of mbm.h applies
// as well.
constexpr int kBmconvMaxSide = 16384;

// Reads a whole BMP file held in memory. On failure `reason` gets a bare
// reason text for the user.
SourceBmpStatus ReadSourceBmp(const Bytes& file, SourceBmp* out, std::string* reason,
                              int max_side = kBmconvMaxSide);

}  // namespace sz
