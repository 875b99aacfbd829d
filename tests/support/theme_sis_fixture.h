// Installation files laid out as "Save SIS" lays out a theme, built in
// memory with the converters' own writers, for tests of opening a theme
// again. Header only: tests that include it link sz_editor, which brings the
// format libraries.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "editor/theme.h"
#include "raster/image.h"
#include "tools/bmconv/mbm.h"
#include "tools/makesis/pkg_parser.h"
#include "tools/makesis/sis_writer.h"
#include "tools/makesis/unicode.h"

namespace sz::test {

inline constexpr MbmMode kColour24{24, true};

// Every pixel tells palette, band and place apart; `flat` gives one colour
// per bitmap, for small files.
inline Image BandPicture(int w, int h, int palette, int band, bool flat) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.At(x, y) = flat ? Rgb(palette * 50, band * 90, 7) : Rgb(x, y * 2 + band, palette * 60);
  return img;
}

inline Bytes EncodeBitmaps(const std::vector<MbmBitmap>& bitmaps) {
  Bytes out;
  std::string why;
  EXPECT_TRUE(EncodeMbm(bitmaps, true, &out, &why)) << why;
  return out;
}

// What goes into a theme file; each test changes what it is about.
struct ThemeSisFixture {
  bool lines_on = true;
  bool flat = false;
  std::vector<MbmBitmap> eidpic;                          // the banner, then four tops
  std::array<std::vector<MbmBitmap>, kPaletteCount> wallpapers;  // wallpaper, then banner
  // Script lines by file name; a test drops or rewrites them.
  std::map<std::string, std::string> lines;
  // Contents by source name, overriding the encoded bitmaps.
  std::map<std::string, Bytes> raw;

  ThemeSisFixture(bool with_lines, int background, bool flat_pictures = false)
      : lines_on(with_lines), flat(flat_pictures) {
    const MbmBitmap banner = MakeMbmBitmap(Image::Make(kScreenWidth, kBannerHeight, 0x336699),
                                           kColour24, 0, 0);
    eidpic.push_back(banner);
    for (int p = 1; p <= kPaletteCount; ++p) {
      eidpic.push_back(MakeMbmBitmap(BandPicture(kScreenWidth, kTopBandHeight, p, 0, flat),
                                     kColour24, 0, 0));
      const int w = lines_on ? kScreenWidth - 2 : kScreenWidth;
      wallpapers[p - 1] = {
          MakeMbmBitmap(BandPicture(w, kWallpaperHeight, p, 1, flat), kColour24, 0, 0),
          MakeMbmBitmap(Image::Make(kScreenWidth, kBannerHeight, 0x336699), kMbmDefaultMode, 0, 0)};
      const std::string n = std::to_string(p);
      lines["Wallpaper" + n] = "\"Wallpaper" + n + ".mbm\" - \"!:\\system\\apps\\skinwright\\Wallpaper" +
                               n + ".mbm\"";
    }
    lines["EidPic"] = "\"EidPic.mbm\"-\"!:\\system\\apps\\skinwright\\EidPic.mbm\"";
    lines["Background"] = "\"Wallpaper" + std::to_string(background) +
                          ".mbm\" - \"c:\\system\\data\\Backgroundimage.mbm\"";
  }

  Bytes Contents(const std::string& source) const {
    if (auto it = raw.find(source); it != raw.end()) return it->second;
    if (source == "EidPic.mbm") return EncodeBitmaps(eidpic);
    for (int p = 1; p <= kPaletteCount; ++p)
      if (source == "Wallpaper" + std::to_string(p) + ".mbm") return EncodeBitmaps(wallpapers[p - 1]);
    return Bytes(source.begin(), source.end());
  }

  Bytes Sis() const {
    std::string script = "&EN\n#{\"Theme\"},(0x1020666A),1,0,0\n";
    for (const auto& [name, line] : lines) script += line + "\n";
    Package pkg;
    PkgDiagnostic diag;
    EXPECT_TRUE(ParsePackageScript(FromUtf8(script), &pkg, &diag)) << script;
    for (PkgLine& line : pkg.lines) {
      line.stored_source = line.sources.at(0);
      line.data = {Contents(ToUtf8(line.sources.at(0)))};
    }
    Bytes out;
    std::string why;
    EXPECT_TRUE(EncodeSis(pkg, &out, &why)) << why;
    return out;
  }

  // The undecorated screen the reader must rebuild for palette p.
  Image Screen(int p) const {
    Image want = Image::Make(kScreenWidth, kScreenHeight, kWhite);
    const Image top = BandPicture(kScreenWidth, kTopBandHeight, p, 0, flat);
    const Image wall = BandPicture(lines_on ? kScreenWidth - 2 : kScreenWidth, kWallpaperHeight, p, 1, flat);
    for (int y = 0; y < top.height; ++y)
      for (int x = 0; x < top.width; ++x) want.At(x, y) = top.At(x, y);
    for (int y = 0; y < wall.height; ++y)
      for (int x = 0; x < wall.width; ++x) want.At(x + (lines_on ? 1 : 0), kWallpaperTop + y) = wall.At(x, y);
    return want;
  }
};

}  // namespace sz::test
