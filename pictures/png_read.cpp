#include "pictures/png_read.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "pictures/picture_file.h"

namespace sz {
namespace {

// libpng reports fatal errors by longjmp to the setjmp in ReadInfo or
// Decode (png_jmpbuf), which skips every frame in between without running
// destructors. So the reader keeps all its state in members, and no object
// with a destructor is alive across a libpng call: not in ReadInfo, Decode
// and the functions they call while libpng runs, and not in the callbacks
// (OnError, Read), which write their reason straight into *reason_.
class PngReader {
 public:
  PngReader(const ByteSource& src, std::string* reason) : src_(src), reason_(reason) {}
  ~PngReader() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }

  bool ReadInfo(PngInfo* out) {
    if (!Create()) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    if (!Header()) return false;
    out->width = width_;
    out->height = height_;
    return true;
  }

  bool Decode(const DecodeWindow& window, RowSink& sink) {
    if (!Create()) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    if (!Header()) return false;
    // Everything becomes 8-bit RGBA: palettes and low-depth grey expanded,
    // tRNS turned into alpha, 16 bits scaled down, grey widened, opaque
    // pictures given an opaque alpha.
    png_set_expand(png_);
    png_set_scale_16(png_);
    png_set_gray_to_rgb(png_);
    png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);

    const int w = std::clamp(window.max_width, 0, width_);
    const int h = std::clamp(window.max_height, 0, height_);
    bands_.Reset(&sink, w, h, window, /*writes_whole_rows=*/true);
    if (w == 0 || h == 0) return bands_.Finish();
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * 4;
    if (passes > 1) {
      // Each pass touches every row: the whole picture is read first.
      whole_.resize(row_bytes * static_cast<std::size_t>(height_));
      rows_.resize(static_cast<std::size_t>(height_));
      for (int y = 0; y < height_; ++y) rows_[static_cast<std::size_t>(y)] = whole_.data() + row_bytes * y;
      png_read_image(png_, rows_.data());
      for (int y = 0; y < h; ++y)
        if (!Emit(y, whole_.data() + row_bytes * y, w, window.background)) return false;
    } else {
      row_.resize(row_bytes);
      for (int y = 0; y < h; ++y) {
        png_read_row(png_, row_.data(), nullptr);
        if (!Emit(y, row_.data(), w, window.background)) return false;
      }
    }
    // Rows below the window are never read.
    return bands_.Finish();
  }

 private:
  bool Create() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &OnError, &OnWarning);
    if (!png_) return Fail("not enough memory");
    info_ = png_create_info_struct(png_);
    if (!info_) return Fail("not enough memory");
    png_set_read_fn(png_, this, &Read);
    // Our own size limits apply (Header); libpng's would refuse earlier
    // with a vaguer message.
    png_set_user_limits(png_, kMaxPictureSide, kMaxPictureSide);
    return true;
  }

  bool Header() {
    png_read_info(png_, info_);
    const std::uint64_t w = png_get_image_width(png_, info_), h = png_get_image_height(png_, info_);
    if (w == 0 || h == 0) return Fail("invalid size");
    if (w > static_cast<std::uint64_t>(kMaxPictureSide) || h > static_cast<std::uint64_t>(kMaxPictureSide) ||
        w * h > kMaxPicturePixels) {
      *reason_ = "picture is too large (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)";
      return false;
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    return true;
  }

  // One RGBA row laid over the background into the window's row y.
  bool Emit(int y, const png_byte* p, int w, Colour background) {
    Colour* o = bands_.Row(y);
    if (!o) return false;
    const int br = RedOf(background), bg = GreenOf(background), bb = BlueOf(background);
    for (int x = 0; x < w; ++x, p += 4) {
      const int a = p[3];
      o[x] = a == 255 ? Rgb(p[0], p[1], p[2])
                      : Rgb((p[0] * a + br * (255 - a) + 127) / 255, (p[1] * a + bg * (255 - a) + 127) / 255,
                            (p[2] * a + bb * (255 - a) + 127) / 255);
    }
    return true;
  }

  bool Fail(const char* text) {
    *reason_ = text;
    return false;
  }

  static PngReader* Self(png_structp png) { return static_cast<PngReader*>(png_get_error_ptr(png)); }

  static void OnError(png_structp png, png_const_charp message) {
    std::string& reason = *Self(png)->reason_;
    if (reason.empty()) {
      reason.assign(message);
      // "IHDR: CRC error" reads as it is; a capital at the start is lowered.
      if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && !(reason[1] >= 'A' && reason[1] <= 'Z'))
        reason[0] = static_cast<char>(reason[0] + ('a' - 'A'));
    }
    png_longjmp(png, 1);
  }
  // Damaged but decodable data (a bad ancillary chunk) is shown, as a viewer would.
  static void OnWarning(png_structp, png_const_charp) {}

  // The source's reason goes straight into *reason_: a local string here
  // would be jumped over.
  static void Read(png_structp png, png_bytep out, png_size_t n) {
    auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
    std::string& reason = *self->reason_;
    if (self->offset_ + n > self->src_.size() || !self->src_.ReadAt(self->offset_, out, n, &reason)) {
      if (reason.empty()) reason.assign("file is truncated");
      png_longjmp(png, 1);
    }
    self->offset_ += n;
  }

  const ByteSource& src_;
  std::string* reason_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::uint64_t offset_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<png_byte> row_, whole_;
  std::vector<png_bytep> rows_;
  RowBands bands_;
};

}  // namespace

bool ReadPngInfo(const ByteSource& src, PngInfo* info, std::string* reason) {
  PngReader reader(src, reason);
  return reader.ReadInfo(info);
}

bool DecodePngFrom(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
                   std::string* reason) {
  PngReader reader(src, reason);
  return reader.Decode(window, sink);
}

}  // namespace sz
