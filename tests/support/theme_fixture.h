// A test of the editor on the program's own theme: the assets loaded from
// the source tree, with a scratch folder as the work folder. Header only:
// tests that include it link sz_editor and define SZ_ASSET_DIR.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/theme.h"
#include "pictures/bmp_write.h"
#include "pictures/picture_file.h"
#include "tests/support/test_kit.h"

namespace sz::test {

// The program's own theme from the source tree's assets, its work folder
// set; null (and the test failed) when an asset can't be read.
inline std::unique_ptr<Theme> LoadTheme(const std::string& work_folder) {
  Error err;
  auto theme = Theme::Load(std::string(SZ_ASSET_DIR) + "/", &err);
  EXPECT_TRUE(theme) << err.message;
  if (theme) theme->work_folder = work_folder;
  return theme;
}

class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Error err;
    theme_ = Theme::Load(std::string(SZ_ASSET_DIR) + "/", &err);
    ASSERT_TRUE(theme_) << err.message;
    theme_->work_folder = dir_.path();
  }

  // `img` written as a 24-bit BMP named `name` in the scratch folder; its
  // path.
  std::string Save(const std::string& name, const Image& img) {
    const std::string path = dir_ / name;
    EXPECT_TRUE(SaveBmp24(path, img, nullptr)) << path;
    return path;
  }

  // The picture file at `path`, decoded whole.
  static Image Decoded(const std::string& path) {
    Image img;
    Error err;
    auto file = PictureFile::Open(path, &err);
    EXPECT_TRUE(file && file->DecodeAll(kWhite, &img, &err)) << err.message;
    return img;
  }

  TempFolder dir_;
  std::unique_ptr<Theme> theme_;
};

}  // namespace sz::test
