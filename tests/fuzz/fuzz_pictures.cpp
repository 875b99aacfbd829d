// Fuzzes the picture readers: Open, the corner decode the import uses, and
// the whole-picture decode, on any bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/byte_source.h"
#include "host/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sz::Error err;
  auto pic = sz::PictureFile::Open(std::make_unique<sz::MemoryByteSource>(data, size), "fuzz", &err);
  if (!pic) return 0;
  // Large declared sizes are legal and allocate accordingly; keep them out
  // of the fuzzer's memory limit. Pictures up to 4 megapixels are decoded
  // whole, larger ones only as far as the corner (except progressive-sized
  // work on really huge JPEGs, whose coefficient buffers cover the picture).
  const std::uint64_t pixels = static_cast<std::uint64_t>(pic->width()) * pic->height();
  const bool huge = pixels > (std::uint64_t{1} << 24);
  sz::Image img;
  if (!(huge && pic->kind() == sz::PictureKind::kJpeg))
    pic->DecodeTopLeft(176, 220, sz::kWhite, &img, &err);
  if (pixels <= (std::uint64_t{1} << 22)) pic->DecodeAll(sz::kWhite, &img, &err);
  return 0;
}
