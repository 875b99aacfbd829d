#include "editor/placement.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "editor/commands.h"
#include "raster/raster.h"
#include "pictures/resample.h"
#include "pictures/surface.h"
#include "os/translate.h"

namespace sz {
namespace {

// The smaller ratio fits both sides: a 352 x 220 picture gives 0.5 and 1, so 0.5; FillScale takes
// the larger, 1.
double FitScale(int width, int height) {
  return std::min(static_cast<double>(kScreenWidth) / width, static_cast<double>(kScreenHeight) / height);
}
double FillScale(int width, int height) {
  return std::max(static_cast<double>(kScreenWidth) / width, static_cast<double>(kScreenHeight) / height);
}

// The picture's centre at the screen's, at `scale`.
Placement Centred(int width, int height, double scale) {
  // At scale 0.5 the screen spans 352 x 440 picture pixels, so a 352 x 220 picture gets x 0 and y
  // -110. A negative value leaves background before the picture.
  return {(width - kScreenWidth / scale) / 2, (height - kScreenHeight / scale) / 2, scale};
}

// Up to this many scaled pixels the whole scaled picture is kept; beyond,
// the part the screen shows plus kKeptMargin on every side.
constexpr std::int64_t kKeepWholePixels = 1 << 20;
// Lets a drag of up to 256 screen pixels at the same zoom be served without decoding again.
constexpr int kKeptMargin = 256;
// At 1:1 a corner of up to this many pixels is decoded as a corner (which
// stops reading the file below it) rather than by streaming the picture.
constexpr std::int64_t kCornerDecodePixels = 8 << 20;

// The scaled picture's size: at least one pixel each way.
int ScaledSide(int side, double scale) {
  // A side of 1 at scale 0.176 rounds to 0 and is raised to 1; the upper bound keeps the result
  // within an int.
  return static_cast<int>(std::clamp(std::lround(side * scale), 1L, static_cast<long>(1) << 30));
}

bool Contains(int x, int y, int w, int h, ScaledRect r) {
  return r.x >= x && r.y >= y && r.x + r.width <= x + w && r.y + r.height <= y + h;
}

// Parses all of `text` as a finite number.
bool ParseNumber(const std::string& text, double* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  // The whole text must be used up, so "1.5x" fails. from_chars accepts "inf" and "nan", hence the
  // finite check.
  return ec == std::errc() && ptr == end && std::isfinite(*out);
}

}  // namespace

Placement PlacementFor(PlaceMode mode, int width, int height, double scale) {
  switch (mode) {
    case PlaceMode::kCorner:
      break;
    case PlaceMode::kFill:
      return Centred(width, height, FillScale(width, height));
    case PlaceMode::kFit:
      return Centred(width, height, FitScale(width, height));
    case PlaceMode::kCentre:
      return Centred(width, height, scale);
  }
  // The corner placement is the default one: point 0,0 at scale 1.
  return {};
}

// A 1760 x 2200 picture fits at 0.1 and gets 0.1 to 4; a 22 x 22 one fits at 8 and gets 1 to 8.
ZoomRange ZoomLimits(int width, int height) {
  const double fit = FitScale(width, height);
  return {std::min(fit, 1.0), std::max(fit, 4.0)};
}

// Dragging right brings an earlier picture column to the left edge, hence the minus: 10 screen
// pixels at scale 2 lower x by 5.
Placement Moved(const Placement& from, int dx, int dy) {
  return {from.x - dx / from.scale, from.y - dy / from.scale, from.scale};
}

Placement Zoomed(const Placement& from, double factor, double at_x, double at_y, int width,
                 int height) {
  const ZoomRange limits = ZoomLimits(width, height);
  const double scale = std::clamp(from.scale * factor, limits.min, limits.max);
  // The picture point under (at_x, at_y) stays there...
  const double px = from.x + at_x / from.scale, py = from.y + at_y / from.scale;
  // ... unless that would leave less than kZoomKeepsOnScreen pixels of the
  // picture (or all of it, when it is smaller) on the screen, across or
  // down: then it is shifted in just so far. A zoom around a point beside
  // the picture would push it off the screen.
  const auto kept = [scale](double at, double screen, int side) {
    const double extent = side * scale;
    const double keep = std::min<double>(extent, kZoomKeepsOnScreen);
    // The picture's first screen pixel, then moved in from either side.
    double first = -at * scale;
    first = std::max(first, keep - extent);
    first = std::min(first, screen - keep);
    return -first / scale;
  };
  return {kept(px - at_x / scale, kScreenWidth, width), kept(py - at_y / scale, kScreenHeight, height),
          scale};
}

bool ParsePlaceRequest(const std::string& text, PlaceRequest* request, std::string* reason) {
  static const struct {
    const char* name;
    PlaceMode mode;
  } kNames[] = {{"corner", PlaceMode::kCorner},
                {"fill", PlaceMode::kFill},
                {"fit", PlaceMode::kFit},
                {"centre", PlaceMode::kCentre}};
  for (const auto& n : kNames)
    if (text == n.name) {
      *request = {true, n.mode, {}};
      return true;
    }
  const std::size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
  Placement p;
  if (b == std::string::npos || text.find(',', b + 1) != std::string::npos ||
      !ParseNumber(text.substr(0, a), &p.x) || !ParseNumber(text.substr(a + 1, b - a - 1), &p.y) ||
      !ParseNumber(text.substr(b + 1), &p.scale)) {
    // Translators: corner, fill, fit and centre are typed as they are.
    *reason = Tr("expected corner, fill, fit, centre or X,Y,SCALE");
    return false;
  }
  if (!(p.scale > 0 && p.scale <= kMaxPlaceScale)) {
    *reason = Tr("the scale must be more than 0 and at most {1}",
                 {std::to_string(static_cast<int>(kMaxPlaceScale))});
    return false;
  }
  if (std::abs(p.x) > kMaxPictureSide * 2.0 || std::abs(p.y) > kMaxPictureSide * 2.0) {
    *reason = Tr("the position lies too far from the picture");
    return false;
  }
  *request = {false, PlaceMode::kCorner, p};
  return true;
}

Placement Resolve(const PlaceRequest& request, int width, int height) {
  // No scale is passed on, so a requested "centre" is at actual size.
  return request.named ? PlacementFor(request.mode, width, height) : request.exact;
}

void PlacedPicture::Reset(std::shared_ptr<const PictureFile> file) {
  file_ = std::move(file);
  placement_ = {};
  // The kept size must be cleared with the file: a new picture of the same scaled size would
  // otherwise be shown with the old one's pixels.
  kept_width_ = kept_height_ = kept_x_ = kept_y_ = 0;
  kept_ = Image{};
}

bool PlacedPicture::Compose(const Placement& placement, Image* screen, Error* err,
                            ScreenRect* covered) {
  if (!file_) return Fail(err, "place", Tr("the screen"), Tr("no picture was imported into it"));
  const int scaled_width = ScaledSide(file_->width(), placement.scale);
  const int scaled_height = ScaledSide(file_->height(), placement.scale);
  // Screen pixel (sx, sy) shows scaled pixel (sx + ox, sy + oy).
  const long ox = std::lround(placement.x * scaled_width / file_->width());
  const long oy = std::lround(placement.y * scaled_height / file_->height());
  // The part of the scaled picture the screen shows.
  const long vx0 = std::clamp(ox, 0L, static_cast<long>(scaled_width));
  const long vy0 = std::clamp(oy, 0L, static_cast<long>(scaled_height));
  const ScaledRect visible{
      static_cast<int>(vx0), static_cast<int>(vy0),
      static_cast<int>(std::clamp(ox + kScreenWidth, vx0, static_cast<long>(scaled_width)) - vx0),
      static_cast<int>(std::clamp(oy + kScreenHeight, vy0, static_cast<long>(scaled_height)) - vy0)};

  const bool have = kept_width_ == scaled_width && kept_height_ == scaled_height &&
                    Contains(kept_x_, kept_y_, kept_.width, kept_.height, visible);
  if (!have && visible.width > 0 && visible.height > 0) {
    ScaledRect keep{0, 0, scaled_width, scaled_height};
    if (static_cast<std::int64_t>(scaled_width) * scaled_height > kKeepWholePixels) {
      const int x0 = std::max(0, visible.x - kKeptMargin), y0 = std::max(0, visible.y - kKeptMargin);
      keep = {x0, y0, std::min(scaled_width, visible.x + visible.width + kKeptMargin) - x0,
              std::min(scaled_height, visible.y + visible.height + kKeptMargin) - y0};
    }
    Image kept;
    const bool unscaled = scaled_width == file_->width() && scaled_height == file_->height();
    if (unscaled && static_cast<std::int64_t>(keep.x + keep.width) * (keep.y + keep.height) <=
                        kCornerDecodePixels) {
      // At 1:1 a corner decode stops reading where the kept part ends.
      Image corner;
      if (!file_->DecodeTopLeft(keep.x + keep.width, keep.y + keep.height, kSurfaceBackground,
                                &corner, err))
        return false;
      kept = Image::Make(keep.width, keep.height);
      for (int y = 0; y < keep.height; ++y)
        std::copy_n(corner.Row(keep.y + y) + keep.x, keep.width, kept.Row(y));
    } else if (!DecodeScaled(*file_, scaled_width, scaled_height, keep, kSurfaceBackground, &kept,
                             err)) {
      return false;
    }
    kept_ = std::move(kept);
    kept_width_ = scaled_width;
    kept_height_ = scaled_height;
    kept_x_ = keep.x;
    kept_y_ = keep.y;
  }

  *screen = Image::Make(kScreenWidth, kScreenHeight, kSurfaceBackground);
  for (int y = 0; y < visible.height; ++y) {
    const Colour* from = kept_.Row(visible.y - kept_y_ + y) + (visible.x - kept_x_);
    std::copy_n(from, visible.width, screen->Row(static_cast<int>(visible.y - oy) + y) + (visible.x - ox));
  }
  if (covered)
    *covered = {static_cast<int>(visible.x - ox), static_cast<int>(visible.y - oy), visible.width,
                visible.height};
  placement_ = placement;
  return true;
}

namespace {

// The screen under `placement` with everything PlacePicture draws: the
// picture (dithered when the options say so) and the decorations over it.
// On success the placement is taken.
bool ComposeAt(Theme& theme, int palette, const Placement& placement, const Options& options,
               Image* out, Error* err) {
  if (palette < 1 || palette > kPaletteCount)
    return Fail(err, "place", Tr("palette {1}", {std::to_string(palette)}),
                Tr("there is no such palette"));
  PlacedPicture& placed = theme.placed(palette);
  if (placed.empty())
    return Fail(err, "place", Tr("palette {1}", {std::to_string(palette)}),
                Tr("no picture was imported into it"));
  ScreenRect covered;
  if (!placed.Compose(placement, out, err, &covered)) return false;
  if (options.dither()) DitherPictureArea(out, covered);
  HDC composed_dc = CreateImageDC(out);
  DrawDecorationsOn(theme, palette, options, composed_dc);
  ReleaseImageDC(composed_dc);
  return true;
}

}  // namespace

bool PlacePicture(Theme& theme, int palette, const Placement& placement, const Options& options,
                  Error* err) {
  // Composed aside first, so that a failure leaves the screen untouched. The copy then replaces
  // all 176 x 220 pixels, including a banner stamped earlier.
  Image composed;
  if (!ComposeAt(theme, palette, placement, options, &composed, err)) return false;
  Surface& screen = theme.screen(palette);
  HDC composed_dc = CreateImageDC(&composed);
  BitBlt(screen.dc(), 0, 0, kScreenWidth, kScreenHeight, composed_dc, 0, 0, SRCCOPY);
  ReleaseImageDC(composed_dc);
  screen.Refresh();
  return true;
}

bool ComposeScreen(Theme& theme, int palette, const Options& options, Image* out, Error* err) {
  // An unknown palette gets a dummy placement instead of a throwing lookup; ComposeAt then reports
  // it as an error.
  const bool known = palette >= 1 && palette <= kPaletteCount;
  return ComposeAt(theme, palette, known ? theme.placed(palette).placement() : Placement{}, options,
                   out, err);
}

}  // namespace sz
