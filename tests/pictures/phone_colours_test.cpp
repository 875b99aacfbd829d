#include "raster/phone_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace sz {
namespace {

// The conversion against the phone's rule, written out per channel. The
// channels are independent, so every value of each covers all 2^24 colours.
TEST(PhoneColours, EveryChannelValueMatchesThePhonesRoundTrip) {
  for (int v = 0; v < 256; ++v) {
    const int r5 = v >> 3, g6 = v >> 2;
    const int five = r5 << 3 | r5 >> 2, six = g6 << 2 | g6 >> 4;
    ASSERT_EQ(PhoneColour(Rgb(v, 0, 0)), Rgb(five, 0, 0)) << v;
    ASSERT_EQ(PhoneColour(Rgb(0, v, 0)), Rgb(0, six, 0)) << v;
    ASSERT_EQ(PhoneColour(Rgb(0, 0, v)), Rgb(0, 0, five)) << v;
    ASSERT_EQ(ToPhone565(Rgb(v, v, v)), (r5 << 11) | (g6 << 5) | r5) << v;
  }
  // Every 16-bit colour survives the trip back and forth.
  for (int c = 0; c < 0x10000; ++c)
    ASSERT_EQ(ToPhone565(FromPhone565(static_cast<std::uint16_t>(c))), c) << c;
}

TEST(PhoneColours, WholeImageMatchesPerPixelAndLeavesMonoAlone) {
  Image in = Image::Make(3, 2);
  in.At(0, 0) = Rgb(1, 2, 3), in.At(1, 0) = Rgb(255, 254, 253), in.At(2, 1) = Rgb(0x87, 0x65, 0x43);
  Image out;
  ToPhoneColours(in, &out);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out.At(x, y), PhoneColour(in.At(x, y)));
  Image mono = Image::Make(2, 1, kWhite, PixelFormat::kMono);
  ToPhoneColours(mono, &out);
  EXPECT_TRUE(SamePixels(out, mono));
}

Image Gradient(int w, int h) {
  Image g = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = x * 255 / (w - 1);
      g.At(x, y) = Rgb(v, v, v);
    }
  return g;
}

// A smooth 176-pixel gradient: the phone's truncation shows it in bands;
// dithered, every 8 x 8 block keeps the picture's mean within 1 per channel,
// and every pixel is one the phone shows unchanged.
TEST(PhoneColours, DitheringKeepsAGradientsBlockMeans) {
  const Image picture = Gradient(176, 64);
  Image truncated;
  ToPhoneColours(picture, &truncated);
  std::set<int> greens, reds;
  for (int x = 0; x < 176; ++x)
    greens.insert(GreenOf(truncated.At(x, 0))), reds.insert(RedOf(truncated.At(x, 0)));
  EXPECT_LE(greens.size(), 64u);
  EXPECT_LE(reds.size(), 32u);

  Image dithered = picture;
  DitherToPhoneColours(&dithered);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 176; ++x)
      ASSERT_EQ(PhoneColour(dithered.At(x, y)), dithered.At(x, y)) << x << "," << y;
  for (int by = 0; by < 64; by += 8)
    for (int bx = 0; bx < 176; bx += 8) {
      double want[3] = {}, got[3] = {};
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          const Colour p = picture.At(x, y), d = dithered.At(x, y);
          want[0] += RedOf(p), want[1] += GreenOf(p), want[2] += BlueOf(p);
          got[0] += RedOf(d), got[1] += GreenOf(d), got[2] += BlueOf(d);
        }
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_LE(std::abs(want[ch] - got[ch]) / 64, 1.0) << "block " << bx << "," << by;
    }
}

TEST(PhoneColours, DitheringStaysInsideItsRectangle) {
  // Rectangles reaching past an edge are clipped there, not moved in.
  struct Case {
    int x, y, w, h;                // as asked
    int left, top, right, bottom;  // what may change
  } cases[] = {
      {10, 2, 20, 5, 10, 2, 30, 7},
      {-5, -3, 10, 6, 0, 0, 5, 3},
      {35, 8, 100, 100, 35, 8, 40, 10},
      {-5, -5, 100, 100, 0, 0, 40, 10},
  };
  for (const Case& c : cases) {
    Image image = Gradient(40, 10);
    const Image before = image;
    DitherToPhoneColours(&image, c.x, c.y, c.w, c.h);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        if (inside)
          ASSERT_EQ(PhoneColour(image.At(x, y)), image.At(x, y)) << x << "," << y;
        else
          ASSERT_EQ(image.At(x, y), before.At(x, y)) << c.x << "," << c.y << ": " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace sz
