/*
 * Imports pictures into a palette's screen, stamps the banner and loads the theme's assets, and
 * checks the pixels that result. An import that succeeds is compared with ExpectedScreen, which
 * repaints the screen separately from the decoded file and the theme's own overlay surfaces. One
 * that fails must leave the screen as it was and name the file in its error. The stored picture is
 * kept apart from the drawn screen, and new.bmp is checked against the imported file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/commands.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_fixture.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

class ImportTest : public test::ThemeTest {
 protected:
  // A picture whose every pixel is distinct, written as a 24-bit BMP.
  std::string WritePicture(const char* name, int w, int h, int seed = 0) {
    Image img = Image::Make(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.At(x, y) = Rgb(x + seed, y, (x * 7 + y * 3 + seed) & 0xFF);
    return Save(name, img);
  }
};

// What an imported screen must show: the picture at (0,0) on background,
// side lines when on, then separator row 67 and the soft-key bar.
Image ExpectedScreen(Theme& theme, int p, const Image& pic, bool lines) {
  Image want = Image::Make(kScreenWidth, kScreenHeight, kSurfaceBackground);
  for (int y = 0; y < std::min(pic.height, kScreenHeight); ++y)
    for (int x = 0; x < std::min(pic.width, kScreenWidth); ++x) want.At(x, y) = pic.At(x, y);
  if (lines)
    for (int y = kWallpaperTop; y < kSoftKeyTop; ++y) {
      want.At(0, y) = kWhite;
      want.At(kScreenWidth - 1, y) = kWhite;
    }
  for (int x = 0; x < kScreenWidth; ++x) {
    // Each palette has its own separator row in the lines picture: palette 1 takes row 132 and
    // palette 4 row 135, the last of its 136.
    want.At(x, kSeparatorRow) = theme.lines_overlay().drawn().At(x, 131 + p);
    for (int y = 0; y < kSoftKeyHeight; ++y)
      want.At(x, kSoftKeyTop + y) = theme.soft_key_bar(p).drawn().At(x, y);
  }
  return want;
}

using test::SameImage;

TEST_F(ImportTest, PaintsPictureThenDecorations) {
  struct Case {
    const char* lines;
    bool on;
    int palette;
    int w, h;
  } cases[] = {
      {"Y", true, 1, 100, 100},   // small picture: background around it
      {"N", false, 2, 100, 100},
      {"y", false, 3, 300, 250},  // lower-case y means off; big picture is cut
      {"", false, 4, 176, 220},
      {"Y", true, 4, 176, 220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("lines '") + c.lines + "' palette " + std::to_string(c.palette));
    TextOptions options;
    options.lines_text = c.lines;
    std::string path = WritePicture("pic.bmp", c.w, c.h, c.palette);
    int refreshes = 0;
    // Only refreshes are counted, and an import must cause exactly one, however many layers it
    // paints. The lambda refers to this turn's counter, which is why the listener is cleared at
    // the end of the turn.
    theme_->screen(c.palette).listener = [&](Surface&, Surface::Event e) {
      refreshes += e == Surface::Event::kRefresh;
    };
    Error err;
    ASSERT_TRUE(ImportPicture(*theme_, c.palette, path, options, &err)) << err.message;
    EXPECT_TRUE(SameImage(theme_->screen(c.palette).drawn(),
                          ExpectedScreen(*theme_, c.palette, Decoded(path), c.on)));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(theme_->screen(c.palette).stored().width(), c.w) << "stored picture stays whole";
    theme_->screen(c.palette).listener = nullptr;
  }
}

// The second picture is smaller and its lines are off, so pixels of the first beyond 50 x 40, or
// its white side lines, would show up as differences.
TEST_F(ImportTest, SecondImportReplacesTheFirstEntirely) {
  TextOptions options;
  ASSERT_TRUE(ImportPicture(*theme_, 2, WritePicture("big.bmp", 176, 220, 1), options, nullptr));
  std::string small = WritePicture("small.bmp", 50, 40, 9);
  options.lines_text = "N";
  ASSERT_TRUE(ImportPicture(*theme_, 2, small, options, nullptr));
  EXPECT_TRUE(SameImage(theme_->screen(2).drawn(),
                        ExpectedScreen(*theme_, 2, Decoded(small), false)));
}

TEST_F(ImportTest, UnreadableFileLeavesScreenUnchanged) {
  const Image before = theme_->screen(3).drawn();
  std::string good = WritePicture("good.bmp", 60, 60);
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The damaged BMPs come from one good file and fail at different stages: the signature, the
  // headers cut at 30 bytes, and the pixels, since half the file holds the headers but not all 60
  // rows.
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty.bmp", ""},
      {"magic.bmp", "XX" + bytes.substr(2)},
      {"header.bmp", bytes.substr(0, 30)},
      {"pixels.bmp", bytes.substr(0, bytes.size() / 2)},
      {"text.jpg", "just some text, not a picture"},
  };
  for (const Case& c : cases) {
    std::string path = dir_ / c.name;
    // The temporary stream closes, and so flushes, at the end of this statement, before the import
    // opens the file.
    std::ofstream(path, std::ios::binary) << c.content;
    Error err;
    EXPECT_FALSE(ImportPicture(*theme_, 3, path, TextOptions(), &err)) << c.name;
    EXPECT_NE(err.message.find(path), std::string::npos) << err.message;
    EXPECT_TRUE(SameImage(theme_->screen(3).drawn(), before)) << c.name;
  }
  Error err;
  EXPECT_FALSE(ImportPicture(*theme_, 3, dir_ / "missing.bmp", TextOptions(), &err));
  EXPECT_NE(err.message.find("missing.bmp"), std::string::npos) << err.message;
}

TEST_F(ImportTest, BannerStampDrawsOnSelectedAndSavesBeachStoredPicture) {
  std::string pic = WritePicture("beach.bmp", 120, 90, 5);
  ASSERT_TRUE(ImportPicture(*theme_, 2, pic, TextOptions(), nullptr));
  const Image before = theme_->screen(4).drawn();
  Error err;
  // Palette 4 takes the banner while new.bmp comes from palette 2. That picture is 120 x 90, so a
  // saved 176 x 220 screen could not pass for it.
  ASSERT_TRUE(StampBanner(*theme_, 4, &err)) << err.message;

  Image want = before;
  for (int y = 0; y < kBannerHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) want.At(x, y) = theme_->banner().drawn().At(x, y);
  EXPECT_TRUE(SameImage(theme_->screen(4).drawn(), want));
  // new.bmp is the imported picture itself: no overlays, no banner.
  EXPECT_TRUE(SameImage(Decoded(theme_->work_folder + "new.bmp"), Decoded(pic)));
}

TEST_F(ImportTest, ThemeLoadReportsMissingAndWrongSizedAssets) {
  Error err;
  EXPECT_FALSE(Theme::Load(dir_.path(), &err));
  EXPECT_NE(err.message.find("sample1.bmp"), std::string::npos) << err.message;

  // With the other nine assets in place only lines.bmp can make the load fail: its width is right,
  // its height 100 instead of 136.
  for (const char* f : {"sample1.bmp", "sample2.bmp", "sample3.bmp", "sample4.bmp", "softkey1.bmp",
                        "softkey2.bmp", "softkey3.bmp", "softkey4.bmp", "banner.bmp"})
    fs::copy_file(fs::path(SZ_ASSET_DIR) / f, dir_ / f);
  WritePicture("lines.bmp", 176, 100);
  EXPECT_FALSE(Theme::Load(dir_.path(), &err));
  EXPECT_NE(err.message.find("lines.bmp"), std::string::npos) << err.message;
  EXPECT_NE(err.message.find("176 x 136"), std::string::npos) << err.message;
}

}  // namespace
}  // namespace sz
