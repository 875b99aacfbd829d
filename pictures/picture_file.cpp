#include "pictures/picture_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pictures/bmp_read.h"
#include "os/byte_source.h"
#include "pictures/exif.h"
#include "pictures/gif_read.h"
#include "pictures/jpeg_read.h"
#include "pictures/png_read.h"
#include "os/translate.h"

namespace sz {

std::string TooLargeToOpen(std::uint64_t width, std::uint64_t height) {
  return Tr("picture is too large to open ({1} x {2} pixels)",
            {std::to_string(width), std::to_string(height)});
}

bool IsTooLargeToOpen(const std::string& reason) {
  // The words before the size, as the language in use has them; the text
  // is ours, so the words start it in every language we carry.
  const std::string_view text = Tr("picture is too large to open ({1} x {2} pixels)");
  const std::string_view head = text.substr(0, text.find('{'));
  return !head.empty() && reason.rfind(head, 0) == 0;
}
namespace {

constexpr const char* kVerb = "read";

// The file behind a picture stays open; every decode first checks that it
// is still the file that was opened, and again afterwards, so a picture is
// never silently decoded from bytes that changed in between.
class SourcePicture : public PictureFile {
 public:
  SourcePicture(std::string path, std::unique_ptr<ByteSource> src, PictureKind kind, int width,
                int height)
      : PictureFile(std::move(path)), src_(std::move(src)), kind_(kind), width_(width),
        height_(height) {}

  PictureKind kind() const override { return kind_; }
  int width() const override { return width_; }
  int height() const override { return height_; }

  bool DecodeTopLeft(int max_width, int max_height, Colour background, Image* out,
                     Error* err) const override {
    ImageSink sink(out);
    if (Checked({max_width, max_height, background, 0}, sink, err)) return true;
    *out = Image{};
    return false;
  }

  bool DecodeBands(int band_rows, Colour background, RowSink& sink, Error* err) const override {
    return Checked({width_, height_, background, std::max(band_rows, 1)}, sink, err);
  }

  bool DecodeReducedBands(int min_width, int min_height, int band_rows, Colour background,
                          RowSink& sink, Error* err) const override {
    return Checked({width_, height_, background, std::max(band_rows, 1), std::max(min_width, 1),
                    std::max(min_height, 1)},
                   sink, err);
  }

 protected:
  // The window into `sink`; false with a reason, or with `reason` untouched
  // when the sink refused a band.
  virtual bool Decode(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
                      std::string* reason) const = 0;

 private:
  // Tells the sink's refusal of a band from a failure of the decoder.
  class WatchedSink final : public RowSink {
   public:
    explicit WatchedSink(RowSink& sink) : sink_(sink) {}
    void Begin(int width, int height) override { sink_.Begin(width, height); }
    bool TakeBand(int first, Image& band) override {
      refused = !sink_.TakeBand(first, band);
      return !refused;
    }
    bool refused = false;

   private:
    RowSink& sink_;
  };

  // Decode() between two checks that the file is still the one opened. The
  // sink's own refusal leaves *err untouched.
  bool Checked(const DecodeWindow& window, RowSink& sink, Error* err) const {
    WatchedSink watched(sink);
    std::string reason;
    ErrorCode code = ErrorCode::kChanged;
    bool ok = src_->CheckUnchanged(&reason);
    try {
      if (ok) {
        code = ErrorCode::kBadData;
        ok = Decode(*src_, window, watched, &reason);
      }
    } catch (const std::bad_alloc&) {
      ok = false;
      code = ErrorCode::kTooLarge;
      reason = Tr("not enough memory for a {1} x {2} picture",
                  {std::to_string(width_), std::to_string(height_)});
    }
    if (!ok && IsTooLargeToOpen(reason)) code = ErrorCode::kTooLarge;
    if (ok) {
      code = ErrorCode::kChanged;
      ok = src_->CheckUnchanged(&reason);
    }
    if (ok || watched.refused) return ok;
    return Fail(err, kVerb, path(), reason, code);
  }
  std::unique_ptr<ByteSource> src_;
  PictureKind kind_;
  int width_, height_;
};

class BmpPicture final : public SourcePicture {
 public:
  BmpPicture(std::string path, std::unique_ptr<ByteSource> src, const BmpInfo& info)
      : SourcePicture(std::move(path), std::move(src), PictureKind::kBmp, info.width, info.height),
        info_(info) {}

 private:
  bool Decode(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
              std::string* reason) const override {
    return DecodeBmpFrom(src, info_, window, sink, reason);
  }
  BmpInfo info_;
};

// Turns or mirrors the bands of a stored picture, as a JPEG decoder hands
// them on (rows top-down, columns from 0), into the bands of the upright
// window that go to `sink`. Rows that stay rows (orientations 2 to 4) go
// straight into the band they belong to, in one direction, as RowBands
// wants. Under a turn that swaps the sides every upright row needs a pixel
// of every stored row, so the upright window is gathered whole: in the one
// band itself when the sink takes the window as one band, else apart and
// then handed on band by band. No stored picture is ever held whole.
class OrientingSink final : public RowSink {
 public:
  // `reduced`: the stored picture's size is told by the decoder's Begin
  // (a JPEG delivered shrunk); otherwise the caller calls Start.
  OrientingSink(int orientation, const DecodeWindow& window, bool reduced, RowSink& sink)
      : window_(window), reduced_(reduced), sink_(sink), swap_(SwapsSides(orientation)),
        orientation_(orientation) {
    // Where the upright picture's first pixel is stored tells which of the
    // stored axes run backwards.
    const StoredPoint origin = StoredPointOf(orientation, 0, 0, 2, 2);
    flip_x_ = origin.x == 1;
    flip_y_ = origin.y == 1;
  }

  // The stored picture is stored_width x stored_height; the upright window
  // (window.max_width x window.max_height at most) is told to the sink.
  // False when the upright window must be gathered apart and would take
  // more than the decode budget; nothing is allocated then.
  bool Start(int stored_width, int stored_height) {
    stored_w_ = stored_width;
    stored_h_ = stored_height;
    const int w = std::clamp(window_.max_width, 0, swap_ ? stored_h_ : stored_w_);
    const int h = std::clamp(window_.max_height, 0, swap_ ? stored_w_ : stored_h_);
    one_band_ = window_.band_rows <= 0 || window_.band_rows >= h;
    if (swap_ && !one_band_ &&
        static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * sizeof(Colour) >
            kDecodeMemoryBudget)
      return false;
    bands_.Reset(&sink_, w, h, window_, /*writes_whole_rows=*/true);
    if (bands_.width() == 0 || bands_.height() == 0) return true;
    // The stored rectangle under the window: between the stored points of
    // its first and last pixels.
    const StoredPoint a = StoredPointOf(orientation_, 0, 0, stored_w_, stored_h_);
    const StoredPoint b = StoredPointOf(orientation_, w - 1, h - 1, stored_w_, stored_h_);
    x0_ = std::min(a.x, b.x), x1_ = std::max(a.x, b.x) + 1;
    y0_ = std::min(a.y, b.y), y1_ = std::max(a.y, b.y) + 1;
    if (swap_ && !one_band_) gathered_ = Image::Make(w, h);
    return true;
  }
  bool empty() const { return bands_.width() == 0 || bands_.height() == 0; }
  // The stored columns and rows the decoder must deliver: [0, x1) x [0, y1).
  int stored_x1() const { return x1_; }
  int stored_y1() const { return y1_; }

  void Begin(int width, int height) override {
    if (reduced_ && !Start(width, height)) too_large_ = true;
  }
  bool too_large() const { return too_large_; }

  bool TakeBand(int first, Image& band) override {
    if (too_large_) return false;
    const int from = std::max(first, y0_), to = std::min(first + band.height, y1_);
    if (from >= to || empty()) return true;
    const int w = bands_.width();
    if (!swap_) {
      // Stored rows come top-down, so upright rows go one way throughout.
      for (int sy = from; sy < to; ++sy) {
        Colour* out = bands_.Row(flip_y_ ? stored_h_ - 1 - sy : sy);
        if (!out) return false;
        const Colour* in = band.Row(sy - first);
        if (flip_x_) std::reverse_copy(in + stored_w_ - w, in + stored_w_, out);
        else std::copy_n(in, w, out);
      }
      return true;
    }
    // Stored column sx is upright row uy; stored row sy is upright column
    // sy or stored_h - 1 - sy. Going down the band's rows for each column
    // reads a few dozen cache lines over and over and writes in sequence.
    for (int sx = x0_; sx < x1_; ++sx) {
      const int uy = flip_x_ ? stored_w_ - 1 - sx : sx;
      Colour* out = one_band_ ? bands_.Row(uy) : gathered_.Row(uy);
      if (!out) return false;
      const Colour* in = band.Row(from - first) + sx;
      const std::size_t stride = static_cast<std::size_t>(band.stride);
      if (flip_y_) {
        for (int sy = from; sy < to; ++sy, in += stride) out[stored_h_ - 1 - sy] = *in;
      } else {
        for (int sy = from; sy < to; ++sy, in += stride) out[sy] = *in;
      }
    }
    return true;
  }

  // Hands on what was gathered, and the last band.
  bool Finish() {
    if (!gathered_.empty()) {
      for (int y = 0; y < bands_.height(); ++y) {
        Colour* out = bands_.Row(y);
        if (!out) return false;
        std::copy_n(gathered_.Row(y), bands_.width(), out);
      }
      gathered_ = Image{};
    }
    return bands_.Finish();
  }

 private:
  DecodeWindow window_;
  bool reduced_;
  RowSink& sink_;
  bool swap_, flip_x_ = false, flip_y_ = false;
  int orientation_;
  int stored_w_ = 0, stored_h_ = 0;
  int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
  bool one_band_ = true;
  bool too_large_ = false;  // the upright window told by Begin is over the budget
  Image gathered_;  // the upright window, when it goes on in several bands
  RowBands bands_;
};

// Stored rows decoded at a time for a turned or mirrored JPEG: about a
// megabyte, and enough rows that a turn writes runs of them in sequence.
constexpr int kStoredBandPixels = 1 << 18;

// A JPEG is shown upright: its EXIF orientation is applied as it is read,
// so width() and height() are those of the upright picture.
class JpegPicture final : public SourcePicture {
 public:
  JpegPicture(std::string path, std::unique_ptr<ByteSource> src, const JpegInfo& info,
              int orientation)
      : SourcePicture(std::move(path), std::move(src), PictureKind::kJpeg,
                      SwapsSides(orientation) ? info.height : info.width,
                      SwapsSides(orientation) ? info.width : info.height),
        orientation_(orientation) {}

 private:
  // A turned or mirrored picture is decoded as stored, down to the stored
  // rows under the window and, when not reduced, only across its columns;
  // the bands are turned on their way to the sink (OrientingSink).
  bool Decode(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
              std::string* reason) const override {
    if (orientation_ == 1) return DecodeJpegFrom(src, window, sink, reason);
    const bool swap = SwapsSides(orientation_);
    const int stored_w = swap ? height() : width(), stored_h = swap ? width() : height();
    const bool reduced = window.min_width > 0 || window.min_height > 0;
    OrientingSink upright(orientation_, window, reduced, sink);
    DecodeWindow stored;
    stored.background = window.background;
    if (reduced) {
      // All of it, reduced by as much as the upright size allows; the size
      // delivered starts the sink.
      stored.max_width = stored.max_height = kMaxPictureSide;
      stored.min_width = swap ? window.min_height : window.min_width;
      stored.min_height = swap ? window.min_width : window.min_height;
    } else {
      if (!upright.Start(stored_w, stored_h)) return TooLarge(reason);
      if (upright.empty()) return upright.Finish();
      stored.max_width = upright.stored_x1();
      stored.max_height = upright.stored_y1();
    }
    stored.band_rows = std::clamp(kStoredBandPixels / std::max(stored_w, 1), 16, 64);
    if (!DecodeJpegFrom(src, stored, upright, reason))
      return upright.too_large() ? TooLarge(reason) : false;
    return upright.Finish();
  }

  bool TooLarge(std::string* reason) const {
    *reason = TooLargeToOpen(width(), height());
    return false;
  }

  int orientation_;  // EXIF, 1..8
};

class PngPicture final : public SourcePicture {
 public:
  using SourcePicture::SourcePicture;

 private:
  bool Decode(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
              std::string* reason) const override {
    return DecodePngFrom(src, window, sink, reason);
  }
};

class GifPicture final : public SourcePicture {
 public:
  using SourcePicture::SourcePicture;

 private:
  bool Decode(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
              std::string* reason) const override {
    return DecodeGifFrom(src, window, sink, reason);
  }
};

}  // namespace

std::shared_ptr<const PictureFile> PictureFile::Open(const std::string& path, Error* err) {
  std::unique_ptr<ByteSource> src = OpenFileByteSource(path, err);
  if (!src) return nullptr;
  return Open(std::move(src), path, err);
}

std::shared_ptr<const PictureFile> PictureFile::Open(std::unique_ptr<ByteSource> src,
                                                     const std::string& path, Error* err) {
  // The kind comes from the first bytes, whatever the file is called.
  std::uint8_t magic[8] = {};
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof magic, src->size()));
  std::string reason;
  std::shared_ptr<const PictureFile> picture;
  if (n == 0) {
    reason = Tr("file is empty");
  } else if (src->ReadAt(0, magic, n, &reason)) {
    if (n >= 2 && magic[0] == 'B' && magic[1] == 'M') {
      BmpInfo info;
      if (ReadBmpInfo(*src, &info, &reason))
        picture = std::make_shared<BmpPicture>(path, std::move(src), info);
    } else if (n >= 2 && magic[0] == 0xFF && magic[1] == 0xD8) {
      // SOI: libjpeg skips whatever stray bytes follow it before a marker.
      JpegInfo info;
      if (ReadJpegInfo(*src, &info, &reason)) {
        const int orientation = ReadJpegOrientation(*src);
        picture = std::make_shared<JpegPicture>(path, std::move(src), info, orientation);
      }
    } else if (n >= 6 && (std::memcmp(magic, "GIF87a", 6) == 0 || std::memcmp(magic, "GIF89a", 6) == 0)) {
      GifInfo info;
      if (ReadGifInfo(*src, &info, &reason))
        picture = std::make_shared<GifPicture>(path, std::move(src), PictureKind::kGif, info.width,
                                               info.height);
    } else if (IsPngSignature(magic, n)) {
      PngInfo info;
      if (ReadPngInfo(*src, &info, &reason))
        picture = std::make_shared<PngPicture>(path, std::move(src), PictureKind::kPng, info.width,
                                               info.height);
    } else {
      reason = Tr("not a BMP, JPEG, GIF or PNG picture");
    }
  }
  // Whatever stopped the picture here lies in its bytes: the file opened.
  if (!picture) Fail(err, kVerb, path, reason, ErrorCode::kBadData);
  return picture;
}

}  // namespace sz
