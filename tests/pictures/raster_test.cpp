#include "raster/raster.h"

#include <gtest/gtest.h>

#include "pictures/surface.h"
#include "tests/pictures/picture_test_util.h"

namespace sz {
namespace {

// A drawing context over a plain image, released when the test ends.
struct Canvas {
  Image image;
  HDC dc;
  Canvas(int w, int h, Colour fill, PixelFormat f = PixelFormat::kColour)
      : image(Image::Make(w, h, fill, f)), dc(CreateImageDC(&image)) {}
  ~Canvas() { ReleaseImageDC(dc); }
};

constexpr Colour kA = Rgb(0x12, 0x34, 0x56);
constexpr Colour kB = Rgb(0xF0, 0x0F, 0x81);

TEST(BitBlt, OperationsOnColour) {
  struct Case {
    const char* name;
    std::uint32_t rop;
    Colour expected;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, kA},
      {"NOTSRCCOPY", NOTSRCCOPY, ~kA & kColourMask},
      {"MERGEPAINT", MERGEPAINT, (kB | ~kA) & kColourMask},
      {"SRCAND", SRCAND, kB & kA},
  };
  for (const Case& c : cases) {
    Canvas src(2, 2, kA), dst(2, 2, kB);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, c.rop)) << c.name;
    for (Colour px : dst.image.pixels) EXPECT_EQ(px, c.expected) << c.name;
  }
}

TEST(BitBlt, RejectsUnknownOperationAndHandles) {
  Canvas src(2, 2, kA), dst(2, 2, kB);
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 0x00EE0086 /* SRCPAINT */));
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, 0xDEAD, 0, 0, SRCCOPY));
  for (Colour px : dst.image.pixels) EXPECT_EQ(px, kB);
}

// Each source pixel carries its own coordinates, so any misplaced or stray
// write shows.
TEST(BitBlt, ClipsAtEveryEdgeOfBothImages) {
  struct Case {
    int x, y, w, h, sx, sy;
  } cases[] = {
      {-2, 0, 4, 3, 0, 0},   // past the destination's left edge
      {0, -2, 3, 4, 0, 0},   // top
      {3, 0, 4, 2, 0, 0},    // right
      {0, 3, 2, 4, 0, 0},    // bottom
      {0, 0, 5, 5, 2, 1},    // past the source's right and bottom edges
      {1, 1, 3, 3, -1, -2},  // source origin outside the source
      {6, 6, 2, 2, 0, 0},    // nothing overlaps
      {0, 0, 0, 3, 0, 0},    // empty rectangle
  };
  for (const Case& c : cases) {
    Canvas src(4, 3, 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) src.image.At(x, y) = Rgb(x + 1, y + 1, 7);
    Canvas dst(5, 4, kB);
    ASSERT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        int i = x - c.x, j = y - c.y, sx = c.sx + i, sy = c.sy + j;
        bool inside = i >= 0 && j >= 0 && i < c.w && j < c.h && sx >= 0 && sy >= 0 && sx < 4 &&
                      sy < 3;
        Colour want = inside ? Rgb(sx + 1, sy + 1, 7) : kB;
        EXPECT_EQ(dst.image.At(x, y), want)
            << "case x=" << c.x << " y=" << c.y << " at " << x << "," << y;
      }
  }
}

// Within one image, every overlap and every operation gives what the same
// copy gives from a separate copy of the image. Every pixel is distinct, so
// a source pixel overwritten before it was read shows.
TEST(BitBlt, OverlapWithinOneImageActsAsACopyFromASeparateImage) {
  struct Case {
    const char* name;
    int dx, dy;  // where the 5 x 4 rectangle at (2, 2) goes, relative to it
  } cases[] = {
      {"down", 0, 2},       {"up", 0, -2},        {"right", 3, 0},
      {"left", -3, 0},      {"down right", 2, 1}, {"up left", -1, -2},
      {"down left", -2, 1}, {"up right", 1, -1},  {"onto itself", 0, 0},
      {"right by one", 1, 0}, {"down by one", 0, 1},
  };
  const std::pair<const char*, std::uint32_t> rops[] = {
      {"SRCCOPY", SRCCOPY}, {"NOTSRCCOPY", NOTSRCCOPY}, {"MERGEPAINT", MERGEPAINT}, {"SRCAND", SRCAND}};
  for (auto [rop_name, rop] : rops) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + rop_name);
      Canvas picture(10, 8, 0);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) picture.image.At(x, y) = Rgb(x * 25 + 3, y * 31 + 5, x * y + 7);
      Canvas aside(10, 8, 0), want(10, 8, 0);
      aside.image.pixels = want.image.pixels = picture.image.pixels;
      ASSERT_TRUE(BitBlt(want.dc, 2 + c.dx, 2 + c.dy, 5, 4, aside.dc, 2, 2, rop));
      ASSERT_TRUE(BitBlt(picture.dc, 2 + c.dx, 2 + c.dy, 5, 4, picture.dc, 2, 2, rop));
      EXPECT_EQ(test::FirstDifference(picture.image, want.image), "");
    }
  }
}

TEST(BitBlt, MonoConversionsUseContextColours) {
  // Colour to one-bit: the source's background colour gives 1, all else 0.
  Canvas colour(3, 1, kA);
  colour.image.At(1, 0) = kB;
  HDC mono_dc = CreateCompatibleDC(colour.dc);
  HBITMAP mono = CreateBitmap(3, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mono_dc, mono);
  SetBkColor(colour.dc, kB);
  BitBlt(mono_dc, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY);

  // One-bit to colour: 0 gives the text colour, 1 the background colour.
  Canvas out(3, 1, 0);
  SetTextColor(out.dc, kA);
  SetBkColor(out.dc, Rgb(9, 9, 9));
  BitBlt(out.dc, 0, 0, 3, 1, mono_dc, 0, 0, SRCCOPY);
  EXPECT_EQ(out.image.At(0, 0), kA);
  EXPECT_EQ(out.image.At(1, 0), Rgb(9, 9, 9));
  EXPECT_EQ(out.image.At(2, 0), kA);

  // Inverting a mask from itself flips every bit.
  BitBlt(mono_dc, 0, 0, 3, 1, mono_dc, 0, 0, NOTSRCCOPY);
  SetTextColor(out.dc, kBlack);
  SetBkColor(out.dc, kWhite);
  BitBlt(out.dc, 0, 0, 3, 1, mono_dc, 0, 0, SRCCOPY);
  EXPECT_EQ(out.image.At(0, 0), kWhite);
  EXPECT_EQ(out.image.At(1, 0), kBlack);

  SelectObject(mono_dc, old);
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_TRUE(DeleteDC(mono_dc));
}

TEST(ScratchObjects, AreCountedUntilDeleted) {
  const int before = LiveScratchObjects();
  Canvas screen(4, 4, kA);
  HDC dc = CreateCompatibleDC(screen.dc);
  HBITMAP colour = CreateCompatibleBitmap(screen.dc, 4, 4);
  HBITMAP from_memory_dc = CreateCompatibleBitmap(dc, 4, 4);  // one-bit, like the stock image
  EXPECT_EQ(LiveScratchObjects(), before + 3);
  HGDIOBJ old = SelectObject(dc, colour);
  EXPECT_FALSE(DeleteObject(colour)) << "an image still selected must not be deleted";
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(colour));
  EXPECT_TRUE(DeleteObject(from_memory_dc));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(LiveScratchObjects(), before);
  EXPECT_EQ(SetBkColor(dc, kA), CLR_INVALID);
}

TEST(Surface, FrameAssignAndResize) {
  Surface s(10, 8);
  EXPECT_EQ(s.width(), 8);
  EXPECT_EQ(s.height(), 6);
  Image pic = Image::Make(20, 3, kA);
  ASSERT_TRUE(s.AssignPicture(StoredPicture(pic), nullptr));
  EXPECT_EQ(s.drawn().At(7, 2), kA);
  EXPECT_EQ(s.drawn().At(7, 3), kSurfaceBackground) << "below the picture stays background";
  EXPECT_EQ(s.stored().width(), 20) << "the stored picture is the whole picture";

  int resizes = 0;
  s.listener = [&](Surface&, Surface::Event e) { resizes += e == Surface::Event::kResize; };
  s.SetOuterSize(6, 12);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(s.width(), 4);
  EXPECT_EQ(s.height(), 10);
  EXPECT_EQ(s.drawn().At(3, 0), kA);
  EXPECT_EQ(s.drawn().At(3, 9), kSurfaceBackground);
  // The context follows the resized image.
  Canvas src(1, 1, kB);
  BitBlt(s.dc(), 3, 9, 1, 1, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(s.drawn().At(3, 9), kB);

  s.SnapshotToStored();
  EXPECT_EQ(s.stored().width(), 4);
  EXPECT_EQ(s.stored().height(), 10);
}

// The main window's listener and a second window's listeners all hear each
// event, in order; a listener that removes another (or itself) or adds one
// while it is told leaves the others' turns intact.
TEST(Surface, EveryListenerHearsEachEventInOrder) {
  Surface s(10, 8);
  std::string heard;
  auto note = [&heard](char who) {
    return [&heard, who](Surface&, Surface::Event e) {
      heard += who;
      heard += e == Surface::Event::kRefresh ? 'r' : e == Surface::Event::kBringToFront ? 'f' : 'z';
    };
  };
  s.listener = note('m');
  const int a = s.AddListener(note('a'));
  int b = 0, c = 0;
  b = s.AddListener([&](Surface& surface, Surface::Event e) {
    note('b')(surface, e);
    if (c == 0) {
      c = surface.AddListener(note('c'));  // heard from the next event
      surface.RemoveListener(a);           // already told this time
      surface.RemoveListener(b);           // itself
    }
  });
  const int d = s.AddListener(note('d'));
  s.Refresh();
  EXPECT_EQ(heard, "mrarbrdr");
  heard.clear();
  s.BringToFront();
  EXPECT_EQ(heard, "mfdfcf") << "a and b removed, c added at the end";
  heard.clear();
  s.RemoveListener(d);
  s.RemoveListener(d);  // twice is harmless
  s.listener = nullptr;
  s.SetOuterSize(12, 12);
  EXPECT_EQ(heard, "cz") << "the main listener gone, the added one still hears";
}

}  // namespace
}  // namespace sz
