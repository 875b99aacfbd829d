// Reading Windows bitmaps.
//
// Layout: a 14-byte file header ("BM", file size, two reserved words, offset
// of the pixels), then an info header whose first four bytes give its size:
// 12 (OS/2 core: 16-bit width and height, three-byte palette entries), 40
// (Windows), 52/56 (with colour masks), 64 (OS/2 2.x), 108 (V4) or 124 (V5).
// An optional palette follows, then the pixel rows, each padded to four bytes,
// bottom-up unless the height is negative. Supported: 1/4/8/16/24/32 bits per
// pixel, RLE4/RLE8, BITFIELDS and ALPHABITFIELDS. Alpha is ignored.
//
// Every reader checks the declared sizes (against kMaxPictureSide,
// kMaxPicturePixels and, for uncompressed pixels, the size of the data) before
// allocating anything from them. `reason` receives a bare reason text ("file
// is truncated", "unsupported compression 7"); callers add the file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/byte_source.h"
#include "raster/image.h"
#include "raster/row_bands.h"

namespace sz {

// Values of the compression field.
constexpr std::uint32_t kBmpRgb = 0;
constexpr std::uint32_t kBmpRle8 = 1;
constexpr std::uint32_t kBmpRle4 = 2;
constexpr std::uint32_t kBmpBitfields = 3;
constexpr std::uint32_t kBmpAlphaBitfields = 6;

struct BmpInfo {
  int width = 0;
  int height = 0;            // always positive; see top_down
  bool top_down = false;     // rows stored top row first (negative height)
  int bits_per_pixel = 0;
  std::uint32_t compression = kBmpRgb;
  std::uint32_t header_size = 0;      // size of the info header: 12, 40, ..., 124
  std::uint32_t file_size_field = 0;  // bfSize as written, not checked
  std::uint32_t pixel_offset = 0;     // bfOffBits, or where the pixels really start when it is 0
  int palette_entries = 0;            // entries actually read into `palette`
  std::int32_t x_pixels_per_metre = 0;
  std::int32_t y_pixels_per_metre = 0;
  std::uint32_t image_size_field = 0;  // biSizeImage as written
  std::uint32_t colours_used = 0;      // biClrUsed as written
  // Channel masks of 16- and 32-bit pixels (defaults 5-5-5 and 8-8-8 when
  // the file gives none).
  std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0, alpha_mask = 0;
  std::vector<Colour> palette;  // 0x00BBGGRR, palette_entries long
  std::uint64_t row_bytes = 0;  // bytes per stored row, padding included (uncompressed)
};

// Parses the headers and palette of a bitmap held in memory (the whole file,
// so the pixel data can be checked against its size).
bool ParseBmpInfo(const std::uint8_t* data, std::size_t size, BmpInfo* info, std::string* reason);

// Decodes the top-left min(max_width, width) x min(max_height, height) pixels
// of a bitmap held in memory into *out: a top-down colour image, 0x00BBGGRR.
// Pixels an RLE bitmap skips are black.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, int max_width, int max_height,
               Image* out, std::string* reason);

// The same on any byte source. ReadBmpInfo reads only the headers and the
// palette. DecodeBmpFrom reads only the rows the corner needs (uncompressed
// bitmaps seek to them; RLE bitmaps are read as a stream but only the needed
// rows are expanded). Pixels an RLE bitmap skips get `background` (black
// when not given).
bool ReadBmpInfo(const ByteSource& src, BmpInfo* info, std::string* reason);
// The window in bands, in the order the file stores the rows (a bottom-up
// bitmap from the bottom). A band the sink refuses ends the decode: false,
// with `reason` untouched.
bool DecodeBmpFrom(const ByteSource& src, const BmpInfo& info, const DecodeWindow& window,
                   RowSink& sink, std::string* reason);
bool DecodeBmpFrom(const ByteSource& src, const BmpInfo& info, int max_width, int max_height,
                   Colour background, Image* out, std::string* reason);
bool DecodeBmpFrom(const ByteSource& src, const BmpInfo& info, int max_width, int max_height,
                   Image* out, std::string* reason);

}  // namespace sz
