#include <gtest/gtest.h>

#include <random>

#include "pictures/bmp_read.h"
#include "os/le.h"
#include "tests/pictures/picture_test_util.h"

namespace sz {
namespace {

using test::BmpVariant;

constexpr int kW = 37, kH = 23;  // odd sizes exercise row padding and nibble ends

const BmpVariant kVariants[] = {
    {"1-bit", 1, kBmpRgb, 40, false, {}},
    {"4-bit", 4, kBmpRgb, 40, false, {}},
    {"8-bit", 8, kBmpRgb, 40, false, {}},
    {"8-bit top-down", 8, kBmpRgb, 40, true, {}},
    {"16-bit 5-5-5", 16, kBmpRgb, 40, false, {}},
    {"16-bit 5-6-5 bitfields", 16, kBmpBitfields, 40, false, {0xF800, 0x07E0, 0x001F}},
    {"24-bit", 24, kBmpRgb, 40, false, {}},
    {"24-bit top-down", 24, kBmpRgb, 40, true, {}},
    {"32-bit", 32, kBmpRgb, 40, false, {}},
    {"32-bit bitfields RGBX", 32, kBmpBitfields, 40, true, {0xFF000000, 0xFF0000, 0xFF00}},
    {"32-bit 10-10-10 in V4", 32, kBmpBitfields, 108, false, {0x3FF00000, 0xFFC00, 0x3FF}},
    {"16-bit 4-4-4 in V5", 16, kBmpBitfields, 124, true, {0xF00, 0xF0, 0xF}},
    {"24-bit V5", 24, kBmpRgb, 124, false, {}},
    {"8-bit V4", 8, kBmpRgb, 108, false, {}},
    {"16-bit bitfields in 52-byte header", 16, kBmpBitfields, 52, false, {0xF800, 0x07E0, 0x001F}},
    {"24-bit OS/2 core", 24, kBmpRgb, 12, false, {}},
    {"8-bit OS/2 core", 8, kBmpRgb, 12, false, {}},
    {"4-bit OS/2 2.x", 4, kBmpRgb, 64, false, {}},
    {"RLE8", 8, kBmpRle8, 40, false, {}},
    {"RLE4", 4, kBmpRle4, 40, false, {}},
    {"RLE8 top-down", 8, kBmpRle8, 40, true, {}},
};

// Every variant decodes to the picture it was made from, whole and as any
// corner (corners cut inside a byte of packed pixels and inside runs).
TEST(BmpRead, EveryVariantDecodesToTheReference) {
  for (const BmpVariant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const Image ref = test::IndexedPicture(kW, kH, test::ColoursFor(v, 1024));
    const Bytes file = test::EncodeBmpVariant(ref, v);
    BmpInfo info;
    std::string reason;
    ASSERT_TRUE(ParseBmpInfo(file.data(), file.size(), &info, &reason)) << reason;
    EXPECT_EQ(info.width, kW);
    EXPECT_EQ(info.height, kH);
    EXPECT_EQ(info.top_down, v.top_down);
    EXPECT_EQ(info.bits_per_pixel, v.bpp);
    EXPECT_EQ(info.header_size, v.header_size);
    for (auto [w, h] : {std::pair{kW, kH}, {5, 3}, {kW, 1}, {1, kH}, {1000, 1000}}) {
      Image out;
      ASSERT_TRUE(DecodeBmp(file.data(), file.size(), w, h, &out, &reason)) << reason;
      EXPECT_EQ(test::FirstDifference(out, test::Corner(ref, w, h)), "") << w << " x " << h;
    }
  }
}

// Pixels an RLE stream skips (delta, early end of line, end of bitmap) keep
// the background; runs past the right edge are cut.
TEST(BmpRead, RleSkippedPixelsGetTheBackground) {
  const Bytes file = {
      'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 8, 0, 0, 0,
      40, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 255, 0, 255, 0, 0, 0,  // palette: red, blue
      6, 1,                        // bottom row: blue run, cut at 4
      0, 0,                        // end of line
      1, 0, 0, 2, 2, 1,            // middle row: one red, then delta 2 right and 1 down
      1, 1,                        // top row, x = 3: one blue
      0, 1,                        // end of bitmap
  };
  const Colour bg = Rgb(1, 2, 3), red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
  const Colour expected[3][4] = {{bg, bg, bg, blue}, {red, bg, bg, bg}, {blue, blue, blue, blue}};
  MemoryByteSource src(file.data(), file.size());
  BmpInfo info;
  Image out;
  std::string reason;
  ASSERT_TRUE(ReadBmpInfo(src, &info, &reason)) << reason;
  ASSERT_TRUE(DecodeBmpFrom(src, info, 4, 3, bg, &out, &reason)) << reason;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.At(x, y), expected[y][x]) << x << "," << y;
}

// An RLE bitmap around `stream` as given: headers, then a palette of
// test::DistinctColours(256).
Bytes RleBitmap(int w, int h, bool rle4, bool top_down, const Bytes& stream) {
  const int entries = rle4 ? 16 : 256;
  const std::uint32_t offset = 14 + 40 + 4 * entries;
  Bytes out;
  LeWriter o(&out);
  o.U8('B'), o.U8('M'), o.U32(offset + static_cast<std::uint32_t>(stream.size())), o.U32(0), o.U32(offset);
  o.U32(40), o.U32(static_cast<std::uint32_t>(w)), o.U32(static_cast<std::uint32_t>(top_down ? -h : h));
  o.U16(1), o.U16(rle4 ? 4 : 8), o.U32(rle4 ? kBmpRle4 : kBmpRle8);
  o.U32(static_cast<std::uint32_t>(stream.size())), o.U32(0), o.U32(0), o.U32(0), o.U32(0);
  for (Colour c : test::DistinctColours(entries)) o.U8(BlueOf(c)), o.U8(GreenOf(c)), o.U8(RedOf(c)), o.U8(0);
  o.Bytes(stream.data(), stream.size());
  return out;
}

// What a stream means, one pixel at a time: the plain reading of the format,
// as the reference for the reader's shortcuts.
Image ReadRleSlowly(const Bytes& s, int w, int h, bool rle4, bool top_down, Colour background) {
  const std::vector<Colour> palette = test::DistinctColours(256);
  Image img = Image::Make(w, h, background);
  std::size_t i = 0;
  int x = 0, row = 0;
  auto put = [&](int index) {
    if (x < w && row < h) img.At(x, top_down ? row : h - 1 - row) = palette[static_cast<std::size_t>(index)];
    ++x;
  };
  auto nibble = [&](int byte, int k) { return rle4 ? (k & 1 ? byte & 15 : byte >> 4) : byte; };
  while (row < h && i + 1 < s.size()) {
    const int count = s[i], value = s[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count && x < w; ++k) put(nibble(value, k));
    } else if (value == 0) {
      x = 0, ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      x += s[i], row += s[i + 1];
      i += 2;
    } else {
      for (int k = 0; k < value; ++k) put(nibble(s[i + (rle4 ? k / 2 : k)], k));
      const int bytes = rle4 ? (value + 1) / 2 : value;
      i += static_cast<std::size_t>(bytes + (bytes & 1));
    }
  }
  return img;
}

// A random stream of everything a reader must get right: short runs and
// literals mixed, long runs, runs and literals past the right edge, deltas,
// rows ended early, and an end-of-bitmap marker (or none).
Bytes RandomRleStream(std::mt19937& rng, int w, int h, bool rle4) {
  Bytes s;
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int x = 0, row = 0;
  while (row < h) {
    const int kind = pick(100);
    const bool past_edge = x >= w;  // then mostly what moves x on: line ends and deltas
    if (kind < (past_edge ? 40 : 2)) {  // end of line
      s.push_back(0), s.push_back(0);
      x = 0, ++row;
    } else if (kind < (past_edge ? 70 : 5)) {  // delta
      const int dx = pick(20), dy = pick(3);
      s.insert(s.end(), {0, 2, static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy)});
      x = std::min(x + dx, w + 30), row += dy;
    } else if (kind < (past_edge ? 85 : 60)) {  // a run, mostly short
      const int n = 1 + (pick(10) ? pick(4) : pick(255));
      s.push_back(static_cast<std::uint8_t>(n)), s.push_back(static_cast<std::uint8_t>(pick(256)));
      x += n;
    } else {  // absolute pixels, padded, mostly few
      const int n = 3 + (pick(10) ? pick(10) : pick(253));
      s.push_back(0), s.push_back(static_cast<std::uint8_t>(n));
      const int bytes = rle4 ? (n + 1) / 2 : n;
      for (int k = 0; k < bytes + (bytes & 1); ++k) s.push_back(static_cast<std::uint8_t>(pick(256)));
      x += n;
    }
  }
  if (pick(2)) s.push_back(0), s.push_back(1);
  return s;
}

// The RLE reader skips what lies outside the corner in bulk; whatever the
// stream does, every corner must equal the plain reading's. The widest case
// makes a stream longer than the reader's buffer, so commands straddle it.
TEST(BmpRead, RleCornersMatchAPlainReadingOfRandomStreams) {
  struct Case {
    int w, h;
    bool rle4, top_down;
  } cases[] = {
      {37, 23, false, false}, {37, 23, true, false}, {64, 40, false, true},
      {61, 50, true, true},   {3000, 60, false, false}, {2999, 40, true, false},
  };
  const Colour bg = Rgb(1, 2, 3);
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    for (int seed = 0; seed < 4; ++seed) {
      SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (c.rle4 ? " RLE4" : " RLE8") +
                   (c.top_down ? " top-down" : "") + ", stream " + std::to_string(seed));
      const Bytes stream = RandomRleStream(rng, c.w, c.h, c.rle4);
      const Bytes file = RleBitmap(c.w, c.h, c.rle4, c.top_down, stream);
      const Image want = ReadRleSlowly(stream, c.w, c.h, c.rle4, c.top_down, bg);
      MemoryByteSource src(file.data(), file.size());
      BmpInfo info;
      std::string reason;
      ASSERT_TRUE(ReadBmpInfo(src, &info, &reason)) << reason;
      for (auto [w, h] : {std::pair{c.w, c.h}, {176, 220}, {c.w / 3, c.h / 4}, {1, 1}, {c.w, 5}, {9, c.h}}) {
        Image out;
        ASSERT_TRUE(DecodeBmpFrom(src, info, w, h, bg, &out, &reason)) << reason;
        EXPECT_EQ(test::FirstDifference(out, test::Corner(want, w, h)), "") << w << " x " << h;
      }
    }
  }
}

// The corner of a large bottom-up bitmap is read from the end of the file,
// row by row, without touching the rest.
TEST(BmpRead, CornerReadsOnlyItsRows) {
  const BmpVariant v = {"24-bit", 24, kBmpRgb, 40, false, {}};
  const Image big = test::IndexedPicture(1000, 800, test::ColoursFor(v, 4096));
  const Bytes file = test::EncodeBmpVariant(big, v);
  std::uint64_t bytes_read = 0;
  test::CountingSource src(file, &bytes_read);
  BmpInfo info;
  Image out;
  std::string reason;
  ASSERT_TRUE(ReadBmpInfo(src, &info, &reason)) << reason;
  ASSERT_TRUE(DecodeBmpFrom(src, info, 176, 220, &out, &reason)) << reason;
  EXPECT_EQ(test::FirstDifference(out, test::Corner(big, 176, 220)), "");
  EXPECT_LE(bytes_read, 1024u + 220u * 176u * 3u);
}

// Fields bmconv relies on are reported as written.
TEST(BmpRead, HeaderFieldsAsWritten) {
  const BmpVariant v = {"4-bit", 4, kBmpRgb, 40, true, {}};
  const Bytes file = test::EncodeBmpVariant(test::IndexedPicture(9, 2, test::ColoursFor(v, 16)), v);
  BmpInfo info;
  std::string reason;
  ASSERT_TRUE(ParseBmpInfo(file.data(), file.size(), &info, &reason)) << reason;
  EXPECT_EQ(info.file_size_field, file.size());
  EXPECT_EQ(info.pixel_offset, 14u + 40u + 16u * 4u);
  EXPECT_EQ(info.palette_entries, 16);
  EXPECT_EQ(info.x_pixels_per_metre, 2835);
  EXPECT_EQ(info.row_bytes, 8u);
  EXPECT_EQ(info.compression, kBmpRgb);
}

}  // namespace
}  // namespace sz
