/*
 * Checks that TransparentCopy draws one picture onto another while leaving out the pixels of a key
 * colour. Expected models the result pixel by pixel, and the test compares it with what the call
 * left in the destination's image. Scratch objects are counted before and after, so one left alive
 * shows up as a difference.
 */
#include <gtest/gtest.h>

#include "editor/commands.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

// The context is made from the address of the image member, so image must stay declared before dc,
// and a Canvas must not be copied: both copies would release the same context.
struct Canvas {
  Image image;
  HDC dc;
  Canvas(int w, int h, Colour fill) : image(Image::Make(w, h, fill)), dc(CreateImageDC(&image)) {}
  ~Canvas() { ReleaseImageDC(dc); }
};

// The net effect, pixel by pixel: inside the rectangle a key pixel keeps the
// destination, any other pixel becomes the source; nothing else changes.
Image Expected(const Image& dst, const Image& src, int x, int y, int w, int h, Colour key) {
  Image out = dst;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      int dx = x + i, dy = y + j;
      // Clips to the destination. With the copy placed at (-3, -2), source pixel (2, 2) falls on
      // column -1 and is skipped, while (3, 2) lands on (0, 0).
      if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
      if (src.At(i, j) != key) out.At(dx, dy) = src.At(i, j);
    }
  return out;
}

TEST(TransparentCopy, NetEffectIsPixelExact) {
  struct Case {
    const char* name;
    int x, y;
    int w, h;
    Colour key;
    // Source pattern: pixel value from its position.
    Colour (*pixel)(int i, int j);
  } cases[] = {
      {"all key", 2, 1, 6, 5, kBlack, [](int, int) { return kBlack; }},
      {"no key", 2, 1, 6, 5, kBlack, [](int i, int j) { return Rgb(10 * i + 1, 20 * j, 5); }},
      {"one step from a black key is drawn", 0, 0, 6, 5, kBlack,
       [](int i, int) { return i % 2 ? Rgb(0, 0, 1) : kBlack; }},
      {"mixed, coloured key", 1, 2, 6, 5, Rgb(1, 2, 3),
       [](int i, int j) { return (i + j) % 3 ? Rgb(1, 2, 3) : Rgb(200, i, j); }},
      {"white source pixels land", 0, 0, 6, 5, kBlack,
       [](int i, int) { return i == 0 || i == 5 ? kWhite : kBlack; }},
      {"clipped right and bottom", 7, 6, 6, 5, kBlack,
       [](int i, int j) { return Rgb(i + 1, j + 1, 9); }},
      {"clipped left and top", -3, -2, 6, 5, kBlack,
       [](int i, int j) { return Rgb(i + 1, j + 1, 9); }},
  };
  for (const Case& c : cases) {
    Canvas dst(10, 9, 0);
    // Every destination pixel gets a different colour, so a result shifted by one pixel cannot
    // pass.
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 10; ++x) dst.image.At(x, y) = Rgb(x * 25, 255 - y * 20, 77);
    Canvas src(c.w, c.h, 0);
    for (int j = 0; j < c.h; ++j)
      for (int i = 0; i < c.w; ++i) src.image.At(i, j) = c.pixel(i, j);
    // Worked out before the call, which overwrites dst.image.
    const Image want = Expected(dst.image, src.image, c.x, c.y, c.w, c.h, c.key);
    // An unusual colour, so that a copy which leaves its own background colour behind is noticed.
    const Colour src_background = SetBkColor(src.dc, Rgb(4, 5, 6));
    const int scratch_before = LiveScratchObjects();

    HDC d = dst.dc, s = src.dc;
    std::int16_t x = c.x, y = c.y, w = c.w, h = c.h;
    Colour key = c.key;
    TransparentCopy(d, s, x, y, w, h, key);

    EXPECT_TRUE(test::SameImage(dst.image, want)) << c.name;
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_EQ(LiveScratchObjects(), scratch_before) << c.name << ": scratch objects leaked";
    // SetBkColor returns the colour it replaces, so this one call both reads what the copy left
    // and puts the first colour back.
    EXPECT_EQ(SetBkColor(src.dc, src_background), Rgb(4, 5, 6))
        << c.name << ": the source's background colour was not restored";
  }
}

TEST(TransparentCopy, RepeatedCallsLeaveNothingBehind) {
  Canvas dst(176, 220, kWhite), src(176, 136, kBlack);
  const int before = LiveScratchObjects();
  // Repeating adds up a small loss: one object left per call would raise the count by 50.
  for (int i = 0; i < 50; ++i) {
    HDC d = dst.dc, s = src.dc;
    std::int16_t x = 0, y = 68, w = 176, h = 132;
    Colour key = kBlack;
    TransparentCopy(d, s, x, y, w, h, key);
  }
  EXPECT_EQ(LiveScratchObjects(), before);
}

}  // namespace
}  // namespace sz
