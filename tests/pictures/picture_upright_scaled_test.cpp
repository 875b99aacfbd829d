// Upright JPEGs (EXIF orientation) and scaled decodes (resample.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "pictures/exif.h"
#include "pictures/picture_file.h"
#include "pictures/resample.h"
#include "tests/pictures/picture_test_util.h"

namespace sz {
namespace {

using test::ExifBlock;
using test::JpegOptions;

Bytes WithBlock(Bytes jpeg, const Bytes& block) {
  jpeg.insert(jpeg.begin() + 2, block.begin(), block.end());  // after SOI
  return jpeg;
}

std::shared_ptr<const PictureFile> OpenBytes(const Bytes& bytes, Error* err) {
  return PictureFile::Open(std::make_unique<MemoryByteSource>(bytes.data(), bytes.size()), "mem.jpg", err);
}

int MaxDifference(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return 999;
  int worst = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      worst = std::max({worst, std::abs(RedOf(a.At(x, y)) - RedOf(b.At(x, y))),
                        std::abs(GreenOf(a.At(x, y)) - GreenOf(b.At(x, y))),
                        std::abs(BlueOf(a.At(x, y)) - BlueOf(b.At(x, y)))});
  return worst;
}

// Puts the bands of a decode together again.
class Joined final : public RowSink {
 public:
  void Begin(int width, int height) override { whole = Image::Make(width, height, 0); }
  bool TakeBand(int first, Image& band) override {
    EXPECT_LE(band.height, band_rows);
    for (int y = 0; y < band.height; ++y) std::copy_n(band.Row(y), band.width, whole.Row(first + y));
    rows += band.height;
    return true;
  }
  int band_rows = 1 << 30;
  Image whole;
  int rows = 0;
};

// The whole picture, its corner, its bands and its reduced and scaled
// decodes all come out upright, whichever way the file is stored: the
// reduced ones exactly as the stored picture reduced and then turned. The
// picture is long enough both ways to be decoded in several stored bands.
TEST(UprightJpeg, EveryOrientationComesOutTheSameUprightPicture) {
  constexpr int kW = 72, kH = 136;
  const Image upright = test::SmoothPicture(kW, kH);
  // Stored as a camera held that way would store it: the inverse turn.
  const int inverse[9] = {0, 1, 2, 3, 4, 5, 8, 7, 6};
  JpegOptions o;
  o.h_samp = o.v_samp = 1;
  for (int orientation = 1; orientation <= 8; ++orientation)
    for (bool big_endian : {false, true}) {
      SCOPED_TRACE("orientation " + std::to_string(orientation) + (big_endian ? " MM" : " II"));
      const Bytes plain = test::EncodeJpeg(Upright(upright, inverse[orientation]), o);
      const Bytes file = WithBlock(plain, ExifBlock(orientation, big_endian));
      Error err;
      auto pic = OpenBytes(file, &err);
      ASSERT_TRUE(pic) << err.message;
      EXPECT_EQ(pic->width(), kW);
      EXPECT_EQ(pic->height(), kH);
      Image all, corner;
      ASSERT_TRUE(pic->DecodeAll(kWhite, &all, &err)) << err.message;
      EXPECT_LE(MaxDifference(all, upright), 6);
      ASSERT_TRUE(pic->DecodeTopLeft(30, 20, kWhite, &corner, &err)) << err.message;
      EXPECT_TRUE(test::SameImage(corner, test::Corner(all, 30, 20)));

      auto stored = OpenBytes(plain, &err);
      ASSERT_TRUE(stored) << err.message;
      Joined stored_reduced;
      const bool swap = SwapsSides(orientation);
      ASSERT_TRUE(stored->DecodeReducedBands(swap ? kH / 4 : kW / 4, swap ? kW / 4 : kH / 4, 1000,
                                             kWhite, stored_reduced, &err));
      const Image reduced_upright = Upright(stored_reduced.whole, orientation);
      ASSERT_EQ(reduced_upright.width, kW / 4);
      for (int band_rows : {1, 3, 8, kH}) {
        SCOPED_TRACE("bands of " + std::to_string(band_rows));
        Joined bands, reduced;
        bands.band_rows = reduced.band_rows = band_rows;
        ASSERT_TRUE(pic->DecodeBands(band_rows, kWhite, bands, &err)) << err.message;
        EXPECT_EQ(bands.rows, kH);
        EXPECT_TRUE(test::SameImage(bands.whole, all));
        ASSERT_TRUE(pic->DecodeReducedBands(kW / 4, kH / 4, band_rows, kWhite, reduced, &err))
            << err.message;
        EXPECT_EQ(reduced.rows, kH / 4);
        EXPECT_TRUE(test::SameImage(reduced.whole, reduced_upright));
      }
      // Scaled: from the reduced upright picture (3/8 of the stored one).
      Image scaled;
      ASSERT_TRUE(DecodeScaled(*pic, 25, 47, {2, 1, 15, 40}, kWhite, &scaled, &err)) << err.message;
      Joined stored_3_8;
      ASSERT_TRUE(stored->DecodeReducedBands(swap ? 47 : 25, swap ? 25 : 47, 1000, kWhite,
                                             stored_3_8, &err));
      ASSERT_EQ(stored_3_8.whole.width, swap ? 51 : 27);
      EXPECT_LE(MaxDifference(scaled, ScaleImage(Upright(stored_3_8.whole, orientation), 25, 47,
                                                 {2, 1, 15, 40})),
                1);
    }
}

// Bytes libjpeg skips between segments (it only warns) hide no EXIF block
// behind them: the picture still comes out upright.
TEST(UprightJpeg, BytesLibjpegSkipsBeforeTheExifBlockAreSkipped) {
  const Image upright = test::SmoothPicture(40, 24);
  JpegOptions o;
  o.h_samp = o.v_samp = 1;
  const Bytes stored = test::EncodeJpeg(Upright(upright, 8), o);  // shown turned clockwise (6)
  const Bytes exif = ExifBlock(6, true);
  const Bytes comment = {0xFF, 0xFE, 0, 5, 'h', 'i', '!'};
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    Bytes before_frame;  // put right after SOI
  } cases[] = {
      {"a stray byte", cat({{0x00}, exif})},
      {"stray bytes", cat({{0x12, 0x34, 0x56}, exif})},
      {"fill bytes", cat({{0xFF, 0xFF}, exif})},
      {"a stuffed zero", cat({{0xFF, 0x00}, exif})},
      {"a parameterless marker", cat({{0xFF, 0xD3, 0xFF, 0x01}, exif})},
      {"a stray byte after a comment", cat({comment, {0x7F}, exif})},
      {"stray bytes and fill bytes", cat({{0x20, 0x21, 0xFF, 0xFF}, comment, {0x00, 0xFF}, exif})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = WithBlock(stored, c.before_frame);
    EXPECT_EQ(ReadJpegOrientation(MemoryByteSource(file.data(), file.size())), 6);
    Error err;
    auto pic = OpenBytes(file, &err);
    ASSERT_TRUE(pic) << err.message;
    EXPECT_EQ(pic->width(), 40);
    EXPECT_EQ(pic->height(), 24);
    Image all;
    ASSERT_TRUE(pic->DecodeAll(kWhite, &all, &err)) << err.message;
    EXPECT_LE(MaxDifference(all, upright), 6);
  }
}

TEST(UprightJpeg, MissingOrDamagedOrientationLeavesThePictureAsStored) {
  const Image stored = test::SmoothPicture(48, 32);
  const Bytes plain = test::EncodeJpeg(stored, JpegOptions{});
  Bytes truncated = ExifBlock(6, false);
  truncated.resize(24);
  truncated[3] = static_cast<std::uint8_t>(truncated.size() - 2);
  const Bytes cases[] = {
      plain,
      WithBlock(plain, ExifBlock(9, false)),                    // no such orientation
      WithBlock(plain, ExifBlock(6, true, /*type=*/4)),         // a long, not a short
      WithBlock(plain, ExifBlock(6, false, 3, /*count=*/2)),
      WithBlock(plain, truncated),                              // IFD cut short
      WithBlock(plain, Bytes{0xFF, 0xE1, 0, 8, 'E', 'x', 'i', 'f', 0, 0}),
  };
  for (const Bytes& file : cases) {
    Error err;
    auto pic = OpenBytes(file, &err);
    ASSERT_TRUE(pic) << err.message;
    EXPECT_EQ(ReadJpegOrientation(MemoryByteSource(file.data(), file.size())), 1);
    Image all;
    ASSERT_TRUE(pic->DecodeAll(kWhite, &all, &err)) << err.message;
    EXPECT_TRUE(test::SameImage(all, test::FullJpegDecode(plain)));
  }
}

// Records the size a decoder delivers.
class SizeSink final : public RowSink {
 public:
  void Begin(int width, int height) override { w = width, h = height; }
  bool TakeBand(int, Image&) override { return true; }
  int w = 0, h = 0;
};

TEST(ScaledDecode, JpegIsReducedToTheSmallestDctScaleWithEnoughPixels) {
  const Bytes file = test::EncodeJpeg(test::SmoothPicture(800, 600), JpegOptions{});
  struct Case {
    int min_w, min_h, want_w, want_h;
  } cases[] = {{100, 75, 100, 75}, {101, 10, 200, 150}, {10, 300, 400, 300},
               {700, 10, 700, 525}, {701, 1, 800, 600}, {1, 1, 100, 75}};
  Error err;
  auto pic = OpenBytes(file, &err);
  ASSERT_TRUE(pic) << err.message;
  for (const Case& c : cases) {
    SizeSink sink;
    ASSERT_TRUE(pic->DecodeReducedBands(c.min_w, c.min_h, 16, kWhite, sink, &err)) << err.message;
    EXPECT_EQ(sink.w, c.want_w) << c.min_w << " x " << c.min_h;
    EXPECT_EQ(sink.h, c.want_h) << c.min_w << " x " << c.min_h;
  }
  // The reduced decode scales to nearly what the full picture scales to.
  Image reduced;
  ASSERT_TRUE(DecodeScaled(*pic, 176, 132, {0, 0, 176, 132}, kWhite, &reduced, &err)) << err.message;
  const Image full = ScaleImage(test::FullJpegDecode(file), 176, 132, {0, 0, 176, 132});
  EXPECT_LE(MaxDifference(reduced, full), 6);
}

TEST(ScaledDecode, RegionsAndOneToOne) {
  const Image pic = test::SmoothPicture(90, 70);
  // 1:1 copies; a region is the same pixels as the whole, cut.
  EXPECT_TRUE(test::SameImage(ScaleImage(pic, 90, 70, {0, 0, 90, 70}), pic));
  const Image half = ScaleImage(pic, 45, 35, {0, 0, 45, 35});
  EXPECT_TRUE(test::SameImage(ScaleImage(pic, 45, 35, {10, 5, 20, 100}), test::Crop(half, 10, 5, 20, 30)));
  EXPECT_TRUE(ScaleImage(pic, 45, 35, {50, 0, 10, 10}).empty());
  // A flat picture stays flat at any size.
  const Image flat = Image::Make(33, 17, Rgb(10, 200, 77));
  for (auto [w, h] : {std::pair{7, 3}, {33, 17}, {100, 61}})
    EXPECT_TRUE(test::SameImage(ScaleImage(flat, w, h, {0, 0, w, h}), Image::Make(w, h, Rgb(10, 200, 77))));
}

}  // namespace
}  // namespace sz
