// Smooth gradients (Options::dither): the imported picture is dithered into
// the phone's colours where it shows on the screen; the decorations and the
// white around a picture stay exactly as without it.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/commands.h"
#include "editor/placement.h"
#include "raster/phone_colours.h"
#include "tests/support/test_kit.h"
#include "tests/support/theme_fixture.h"

namespace sz {
namespace {

using test::SameImage;


class SmoothGradientsTest : public test::ThemeTest {
 protected:
  // Palette `p`'s screen after importing `path` and, unless `placement` is
  // null, placing it there.
  Image Screen(int p, const std::string& path, const Placement* placement, const char* lines,
               bool dither) {
    TextOptions options;
    options.lines_text = lines;
    options.dither_on = dither;
    Error err;
    EXPECT_TRUE(ImportPicture(*theme_, p, path, options, &err)) << err.message;
    if (placement) {
      EXPECT_TRUE(PlacePicture(*theme_, p, *placement, options, &err)) << err.message;
    }
    return theme_->screen(p).drawn();
  }
};

TEST_F(SmoothGradientsTest, OnlyThePicturesPixelsAreDithered) {
  const std::string small = Save("small.bmp", test::SmoothGradient(100, 150));
  const std::string big = Save("big.bmp", test::SmoothGradient(300, 260));
  const Placement fill = PlacementFor(PlaceMode::kFill, 300, 260);
  const Placement fit = PlacementFor(PlaceMode::kFit, 300, 260);
  const Placement moved{-30, -40, 1};  // white at the top and the left
  const Placement zoomed{20, 10, 2.5};
  struct Case {
    const char* what;
    const std::string& path;
    const Placement* placement;  // null: as imported
    const char* lines;
  } cases[] = {
      {"small picture as imported", small, nullptr, "Y"},
      {"big picture as imported", big, nullptr, "N"},
      {"filling", big, &fill, "Y"},
      {"fitted", big, &fit, "N"},
      {"moved", big, &moved, "Y"},
      {"zoomed in", big, &zoomed, "Y"},
  };
  const int p = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The decorations: what a black and a white screen-sized picture both show.
    const Image black = Screen(p, Save("black.bmp", Image::Make(176, 220, kBlack)), nullptr, c.lines, false);
    const Image white = Screen(p, Save("white.bmp", Image::Make(176, 220, kWhite)), nullptr, c.lines, false);
    const Image plain = Screen(p, c.path, c.placement, c.lines, false);
    const Image dithered = Screen(p, c.path, c.placement, c.lines, true);

    int picture_pixels = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const Colour got = dithered.At(x, y), was = plain.At(x, y);
        if (black.At(x, y) == white.At(x, y) || was == kWhite) {
          // A decoration, or the white the picture does not reach.
          ASSERT_EQ(got, was) << "(" << x << ", " << y << ")";
        } else {
          ASSERT_EQ(PhoneColour(got), got) << "(" << x << ", " << y << ")";
          ++picture_pixels;
        }
      }
    EXPECT_GT(picture_pixels, 10000);

    // Dithered, not merely cut to the phone's levels: 8 x 8 blocks of the top
    // band keep the picture's mean within a level's width (cutting loses up
    // to 7 of red and blue and 3 of green, about half of that on average).
    double worst = 0;
    for (int by = 0; by + 8 <= kSeparatorRow; by += 8)
      for (int bx = 0; bx + 8 <= kScreenWidth; bx += 8) {
        double sum[2][3] = {};
        bool whole = true;
        for (int y = by; y < by + 8; ++y)
          for (int x = bx; x < bx + 8; ++x) {
            whole = whole && plain.At(x, y) != kWhite;
            for (int k = 0; k < 2; ++k) {
              const Colour v = k ? dithered.At(x, y) : plain.At(x, y);
              sum[k][0] += RedOf(v), sum[k][1] += GreenOf(v), sum[k][2] += BlueOf(v);
            }
          }
        if (!whole) continue;
        for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(sum[1][ch] - sum[0][ch]) / 64);
      }
    EXPECT_LE(worst, 1.0);
  }
}

// The import and a placement at the corner show the same dithered screen,
// and dithering stays off by default.
TEST_F(SmoothGradientsTest, ImportAndCornerPlacementAgreeAndDefaultIsOff) {
  const std::string path = Save("g.bmp", test::SmoothGradient(150, 240));
  TextOptions options;
  options.dither_on = true;
  Error err;
  ASSERT_TRUE(ImportPicture(*theme_, 1, path, options, &err)) << err.message;
  const Image imported = theme_->screen(1).drawn();
  ASSERT_TRUE(PlacePicture(*theme_, 1, Placement{}, options, &err)) << err.message;
  EXPECT_TRUE(SameImage(theme_->screen(1).drawn(), imported));

  class Untouched : public Options {
    std::string lines() const override { return "Y"; }
    std::string wallpaper() const override { return "1"; }
  };
  ASSERT_TRUE(ImportPicture(*theme_, 1, path, Untouched(), &err)) << err.message;
  const Image by_default = theme_->screen(1).drawn();
  EXPECT_FALSE(SamePixels(by_default, imported));
  options.dither_on = false;
  ASSERT_TRUE(ImportPicture(*theme_, 1, path, options, &err)) << err.message;
  EXPECT_TRUE(SameImage(theme_->screen(1).drawn(), by_default));
}

}  // namespace
}  // namespace sz
