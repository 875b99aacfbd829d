#include "editor/theme.h"

#include "editor/placement.h"
#include "os/translate.h"

namespace sz {

// Translators: the four palettes' names, as their tabs show them.
const std::array<const char*, kPaletteCount> kPaletteCaptions = {
    ToTranslate("Blue Sky"), ToTranslate("Beach"), ToTranslate("City"), ToTranslate("Magenta")};

const char* const kLinesOverlayFile = "lines.bmp";
const char* const kBannerFile = "banner.bmp";
const char* const kCreditsFile = "credits.bmp";

std::string SampleScreenFile(int palette) { return "sample" + std::to_string(palette) + ".bmp"; }
std::string SoftKeyBarFile(int palette) { return "softkey" + std::to_string(palette) + ".bmp"; }

namespace {

// A surface whose drawable area is exactly the picture at `path`, which must
// be `width` x `height` (0 takes the picture's own size).
std::unique_ptr<Surface> LoadAsset(const std::string& path, int width, int height, Error* err) {
  auto file = PictureFile::Open(path, err);
  if (!file) return nullptr;
  if ((width && file->width() != width) || (height && file->height() != height)) {
    Fail(err, "load", path,
         Tr("expected a picture of {1} x {2} pixels, found {3} x {4}",
            {std::to_string(width), std::to_string(height), std::to_string(file->width()),
             std::to_string(file->height())}));
    return nullptr;
  }
  auto surface = std::make_unique<Surface>(file->width() + 2, file->height() + 2);
  if (!surface->AssignPicture(StoredPicture(file), err)) return nullptr;
  return surface;
}

}  // namespace

// Each palette gets an empty PlacedPicture at once, so placed() can be dereferenced before
// anything is imported.
Theme::Theme() {
  for (auto& placed : placed_) placed = std::make_unique<PlacedPicture>();
}
// Defined here because the header only declares PlacedPicture, and unique_ptr needs the full type
// to delete it.
Theme::~Theme() = default;

std::unique_ptr<Theme> Theme::Load(const std::string& asset_folder, Error* err) {
  // The constructor is private, so make_unique cannot reach it. Returning null below frees
  // whatever was loaded so far.
  std::unique_ptr<Theme> theme(new Theme());
  for (int p = 1; p <= kPaletteCount; ++p) {
    theme->screens_[p - 1] =
        LoadAsset(asset_folder + SampleScreenFile(p), kScreenWidth, kScreenHeight, err);
    if (!theme->screens_[p - 1]) return nullptr;
    theme->bars_[p - 1] =
        LoadAsset(asset_folder + SoftKeyBarFile(p), kScreenWidth, kSoftKeyHeight, err);
    if (!theme->bars_[p - 1]) return nullptr;
  }
  // The overlay's surface takes its size from its picture; the import relies
  // on rows 131 + p existing, so anything smaller is refused.
  theme->overlay_ = LoadAsset(asset_folder + kLinesOverlayFile, kScreenWidth, kOverlayHeight, err);
  if (!theme->overlay_) return nullptr;
  theme->banner_ = LoadAsset(asset_folder + kBannerFile, kScreenWidth, kBannerHeight, err);
  if (!theme->banner_) return nullptr;
  // The canvas has no asset behind it, so there is no picture to check or assign.
  theme->canvas_ = std::make_unique<Surface>(kScreenWidth, kScreenHeight);
  return theme;
}

}  // namespace sz
