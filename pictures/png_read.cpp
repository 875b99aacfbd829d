#include "pictures/png_read.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "pictures/picture_file.h"
#include "os/translate.h"

namespace sz {
namespace {

// What an interlaced file's decode may keep of its picture beyond the band
// it hands on (see DecodeInterlaced for what is kept).
constexpr std::uint64_t kMemoryBudget = kDecodeMemoryBudget;

// An Adam7 file stores seven reduced pictures (passes) one after the
// other; pass p (0..6) holds the pixels on a fixed lattice of the 8 x 8
// grid. Passes 0 to 5 together hold the even rows, pass 6 the odd ones.
constexpr int kPasses = 7;
constexpr int kOddRowsPass = 6;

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
    // pictures given an opaque alpha. An interlaced file is read pass by
    // pass (no png_set_interlace_handling): each row libpng returns is a row
    // of the current pass, which DecodeInterlaced puts in place.
    png_set_expand(png_);
    png_set_scale_16(png_);
    png_set_gray_to_rgb(png_);
    png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png_, info_);
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * 4;
    if (png_get_rowbytes(png_, info_) != row_bytes) return Reject(Tr("unsupported pixel format"));

    const int w = std::clamp(window.max_width, 0, width_);
    const int h = std::clamp(window.max_height, 0, height_);
    const bool interlaced = png_get_interlace_type(png_, info_) == PNG_INTERLACE_ADAM7;
    // One band for the whole window (the caller holds all of it anyway):
    // every pass writes straight into it. Otherwise an interlaced file
    // keeps the window's even rows until the odd ones arrive; a window
    // whose even rows exceed the budget is refused before a pixel is read.
    direct_ = window.band_rows <= 0 || window.band_rows >= h;
    if (interlaced && !direct_ && w > 0 && h > 0) {
      const std::uint64_t kept = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>((h + 1) / 2) *
                                 sizeof(Colour);
      if (kept > kMemoryBudget) {
        *reason_ = TooLargeToOpen(width_, height_);
        return false;
      }
    }
    bands_.Reset(&sink, w, h, window, /*writes_whole_rows=*/true);
    if (w == 0 || h == 0) return bands_.Finish();
    background_ = window.background;
    row_.resize(row_bytes);
    if (interlaced) {
      if (!DecodeInterlaced(w, h)) return false;
    } else {
      for (int y = 0; y < h; ++y) {
        png_read_row(png_, row_.data(), nullptr);
        Colour* o = bands_.Row(y);
        if (!o) return false;
        for (int x = 0; x < w; ++x) o[x] = Over(&row_[static_cast<std::size_t>(x) * 4]);
      }
    }
    // Rows below the window are never read.
    return bands_.Finish();
  }

 private:
  bool Create() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &OnError, &OnWarning);
    if (!png_) return Reject(Tr("not enough memory"));
    info_ = png_create_info_struct(png_);
    if (!info_) return Reject(Tr("not enough memory"));
    png_set_read_fn(png_, this, &Read);
    // Our own size limits apply (Header); libpng's would refuse earlier
    // with a vaguer message.
    png_set_user_limits(png_, kMaxPictureSide, kMaxPictureSide);
    // Only the header, the palette, tRNS and the pixels matter here. libpng
    // would inflate every text and profile chunk (up to 8 MB each) and keep
    // them all until the decode ends: every other chunk is passed over.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    return true;
  }

  bool Header() {
    png_read_info(png_, info_);
    const std::uint64_t w = png_get_image_width(png_, info_), h = png_get_image_height(png_, info_);
    if (w == 0 || h == 0) return Reject(Tr("invalid size"));
    if (w > static_cast<std::uint64_t>(kMaxPictureSide) || h > static_cast<std::uint64_t>(kMaxPictureSide) ||
        w * h > kMaxPicturePixels) {
      *reason_ = Tr("picture is too large ({1} x {2} pixels)", {std::to_string(w), std::to_string(h)});
      return false;
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    return true;
  }

  // The passes of an interlaced file, read as far as the window needs: up
  // to the last pass with a pixel in the window, and of that pass only the
  // rows down to the window's bottom; the file after them is never read.
  // Pixels go into the window's rows (Target); of each pass row only the
  // columns inside the window are kept.
  bool DecodeInterlaced(int w, int h) {
    int last = 0;
    for (int p = 0; p < kPasses; ++p)
      if (PNG_PASS_ROWS(h, p) > 0 && PNG_PASS_COLS(w, p) > 0) last = p;
    next_even_ = 0;
    kept_.clear();
    if (!direct_) kept_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>((h + 1) / 2));
    for (int p = 0; p <= last; ++p) {
      const png_uint_32 pass_rows = PNG_PASS_ROWS(static_cast<png_uint_32>(height_), p);
      // libpng skips a pass with no pixels in the picture, so must we.
      if (pass_rows == 0 || PNG_PASS_COLS(static_cast<png_uint_32>(width_), p) == 0) continue;
      const png_uint_32 rows = p == last ? PNG_PASS_ROWS(static_cast<png_uint_32>(h), p) : pass_rows;
      const int cols = static_cast<int>(PNG_PASS_COLS(static_cast<png_uint_32>(w), p));
      for (png_uint_32 i = 0; i < rows; ++i) {
        png_read_row(png_, row_.data(), nullptr);
        const int y = static_cast<int>(PNG_ROW_FROM_PASS_ROW(i, p));
        if (y >= h || cols == 0) continue;
        Colour* o = Target(y);
        if (!o) return false;
        const png_byte* px = row_.data();
        for (int k = 0; k < cols; ++k, px += 4) o[PNG_COL_FROM_PASS_COL(k, p)] = Over(px);
      }
    }
    return HandOnEvenRows(h);
  }

  // Where row y of the window is written. Straight into the band when the
  // window is one band. Otherwise an even row is kept until every row
  // above it is complete: that is when the odd rows' pass reaches the row
  // below it, since only that pass writes odd rows, and it comes last.
  Colour* Target(int y) {
    if (direct_) return bands_.Row(y);
    if (y % 2 == 0) return kept_.data() + static_cast<std::size_t>(y / 2) * bands_.width();
    if (!HandOnEvenRows(y)) return nullptr;
    return bands_.Row(y);
  }

  // The kept even rows above row `end`, into their bands.
  bool HandOnEvenRows(int end) {
    if (direct_) return true;
    for (; next_even_ < end; next_even_ += 2) {
      Colour* o = bands_.Row(next_even_);
      if (!o) return false;
      const Colour* kept = kept_.data() + static_cast<std::size_t>(next_even_ / 2) * bands_.width();
      std::copy_n(kept, bands_.width(), o);
    }
    return true;
  }

  // One RGBA pixel laid over the background.
  Colour Over(const png_byte* p) const {
    const int a = p[3];
    if (a == 255) return Rgb(p[0], p[1], p[2]);
    const int br = RedOf(background_), bg = GreenOf(background_), bb = BlueOf(background_);
    return Rgb((p[0] * a + br * (255 - a) + 127) / 255, (p[1] * a + bg * (255 - a) + 127) / 255,
               (p[2] * a + bb * (255 - a) + 127) / 255);
  }

  bool Reject(const char* text) {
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
      if (reason.empty()) reason.assign(Tr("file is truncated"));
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
  Colour background_ = kBlack;
  std::vector<png_byte> row_;  // one row as libpng returns it, 8-bit RGBA
  RowBands bands_;
  // An interlaced file decoded in several bands: whether the window is one
  // band, the window's even rows (w wide, row y at y / 2) until they are
  // handed on, and the first even row not yet handed on.
  bool direct_ = true;
  std::vector<Colour> kept_;
  int next_even_ = 0;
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
