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

namespace sz {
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
      reason = "not enough memory for a " + std::to_string(width_) + " x " +
               std::to_string(height_) + " picture";
    }
    if (!ok && reason.rfind(kTooLargeToOpen, 0) == 0) code = ErrorCode::kTooLarge;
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
  bool Decode(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
              std::string* reason) const override {
    if (orientation_ == 1) return DecodeJpegFrom(src, window, sink, reason);
    if (window.min_width == 0 && window.min_height == 0) return DecodeTurnedCorner(src, window, sink, reason);
    // Turned or mirrored and reduced: the stored picture is decoded whole,
    // reduced, and turned in memory; the window is cut from that.
    DecodeWindow whole = window;
    whole.max_width = whole.max_height = kMaxPictureSide;
    whole.band_rows = 0;
    if (SwapsSides(orientation_)) std::swap(whole.min_width, whole.min_height);
    Image stored;
    ImageSink stored_sink(&stored);
    if (!DecodeJpegFrom(src, whole, stored_sink, reason)) return false;
    const Image upright = Upright(stored, orientation_);
    stored = Image{};
    RowBands bands(&sink, std::min(window.max_width, upright.width),
                   std::min(window.max_height, upright.height), window, /*writes_whole_rows=*/true);
    for (int y = 0; y < bands.height(); ++y) {
      Colour* row = bands.Row(y);
      if (!row) return false;
      std::copy_n(upright.Row(y), bands.width(), row);
    }
    return bands.Finish();
  }

  // Keeps the stored rectangle [x0, x1) x [y0, y1) of the bands it takes.
  class CropSink final : public RowSink {
   public:
    CropSink(int x0, int y0, int x1, int y1) : x0_(x0), y0_(y0), rect(Image::Make(x1 - x0, y1 - y0)) {}
    bool TakeBand(int first, Image& band) override {
      for (int y = std::max(first, y0_); y < first + band.height && y < y0_ + rect.height; ++y)
        std::copy_n(band.Row(y - first) + x0_, rect.width, rect.Row(y - y0_));
      return true;
    }

   private:
    int x0_, y0_;

   public:
    Image rect;
  };

  // The upright window's top-left corner is a corner rectangle of the
  // stored picture: only the stored rows down to it are decoded, only its
  // columns kept, and only it is turned.
  bool DecodeTurnedCorner(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
                          std::string* reason) const {
    const int w = std::clamp(window.max_width, 0, width()), h = std::clamp(window.max_height, 0, height());
    const int stored_w = SwapsSides(orientation_) ? height() : width();
    const int stored_h = SwapsSides(orientation_) ? width() : height();
    int x0 = stored_w, y0 = stored_h, x1 = 0, y1 = 0;
    for (const StoredPoint p : {StoredPointOf(orientation_, 0, 0, stored_w, stored_h),
                                StoredPointOf(orientation_, w - 1, h - 1, stored_w, stored_h)}) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x + 1), y1 = std::max(y1, p.y + 1);
    }
    Image upright;
    if (w > 0 && h > 0) {
      DecodeWindow stored_window;
      stored_window.max_width = x1;
      stored_window.max_height = y1;
      stored_window.background = window.background;
      stored_window.band_rows = 64;
      CropSink crop(x0, y0, x1, y1);
      if (!DecodeJpegFrom(src, stored_window, crop, reason)) return false;
      upright = Upright(crop.rect, orientation_);
    }
    RowBands bands(&sink, w, h, window, /*writes_whole_rows=*/true);
    for (int y = 0; y < bands.height(); ++y) {
      Colour* row = bands.Row(y);
      if (!row) return false;
      std::copy_n(upright.Row(y), bands.width(), row);
    }
    return bands.Finish();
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
    reason = "file is empty";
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
      reason = "not a BMP, JPEG, GIF or PNG picture";
    }
  }
  // Whatever stopped the picture here lies in its bytes: the file opened.
  if (!picture) Fail(err, kVerb, path, reason, ErrorCode::kBadData);
  return picture;
}

}  // namespace sz
