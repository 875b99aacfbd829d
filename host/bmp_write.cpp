/*
 * Builds a 24-bit BMP in memory, headers first and then the pixel rows from the bottom up. Saving
 * hands the finished bytes to the atomic file writer, so encoding is complete before the target is
 * touched.
 */
#include "host/bmp_write.h"

#include "host/le.h"

namespace sz {

namespace {
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
}  // namespace

Bytes EncodeBmp24(const Image& image, const Bmp24Layout& layout) {
  // Rounds up to a multiple of four: width 3 gives 9 bytes, and (9 + 3) & ~3 = 12, so three bytes
  // of padding.
  const std::uint32_t row_bytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
  const std::uint32_t pixel_bytes = row_bytes * static_cast<std::uint32_t>(image.height);
  // No palette or masks follow the headers, so pixels start at byte 54.
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
  Bytes out;
  out.reserve(offset + pixel_bytes);
  LeWriter w(&out);
  w.U8('B');
  w.U8('M');
  w.U32(offset + pixel_bytes);
  w.U32(0);  // reserved
  w.U32(offset);
  w.U32(kInfoHeaderSize);
  w.U32(static_cast<std::uint32_t>(image.width));
  w.U32(static_cast<std::uint32_t>(image.height));  // positive: bottom-up
  w.U16(1);                                         // planes
  w.U16(24);                                        // bits per pixel
  w.U32(0);                                         // BI_RGB
  w.U32(layout.record_image_size ? pixel_bytes : 0);
  w.U32(0);  // x pixels per metre
  w.U32(0);  // y pixels per metre
  w.U32(0);  // colours used
  w.U32(0);  // important colours
  for (int y = image.height - 1; y >= 0; --y) {
    const Colour* row = image.Row(y);
    for (int x = 0; x < image.width; ++x) {
      out.push_back(static_cast<std::uint8_t>(BlueOf(row[x])));
      out.push_back(static_cast<std::uint8_t>(GreenOf(row[x])));
      out.push_back(static_cast<std::uint8_t>(RedOf(row[x])));
    }
    // Starts at the row's used bytes: width 2 pads from 6 to 8, width 4 adds nothing.
    for (std::uint32_t pad = image.width * 3u; pad < row_bytes; ++pad)
      out.push_back(layout.row_padding);
  }
  return out;
}

bool SaveBmp24(const std::string& path, const Image& image, Error* err) {
  return WriteFileAtomic(path, EncodeBmp24(image), err, "save");
}

}  // namespace sz
