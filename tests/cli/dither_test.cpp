// skinwright-cli with Smooth gradients (--dither) and the preview's looks
// (--preview-colours, --preview-scale), through the real export, bmconv and
// makesis.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "cli/cli.h"
#include "editor/theme_from_sis.h"
#include "pictures/bmp_write.h"
#include "raster/phone_colours.h"
#include "tests/support/test_kit.h"
#include "tools/makesis/sis_reader.h"

namespace sz {
namespace {

namespace fs = std::filesystem;


// FNV-1a, continuing from `h`.
std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t size,
                      std::uint64_t h = 0xcbf29ce484222325u) {
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3u;
  return h;
}
std::uint64_t Fnv1a64(const Bytes& data) { return Fnv1a64(data.data(), data.size()); }

// What a package installs, apart from how its maker names its own files:
// each record's kind, file type, destination and inflated data, in order.
std::uint64_t InstalledHash(const Bytes& file) {
  SisContents sis;
  std::string why;
  EXPECT_TRUE(ReadSis(file, &sis, &why)) << why;
  std::uint64_t h = Fnv1a64(nullptr, 0);
  for (const SisRecord& r : sis.records) {
    const std::uint32_t kinds[2] = {static_cast<std::uint32_t>(r.type), r.file_type};
    h = Fnv1a64(reinterpret_cast<const std::uint8_t*>(kinds), sizeof kinds, h);
    h = Fnv1a64(reinterpret_cast<const std::uint8_t*>(r.destination.c_str()), r.destination.size() + 1, h);
    for (const SisBlob& b : r.blobs) h = Fnv1a64(b.data.data(), b.data.size(), h);
  }
  return h;
}

class CliDitherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SaveBmp24(picture_, test::SmoothGradient(240, 260), nullptr));
  }

  // The gradient on every palette, placed four ways: at the corner, fitted
  // (white above and below), filling, and moved right and down (white at the
  // top and left). Runs the CLI into the work folder `work` with `extra`
  // arguments; the installation file's path, or "" after a failure.
  std::string Export(const std::string& work, std::vector<std::string> extra) {
    std::vector<std::string> args = {
        "--quiet", "--work-folder", dir_ / work, "--palette", "1=" + picture_,
        "--palette", "2=" + picture_, "--place", "2=fit", "--palette", "3=" + picture_,
        "--place", "3=fill", "--palette", "4=" + picture_, "--place", "4=-30,-40,1"};
    args.insert(args.end(), extra.begin(), extra.end());
    fs::create_directories(dir_ / work);
    const test::ToolRun run = test::RunTool(test::BuiltProgram("skinwright-cli"), args);
    if (run.exit_code != kCliOk) {
      ADD_FAILURE() << "exit code " << run.exit_code << ": " << run.err;
      return "";
    }
    return dir_ / (work + "/skinwright.sis");
  }

  static Image Decoded(const std::string& path) {
    Image img;
    Error err;
    auto file = PictureFile::Open(path, &err);
    EXPECT_TRUE(file && file->DecodeAll(kWhite, &img, &err)) << path << ": " << err.message;
    return img;
  }

  test::TempFolder dir_;
  const std::string picture_ = dir_ / "gradient.bmp";
};

// Without --dither the installation file is the one this theme gave before
// Smooth gradients existed (its size and FNV-1a hashes were taken then):
// every byte of it, and on Windows, where makesis stores its own names for
// the files, every file it installs. A theme reopened with --dither keeps
// its pixels as stored.
TEST_F(CliDitherTest, WithoutDitherThePackageIsByteForByteAsBefore) {
  const std::string plain = Export("plain", {});
  ASSERT_FALSE(plain.empty());
  const Bytes bytes = test::ReadBytes(plain);
  EXPECT_EQ(InstalledHash(bytes), 0xb4adfc825a386de7u);
#ifndef _WIN32
  EXPECT_EQ(bytes.size(), 349434u);
  EXPECT_EQ(Fnv1a64(bytes), 0xc93685399d494531u);
#endif

  fs::create_directories(dir_ / "reopened");
  const test::ToolRun run =
      test::RunTool(test::BuiltProgram("skinwright-cli"),
                    {"--quiet", "--dither", "--from", plain, "--work-folder", dir_ / "reopened"});
  ASSERT_EQ(run.exit_code, kCliOk) << run.err;
  EXPECT_TRUE(test::ReadBytes(dir_ / "reopened/skinwright.sis") == bytes)
      << "a reopened theme is not dithered again";
}

// With --dither every pixel of the four screens' bitmaps that the picture
// gave is one the phone shows unchanged, and the bitmaps hold exactly what
// the screens show (the preview as drawn), decorations included.
TEST_F(CliDitherTest, DitheredPackageHoldsThePhonesColoursAsTheScreensShowThem) {
  const std::string preview = dir_ / "preview.bmp";
  const std::string dithered =
      Export("dithered", {"--dither", "--preview", preview, "--preview-colours", "picture"});
  const std::string plain = Export("plain", {});
  ASSERT_FALSE(dithered.empty() || plain.empty());
  SisTheme got, undithered;
  Error err;
  ASSERT_TRUE(ReadSisThemeFile(dithered, &got, &err)) << err.message;
  ASSERT_TRUE(ReadSisThemeFile(plain, &undithered, &err)) << err.message;
  const Image shown = Decoded(preview);
  ASSERT_EQ(shown.width, 4 * kScreenWidth);
  for (int p = 1; p <= kPaletteCount; ++p) {
    SCOPED_TRACE("palette " + std::to_string(p));
    const Image& screen = got.screens[p - 1];
    // Rows 0-199 are the top picture and the wallpaper; with lines on (the
    // default) the wallpaper leaves out columns 0 and 175, the white lines.
    EXPECT_TRUE(test::SameImage(test::Crop(screen, 0, 0, kScreenWidth, kSoftKeyTop),
                                test::Crop(shown, (p - 1) * kScreenWidth, 0, kScreenWidth, kSoftKeyTop)));
    int off_levels = 0, off_levels_undithered = 0;
    for (int y = 0; y < kSoftKeyTop; ++y) {
      if (y == kSeparatorRow) continue;  // a decoration
      for (int x = 0; x < kScreenWidth; ++x) {
        off_levels += PhoneColour(screen.At(x, y)) != screen.At(x, y);
        off_levels_undithered +=
            PhoneColour(undithered.screens[p - 1].At(x, y)) != undithered.screens[p - 1].At(x, y);
      }
    }
    EXPECT_EQ(off_levels, 0);
    EXPECT_GT(off_levels_undithered, 1000) << "the gradient needs dithering at all";
  }
}

// The default preview shows what the phone shows; --preview-scale makes each
// pixel a block, never smoothed.
TEST_F(CliDitherTest, PreviewShowsThePhonesColoursAndScalesInBlocks) {
  const std::string phone = dir_ / "phone.bmp", picture = dir_ / "picture.bmp";
  ASSERT_FALSE(Export("a", {"--preview", phone}).empty());
  ASSERT_FALSE(Export("b", {"--preview", picture, "--preview-colours=picture", "--preview-scale", "3"}).empty());
  const Image small = Decoded(phone), big = Decoded(picture);
  ASSERT_EQ(small.width, 704);
  ASSERT_EQ(small.height, 220);
  ASSERT_EQ(big.width, 3 * 704);
  ASSERT_EQ(big.height, 3 * 220);
  int differ = 0;
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x) {
      const Colour drawn = big.At(x / 3 * 3, y / 3 * 3);
      ASSERT_EQ(big.At(x, y), drawn) << "block of (" << x / 3 << ", " << y / 3 << ") at " << x << ", " << y;
      ASSERT_EQ(small.At(x / 3, y / 3), PhoneColour(drawn)) << x / 3 << ", " << y / 3;
      differ += small.At(x / 3, y / 3) != drawn;
    }
  EXPECT_GT(differ, 0) << "the picture's colours are not all the phone's";
}

TEST(CliDitherArgs, AcceptedForms) {
  struct Case {
    std::vector<std::string> argv;
    bool dither;
    bool phone_colours;
    int scale;
  } cases[] = {
      {{}, false, true, 1},
      {{"--dither"}, true, true, 1},
      {{"--preview", "p.bmp", "--preview-colours", "picture"}, false, false, 1},
      {{"--preview-colours=phone", "--preview=p.bmp", "--preview-scale=8"}, false, true, 8},
      {{"--preview-scale", "1", "--dither", "--preview", "p.bmp"}, true, true, 1},
  };
  for (const Case& c : cases) {
    CliArgs args;
    Error err;
    std::string line;
    for (const std::string& a : c.argv) line += a + " ";
    ASSERT_TRUE(ParseCliArgs(c.argv, &args, &err)) << line << err.message;
    EXPECT_EQ(args.options.dither(), c.dither) << line;
    EXPECT_EQ(args.preview_phone_colours, c.phone_colours) << line;
    EXPECT_EQ(args.preview_scale, c.scale) << line;
  }
}

}  // namespace
}  // namespace sz
