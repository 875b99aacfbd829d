// The theme being edited: four palette screens, the fixed asset pictures, the
// work canvas, and where files go.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "os/error.h"
#include "pictures/surface.h"

namespace sz {

constexpr int kPaletteCount = 4;  // palette indexes run 1..4, in tab order
constexpr int kScreenWidth = 176;
constexpr int kScreenHeight = 220;

// Bands of a screen, rows counted from the top.
constexpr int kBannerHeight = 12;      // rows 0-11 receive the banner strip
constexpr int kTopBandHeight = 68;     // rows 0-67: the idle top picture
constexpr int kSeparatorRow = 67;      // last row of the top band
constexpr int kWallpaperTop = 68;      // rows 68-199: the wallpaper
constexpr int kWallpaperHeight = 132;
constexpr int kSoftKeyTop = 200;       // rows 200-219: the soft-key bar
constexpr int kSoftKeyHeight = 20;
constexpr int kOverlayHeight = 136;    // lines overlay: 132 rows + 4 separator rows

// The palettes' names by palette index - 1, in English: a tab shows
// Tr(name); a file or the phone never gets a translated one.
extern const std::array<const char*, kPaletteCount> kPaletteCaptions;

// Asset file names, in the asset folder.
std::string SampleScreenFile(int palette);  // "sample1.bmp" ...
std::string SoftKeyBarFile(int palette);    // "softkey1.bmp" ...
extern const char* const kLinesOverlayFile;  // "lines.bmp"
extern const char* const kBannerFile;        // "banner.bmp"
extern const char* const kCreditsFile;       // "credits.bmp"

// The two options as the user typed them. Front ends hand the core an
// object that reads them at the moment of use.
class Options {
 public:
  virtual ~Options() = default;
  virtual std::string lines() const = 0;      // "lines around"; default "Y"
  virtual std::string wallpaper() const = 0;  // "install wallpaper"; default "1"
  // "Smooth gradients": the placed picture is dithered into the phone's
  // colours before the decorations are drawn over it. Off by default.
  virtual bool dither() const { return false; }
};

// Lines are on only for exactly "Y" (case matters).
inline bool LinesOn(const Options& options) { return options.lines() == "Y"; }

// Options kept as plain text, for front ends without combo boxes and tests.
class TextOptions : public Options {
 public:
  std::string lines_text = "Y";
  std::string wallpaper_text = "1";
  bool dither_on = false;
  std::string lines() const override { return lines_text; }
  std::string wallpaper() const override { return wallpaper_text; }
  bool dither() const override { return dither_on; }
};

class PlacedPicture;  // editor/placement.h

class Theme {
 public:
  ~Theme();

  // Loads the four sample screens and the assets from `asset_folder`
  // (which ends in a path separator).
  static std::unique_ptr<Theme> Load(const std::string& asset_folder, Error* err);

  Surface& screen(int palette) { return *screens_.at(palette - 1); }
  Surface& soft_key_bar(int palette) { return *bars_.at(palette - 1); }
  Surface& lines_overlay() { return *overlay_; }
  Surface& banner() { return *banner_; }
  Surface& work_canvas() { return *canvas_; }
  // The picture imported into palette `palette` and its placement; empty
  // while the screen shows its sample.
  PlacedPicture& placed(int palette) { return *placed_.at(palette - 1); }

  // Where the export and the banner stamp write, ending in a separator.
  std::string work_folder;

 private:
  Theme();
  std::array<std::unique_ptr<Surface>, kPaletteCount> screens_;
  std::array<std::unique_ptr<Surface>, kPaletteCount> bars_;
  std::unique_ptr<Surface> overlay_;
  std::unique_ptr<Surface> banner_;
  std::unique_ptr<Surface> canvas_;
  std::array<std::unique_ptr<PlacedPicture>, kPaletteCount> placed_;
};

}  // namespace sz
