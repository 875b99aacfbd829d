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
  // Large declared sizes are legal and allocate accordingly; keep them
  // within the fuzzer's memory and time. The corner is decoded for every
  // picture but JPEGs over 16 megapixels (libjpeg's buffers follow the
  // declared width); the whole picture up to one megapixel.
  const std::uint64_t pixels = static_cast<std::uint64_t>(pic->width()) * pic->height();
  sz::Image img;
  if (pic->kind() != sz::PictureKind::kJpeg || pixels <= (std::uint64_t{1} << 24))
    pic->DecodeTopLeft(176, 220, sz::kWhite, &img, &err);
  if (pixels <= (std::uint64_t{1} << 20)) pic->DecodeAll(sz::kWhite, &img, &err);
  return 0;
}
