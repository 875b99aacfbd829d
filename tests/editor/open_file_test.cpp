// Opening a file into the theme: a picture is imported into the palette, an
// installation file replaces the four screens once the caller agrees, and
// anything unreadable changes nothing. The expected screens come from the
// same core calls made on a twin theme.
#include "editor/open_file.h"

#include <gtest/gtest.h>

#include "editor/commands.h"
#include "editor/theme_from_sis.h"
#include "pictures/bmp_write.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_sis_fixture.h"

namespace sz {
namespace {

std::unique_ptr<Theme> LoadTheme() {
  Error err;
  auto theme = Theme::Load(std::string(SZ_ASSET_DIR) + "/", &err);
  EXPECT_TRUE(theme) << err.message;
  return theme;
}

void ExpectSameScreens(Theme& got, Theme& want) {
  for (int p = 1; p <= kPaletteCount; ++p)
    EXPECT_TRUE(test::SameImage(got.screen(p).drawn(), want.screen(p).drawn())) << "palette " << p;
}

class OpenFileTest : public testing::Test {
 protected:
  void SetUp() override {
    theme_ = LoadTheme();
    twin_ = LoadTheme();
    ASSERT_TRUE(theme_ && twin_);
    Image stripes = Image::Make(180, 230);
    for (int y = 0; y < stripes.height; ++y)
      for (int x = 0; x < stripes.width; ++x)
        stripes.At(x, y) = ((x + y) / 8) % 2 ? Rgb(240, 120, 0) : Rgb(0, 90, 200);
    ASSERT_TRUE(SaveBmp24(picture_, stripes, nullptr));
    test::WriteBytes(sis_, test::ThemeSisFixture(false, 3).Sis());
  }
  // Opens `path` into palette 2, answering the question with `agree`; counts
  // the questions.
  bool Open(const std::string& path, bool agree, OpenedFile* opened, Error* err) {
    return OpenFileIntoTheme(*theme_, 2, path, options_,
                             [&] {
                               ++questions_;
                               return agree;
                             },
                             opened, err);
  }

  test::TempFolder folder_;
  const std::string picture_ = folder_ / "stripes.bmp";
  const std::string sis_ = folder_ / "Summer.SIS";
  std::unique_ptr<Theme> theme_, twin_;
  TextOptions options_;
  int questions_ = 0;
};

TEST_F(OpenFileTest, APictureIsImportedIntoThePaletteWithoutAQuestion) {
  options_.lines_text = "N";
  OpenedFile opened;
  Error err;
  ASSERT_TRUE(Open(picture_, false, &opened, &err)) << err.message;
  EXPECT_EQ(opened.kind, OpenedKind::kPicture);
  EXPECT_EQ(opened.lines_text + opened.wallpaper_text, "");
  EXPECT_EQ(questions_, 0);
  ASSERT_TRUE(ImportPicture(*twin_, 2, picture_, options_, &err)) << err.message;
  ExpectSameScreens(*theme_, *twin_);
}

TEST_F(OpenFileTest, AThemeReplacesEveryScreenOnlyWhenTheCallerAgrees) {
  OpenedFile opened;
  Error err;
  ASSERT_TRUE(Open(sis_, false, &opened, &err)) << err.message;
  EXPECT_EQ(questions_, 1);
  EXPECT_EQ(opened.kind, OpenedKind::kNothing);
  ExpectSameScreens(*theme_, *twin_);

  ASSERT_TRUE(Open(sis_, true, &opened, &err)) << err.message;
  EXPECT_EQ(questions_, 2);
  EXPECT_EQ(opened.kind, OpenedKind::kTheme);
  EXPECT_EQ(opened.lines_text, "N");
  EXPECT_EQ(opened.wallpaper_text, "3");
  SisTheme read;
  ASSERT_TRUE(ReadSisThemeFile(sis_, &read, &err)) << err.message;
  ApplySisTheme(*twin_, read);
  ExpectSameScreens(*theme_, *twin_);

  // No one to ask: the theme is opened.
  auto fresh = LoadTheme();
  ASSERT_TRUE(OpenFileIntoTheme(*fresh, 1, sis_, options_, nullptr, &opened, &err)) << err.message;
  EXPECT_EQ(opened.kind, OpenedKind::kTheme);
  ExpectSameScreens(*fresh, *twin_);
}

// What can't be read as what its name says is refused with the file's name,
// before any question, and nothing changes.
TEST_F(OpenFileTest, WhatCantBeReadChangesNothingAndAsksNothing) {
  const Bytes theme = test::ThemeSisFixture(true, 1, true).Sis();
  test::WriteBytes(folder_ / "picture.sis", test::ReadBytes(picture_));
  test::WriteBytes(folder_ / "cut.sis", Bytes(theme.begin(), theme.begin() + theme.size() / 2));
  test::WriteText(folder_ / "text.bmp", "this is not a picture");
  for (const std::string& path : {folder_ / "picture.sis", folder_ / "cut.sis",
                                  folder_ / "gone.sis", folder_ / "text.bmp", folder_ / "gone.jpg"}) {
    SCOPED_TRACE(path);
    OpenedFile opened;
    opened.kind = OpenedKind::kTheme;  // overwritten
    Error err;
    EXPECT_FALSE(Open(path, true, &opened, &err));
    EXPECT_EQ(opened.kind, OpenedKind::kNothing);
    EXPECT_EQ(err.message.rfind("Couldn't ", 0), 0u) << err.message;
    EXPECT_NE(err.message.find("'" + path + "': "), std::string::npos) << err.message;
    EXPECT_EQ(questions_, 0);
    ExpectSameScreens(*theme_, *twin_);
  }
}

}  // namespace
}  // namespace sz
