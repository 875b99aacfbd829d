// Fuzzes the whole way a theme file reaches the screens: read, then put on a
// theme loaded from the program's assets. A refusal must have the one message
// shape and say the data are bad; an accepted file must land on the screens
// with the top band as read, the import's decorations drawn, the lines'
// white side columns when they were on, and no scratch object left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "editor/theme_from_sis.h"
#include "raster/raster.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kPath = "theme.sis";

// The theme every accepted input is put on: the assets of this source tree.
sz::Theme& AssetTheme() {
  static std::unique_ptr<sz::Theme> theme = [] {
    const std::filesystem::path assets =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets";
    sz::Error err;
    auto loaded = sz::Theme::Load(assets.string() + "/", &err);
    Check(loaded != nullptr);
    return loaded;
  }();
  return *theme;
}

bool SameRow(const sz::Image& a, int ay, const sz::Image& b, int by) {
  for (int x = 0; x < sz::kScreenWidth; ++x)
    if (a.At(x, ay) != b.At(x, by)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const sz::Bytes file(data, data + size);
  sz::SisTheme read;
  sz::Error err;
  if (!sz::ReadSisTheme(file, kPath, &read, &err)) {
    Check(err.code == sz::ErrorCode::kBadData);
    Check(err.message.rfind(std::string("Couldn't open '") + kPath + "': ", 0) == 0);
    Check(read.screens[0].empty());
    return 0;
  }
  Check(read.lines_text() == (read.lines_on ? "Y" : "N"));
  Check(read.wallpaper >= 1 && read.wallpaper <= sz::kPaletteCount);

  sz::Theme& theme = AssetTheme();
  const int scratch_before = sz::LiveScratchObjects();
  sz::ApplySisTheme(theme, read);
  Check(sz::LiveScratchObjects() == scratch_before);
  for (int p = 1; p <= sz::kPaletteCount; ++p) {
    const sz::Image& got = theme.screen(p).drawn();
    const sz::Image& want = read.screens[p - 1];
    Check(got.width == sz::kScreenWidth && got.height == sz::kScreenHeight);
    Check(want.width == sz::kScreenWidth && want.height == sz::kScreenHeight);
    for (int y = 0; y < sz::kWallpaperTop; ++y) Check(SameRow(got, y, want, y));
    for (int y = 0; y < sz::kSoftKeyHeight; ++y)
      Check(SameRow(got, sz::kSoftKeyTop + y, theme.soft_key_bar(p).drawn(), y));
    for (int y = sz::kWallpaperTop; read.lines_on && y < sz::kSoftKeyTop; ++y)
      Check(got.At(0, y) == sz::kWhite && got.At(sz::kScreenWidth - 1, y) == sz::kWhite);
  }
  return 0;
}
