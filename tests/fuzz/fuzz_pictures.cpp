// Fuzzes the picture readers: Open, the corner decode the import uses, and
// the whole-picture decode, on any bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "os/byte_source.h"
#include "pictures/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sz::Error err;
  auto pic = sz::PictureFile::Open(std::make_unique<sz::MemoryByteSource>(data, size), "fuzz", &err);
  if (!pic) return 0;
  // The corner, and a JPEG reduced to the screen as placing it does, are
  // decoded for every picture, whatever size it declares: the readers' own
  // limits (a JPEG's memory budget among them) must keep them within the
  // fuzzer's memory (-rss_limit_mb, -malloc_limit_mb). The whole picture
  // needs four bytes a pixel by design, so it is decoded up to one megapixel.
  const std::uint64_t pixels = static_cast<std::uint64_t>(pic->width()) * pic->height();
  sz::Image img;
  pic->DecodeTopLeft(176, 220, sz::kWhite, &img, &err);
  if (pic->kind() == sz::PictureKind::kJpeg) {
    class Discard final : public sz::RowSink {
      bool TakeBand(int, sz::Image&) override { return true; }
    } discard;
    pic->DecodeReducedBands(176, 220, 16, sz::kWhite, discard, &err);
  }
  if (pixels <= (std::uint64_t{1} << 20)) pic->DecodeAll(sz::kWhite, &img, &err);
  return 0;
}
