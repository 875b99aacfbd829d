// The banner stamp's new.bmp: palette 2's stored picture, saved a band of
// rows at a time straight from the imported file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "editor/commands.h"
#include "pictures/bmp_write.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

namespace fs = std::filesystem;

// A picture whose pixels depend on `seed`, as a 24-bit BMP file's bytes.
Bytes Picture(int w, int h, int seed) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.At(x, y) = Rgb(x + seed, y, (x * 7 + y * 3 + seed) & 0xFF);
  return EncodeBmp24(img);
}

// new.bmp holds the imported file's picture byte for byte. The file is still
// checked when the stamp reads it again: a picture changed since its import
// fails the stamp and leaves the last new.bmp as it was.
TEST(BannerStamp, SavesTheImportedFileAndRefusesItOnceChanged) {
  test::TempFolder dir;
  Error err;
  auto theme = Theme::Load(std::string(SZ_ASSET_DIR) + "/", &err);
  ASSERT_TRUE(theme) << err.message;
  theme->work_folder = dir.path();
  const std::string picture = dir / "beach.bmp";
  const Bytes original = Picture(300, 250, 5);
  test::WriteBytes(picture, original);
  ASSERT_TRUE(ImportPicture(*theme, 2, picture, TextOptions(), &err)) << err.message;
  ASSERT_TRUE(StampBanner(*theme, 1, &err)) << err.message;
  EXPECT_TRUE(test::ReadBytes(dir / "new.bmp") == original);

  // Overwritten in place (a save by rename would leave the opened file
  // intact): same size, other pixels, a later time.
  const Bytes other = Picture(300, 250, 6);
  std::fstream(picture, std::ios::binary | std::ios::in | std::ios::out)
      .write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
  fs::last_write_time(picture, fs::last_write_time(picture) + std::chrono::seconds(5));
  EXPECT_FALSE(StampBanner(*theme, 1, &err));
  EXPECT_EQ(err.message, "Couldn't read '" + picture + "': the file has changed since it was opened");
  EXPECT_TRUE(test::ReadBytes(dir / "new.bmp") == original);
}

}  // namespace
}  // namespace sz
