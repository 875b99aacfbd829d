#include "tools/bmconv/bmp_source.h"

#include <algorithm>

#include "pictures/bmp_read.h"
#include "os/le.h"
#include "tools/bmconv/mbm.h"

namespace sz {

namespace {

constexpr std::size_t kBmpFileHeaderSize = 14;

// Compression methods the project's reader decodes. OS/2 2.x headers (any
// size from 16 to 64 but Windows' 40, 52 and 56) use 3 and 4 for other
// methods.
bool KnownCompression(std::uint32_t info_size, std::uint32_t c) {
  const bool os2 = info_size <= 64 && info_size != 40 && info_size != 52 && info_size != 56;
  if (c == kBmpRgb || c == kBmpRle8 || c == kBmpRle4) return true;
  return !os2 && (c == kBmpBitfields || c == kBmpAlphaBitfields);
}

SourceBmpStatus Bad(std::string* reason, std::string text) {
  *reason = std::move(text);
  return SourceBmpStatus::kBadSource;
}

}  // namespace

SourceBmpStatus ReadSourceBmp(const Bytes& file, SourceBmp* out, std::string* reason,
                              int max_side) {
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M')
    return Bad(reason, "not a BMP file (no 'BM' signature)");
  LeReader r(file.data(), file.size());
  r.Skip(2);
  const std::uint32_t file_size_field = r.U32();
  r.Seek(kBmpFileHeaderSize);
  const std::uint32_t info_size = r.U32();
  if (!r.ok()) return Bad(reason, "file is truncated");
  // The SDK tool takes the pixel data's length from the file-size field, so a
  // file shorter than that field says is refused, as it refuses it. Bytes
  // past the field are not part of the bitmap.
  if (file_size_field > file.size())
    return Bad(reason, "file is truncated: " + std::to_string(file.size()) +
                           " bytes, its header says " + std::to_string(file_size_field));
  const std::size_t size = file_size_field;
  // Info headers of 20 bytes and more carry the compression at offset 30.
  // Methods no reader here knows (JPEG, PNG, Huffman, ...) get their own
  // outcome, as with the SDK tool.
  if (info_size >= 20) {
    r.Seek(30);
    const std::uint32_t compression = r.U32();
    if (r.ok() && !KnownCompression(info_size, compression)) {
      *reason = "unsupported BMP compression " + std::to_string(compression);
      return SourceBmpStatus::kUnknownCompression;
    }
  }
  // A file-size field smaller than the file cuts the bitmap short; say so.
  const std::string cut = size < file.size() ? " (its header gives the file size as " +
                                                   std::to_string(size) + " bytes)"
                                             : std::string();
  BmpInfo info;
  std::string why;
  if (!ParseBmpInfo(file.data(), size, &info, &why)) return Bad(reason, why + cut);
  if (info.colours_used > 256)
    return Bad(reason, "palette of " + std::to_string(info.colours_used) + " colours (256 at most)");
  if (info.width < 1 || info.height < 1 || info.width > max_side || info.height > max_side ||
      MbmStride(24, info.width) * static_cast<std::size_t>(info.height) > kMbmMaxDataBytes ||
      static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height) > kMbmMaxPixels)
    return Bad(reason, "picture of " + std::to_string(info.width) + " x " +
                           std::to_string(info.height) + " pixels is too large");
  SourceBmp result;
  if (!DecodeBmp(file.data(), size, info.width, info.height, &result.image, &why))
    return Bad(reason, why + cut);
  if (result.image.width != info.width || result.image.height != info.height)
    return Bad(reason, "the picture decodes to a different size than its header gives");
  result.x_pixels_per_metre = info.x_pixels_per_metre;
  result.y_pixels_per_metre = info.y_pixels_per_metre;
  *out = std::move(result);
  return SourceBmpStatus::kOk;
}

}  // namespace sz
