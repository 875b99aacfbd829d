// Where an imported picture lies on its palette screen: which picture pixel
// sits at the screen's top-left corner, and the zoom. The import places the
// picture at its top-left corner, unscaled; moving, zooming and the named
// placements (fill, fit, centre) start from there.
#pragma once

#include <memory>
#include <string>

#include "editor/theme.h"
#include "os/error.h"
#include "raster/image.h"
#include "pictures/picture_file.h"

namespace sz {

// A rectangle of the screen, in screen pixels.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct Placement {
  double x = 0;      // picture pixels; the picture point at the screen's top-left corner
  double y = 0;
  double scale = 1;  // screen pixels per picture pixel, > 0
  bool operator==(const Placement&) const = default;
};

// The named placements, as the screen's context menu and --place offer them.
enum class PlaceMode {
  kCorner,  // actual size, the picture's top-left corner at the screen's
  kFill,    // the smallest zoom that covers the screen, centred
  kFit,     // the largest zoom that shows the whole picture, centred
  kCentre,  // the picture's centre at the screen's, zoom kept
};

// Largest zoom --place accepts; the window's zoom stays within ZoomLimits.
constexpr double kMaxPlaceScale = 64;

// The placement `mode` gives a width x height picture; kCentre keeps `scale`.
Placement PlacementFor(PlaceMode mode, int width, int height, double scale = 1);

// The window's zoom runs from the zoom that fits the whole picture (or 1:1
// when that is smaller) to 4x (or the fit, for a tiny picture).
struct ZoomRange {
  double min, max;
};
ZoomRange ZoomLimits(int width, int height);

// The placement after the picture was dragged dx, dy screen pixels.
Placement Moved(const Placement& from, int dx, int dy);
// Screen pixels of a picture that a zoom leaves on the screen, across and
// down, at the least (all of it when it is smaller).
constexpr int kZoomKeepsOnScreen = 16;
// The placement zoomed by `factor` (within ZoomLimits) around the screen
// point (at_x, at_y), which keeps showing the same picture point, unless the
// picture would then lie less than kZoomKeepsOnScreen pixels on the screen:
// then it is shifted in that far.
Placement Zoomed(const Placement& from, double factor, double at_x, double at_y, int width,
                 int height);

// A placement as --place takes it: "corner", "fill", "fit", "centre", or
// "X,Y,SCALE". Named modes are resolved once the picture's size is known.
struct PlaceRequest {
  bool named = true;
  PlaceMode mode = PlaceMode::kCorner;
  Placement exact;  // when !named
};
// False with a reason for the user when `text` is none of those, or the
// scale is not in (0, kMaxPlaceScale].
bool ParsePlaceRequest(const std::string& text, PlaceRequest* request, std::string* reason);
Placement Resolve(const PlaceRequest& request, int width, int height);

// One screen's imported picture and its placement. The picture is kept
// scaled in memory (the part around what the screen shows, or all of it
// when that is small), so a move within it re-composes the screen without
// decoding the file again.
class PlacedPicture {
 public:
  // A new picture, at the corner placement.
  void Reset(std::shared_ptr<const PictureFile> file);
  bool empty() const { return !file_; }
  int width() const { return file_ ? file_->width() : 0; }
  int height() const { return file_ ? file_->height() : 0; }
  const Placement& placement() const { return placement_; }
  const std::shared_ptr<const PictureFile>& file() const { return file_; }

  // The 176 x 220 screen under `placement`, white where the picture does not
  // reach, without decorations; *covered (when not null) is the screen
  // rectangle the picture covers, empty when it covers none. On success the
  // placement is taken; on a failure (the file changed or went bad) nothing
  // changes.
  bool Compose(const Placement& placement, Image* screen, Error* err,
               ScreenRect* covered = nullptr);

 private:
  std::shared_ptr<const PictureFile> file_;
  Placement placement_;
  // The kept part of the picture scaled to kept_width_ x kept_height_: its
  // rectangle there and its pixels.
  int kept_width_ = 0, kept_height_ = 0;
  int kept_x_ = 0, kept_y_ = 0;
  Image kept_;
};

// Places palette `palette`'s imported picture and redraws the screen with
// its decorations (as the import draws them); with options.dither() the
// picture is dithered first (DitherPictureArea). False when the palette has no
// imported picture, or the picture can't be read again: the screen is then
// left as it was.
bool PlacePicture(Theme& theme, int palette, const Placement& placement, const Options& options,
                  Error* err);

// Palette `palette`'s screen as PlacePicture would draw it with `options` at
// the picture's placement, into `out`; the screen itself is left alone (a
// banner stamped over it is not in `out`). What a view shows beside the
// screen, e.g. the picture undithered. False as for PlacePicture.
bool ComposeScreen(Theme& theme, int palette, const Options& options, Image* out, Error* err);

}  // namespace sz
