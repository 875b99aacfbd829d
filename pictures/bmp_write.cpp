#include "pictures/bmp_write.h"

#include <algorithm>

#include "os/le.h"
#include "os/translate.h"

namespace sz {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
// Pixels per band when a file is written band by band: under 2 MB held (the
// decoded band and its stored bytes), small enough to stay in the processor's
// cache between decoding and writing.
constexpr std::uint64_t kBandPixels = std::uint64_t{1} << 18;

// Bytes per stored row. Widths and heights within kMaxPictureSide and
// kMaxPicturePixels keep the whole file under 4 GiB, as its 32-bit size
// fields need.
std::uint32_t RowBytes(int width) { return (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u; }

// The RowSink that puts each band at its place in the file.
class Bmp24FileWriter final : public RowSink {
 public:
  Bmp24FileWriter(AtomicFile* file, const std::string& path, int width, int height, Error* err)
      : file_(file), path_(path), width_(width), height_(height), err_(err) {}

  bool TakeBand(int first, Image& band) override {
    if (band.width != width_ || first < 0 || first + band.height > height_)
      return Fail(err_, "save", path_, Tr("the picture's rows do not fit its size"));
    bytes_.clear();
    AppendBmp24Rows(band, {}, &bytes_);
    return file_->WriteAt(Bmp24RowOffset(width_, height_, first + band.height - 1), bytes_.data(),
                          bytes_.size(), err_);
  }

 private:
  AtomicFile* file_;
  const std::string& path_;
  int width_, height_;
  Error* err_;
  Bytes bytes_;  // kept from band to band
};

}  // namespace

Bytes EncodeBmp24Headers(int width, int height, const Bmp24Layout& layout) {
  const std::uint32_t pixel_bytes = RowBytes(width) * static_cast<std::uint32_t>(height);
  Bytes out;
  LeWriter w(&out);
  w.U8('B');
  w.U8('M');
  w.U32(kPixelOffset + pixel_bytes);
  w.U32(0);  // reserved
  w.U32(kPixelOffset);
  w.U32(kInfoHeaderSize);
  w.U32(static_cast<std::uint32_t>(width));
  w.U32(static_cast<std::uint32_t>(height));  // positive: bottom-up
  w.U16(1);                                   // planes
  w.U16(24);                                  // bits per pixel
  w.U32(0);                                   // BI_RGB
  w.U32(layout.record_image_size ? pixel_bytes : 0);
  w.U32(0);  // x pixels per metre
  w.U32(0);  // y pixels per metre
  w.U32(0);  // colours used
  w.U32(0);  // important colours
  return out;
}

void AppendBmp24Rows(const Image& band, const Bmp24Layout& layout, Bytes* out) {
  const std::size_t row_bytes = RowBytes(band.width);
  std::size_t at = out->size();
  out->resize(at + row_bytes * static_cast<std::size_t>(std::max(band.height, 0)));
  for (int y = band.height - 1; y >= 0; --y) {
    std::uint8_t* o = out->data() + at;
    const Colour* row = band.Row(y);
    for (int x = 0; x < band.width; ++x, o += 3) {
      o[0] = static_cast<std::uint8_t>(BlueOf(row[x]));
      o[1] = static_cast<std::uint8_t>(GreenOf(row[x]));
      o[2] = static_cast<std::uint8_t>(RedOf(row[x]));
    }
    std::fill(o, out->data() + at + row_bytes, layout.row_padding);
    at += row_bytes;
  }
}

std::uint64_t Bmp24RowOffset(int width, int height, int y) {
  return kPixelOffset + std::uint64_t{RowBytes(width)} * static_cast<std::uint64_t>(height - 1 - y);
}

Bytes EncodeBmp24(const Image& image, const Bmp24Layout& layout) {
  Bytes out = EncodeBmp24Headers(image.width, image.height, layout);
  AppendBmp24Rows(image, layout, &out);
  return out;
}

bool SaveBmp24(const std::string& path, const Image& image, Error* err) {
  return WriteFileAtomic(path, EncodeBmp24(image), err, "save");
}

bool SaveBmp24Bands(const std::string& path, int width, int height, const BandSource& rows,
                    Error* err) {
  AtomicFile file;
  if (!file.Open(path, err, "save")) return false;
  const Bytes headers = EncodeBmp24Headers(width, height);
  if (!file.Write(headers.data(), headers.size(), err)) return false;
  const int band_rows = static_cast<int>(
      std::clamp<std::uint64_t>(kBandPixels / static_cast<std::uint64_t>(std::max(width, 1)), 1,
                                static_cast<std::uint64_t>(std::max(height, 1))));
  Bmp24FileWriter writer(&file, path, width, height, err);
  return rows(band_rows, writer, err) && file.Commit(err);
}

}  // namespace sz
