// Pictures decoded and saved a band of rows at a time.
#include <set>

#include <gtest/gtest.h>

#include "host/bmp_read.h"
#include "host/picture_file.h"
#include "tests/host/picture_test_util.h"

namespace sz {
namespace {

constexpr Colour kBackground = Rgb(12, 34, 56);

struct Sample {
  const char* name;
  Bytes file;
};

// A picture of each kind of row order: bottom-up and top-down bitmaps, RLE
// (rows skipped by a delta and ended early too), JPEG in one scan and in
// several, plain and interlaced GIF frames inside a larger screen.
std::vector<Sample> Samples(int w, int h) {
  const Image indexed = test::IndexedPicture(w, h, test::DistinctColours(200));
  const Image smooth = test::SmoothPicture(w, h);
  auto bmp = [&](const test::BmpVariant& v) {
    return test::EncodeBmpVariant(test::IndexedPicture(w, h, test::ColoursFor(v, 4096)), v);
  };
  const test::GifOptions framed = {.transparent_index = 0, .screen_width = w + 9,
                                   .screen_height = h + 7, .left = 5, .top = 3};
  test::GifOptions framed_interlaced = framed;
  framed_interlaced.interlaced = true;
  return {
      {"BMP 24-bit", bmp({"", 24, kBmpRgb, 40, false, {}})},
      {"BMP 8-bit top-down", bmp({"", 8, kBmpRgb, 40, true, {}})},
      {"BMP RLE8", bmp({"", 8, kBmpRle8, 40, false, {}})},
      {"BMP RLE4 top-down", bmp({"", 4, kBmpRle4, 40, true, {}})},
      {"JPEG", test::EncodeJpeg(smooth, {})},
      {"JPEG progressive", test::EncodeJpeg(smooth, {.progressive = true})},
      {"GIF in a larger screen", test::EncodeGif(indexed, framed)},
      {"GIF interlaced in a larger screen", test::EncodeGif(indexed, framed_interlaced)},
  };
}

// Puts the bands together again, checking each on the way: the window's
// width, no more rows than asked for, every row exactly once.
class Gatherer final : public RowSink {
 public:
  explicit Gatherer(int band_rows) : band_rows_(band_rows) {}
  void Begin(int width, int height) override { whole = Image::Make(width, height, 0); }
  bool TakeBand(int first, Image& band) override {
    EXPECT_EQ(band.width, whole.width);
    EXPECT_LE(band.height, band_rows_);
    for (int y = 0; y < band.height; ++y) {
      EXPECT_TRUE(rows_seen.insert(first + y).second) << "row " << first + y << " twice";
      std::copy_n(band.Row(y), band.width, whole.Row(first + y));
    }
    return true;
  }
  Image whole;
  std::set<int> rows_seen;

 private:
  int band_rows_;
};

std::shared_ptr<const PictureFile> OpenBytes(const Bytes& file) {
  Error err;
  auto picture = PictureFile::Open(std::make_unique<MemoryByteSource>(file.data(), file.size()),
                                   "picture", &err);
  EXPECT_TRUE(picture) << err.message;
  return picture;
}

TEST(PictureBands, EveryKindOfFileGivesItsWholeDecodeInBands) {
  for (const Sample& s : Samples(37, 29)) {
    auto picture = OpenBytes(s.file);
    ASSERT_TRUE(picture) << s.name;
    Image whole;
    Error err;
    ASSERT_TRUE(picture->DecodeAll(kBackground, &whole, &err)) << s.name << ": " << err.message;
    for (int band_rows : {1, 4, 7, 29, 1000}) {
      SCOPED_TRACE(std::string(s.name) + ", bands of " + std::to_string(band_rows));
      Gatherer bands(band_rows);
      ASSERT_TRUE(picture->DecodeBands(band_rows, kBackground, bands, &err)) << err.message;
      EXPECT_EQ(bands.rows_seen.size(), static_cast<std::size_t>(whole.height));
      EXPECT_EQ(test::FirstDifference(bands.whole, whole), "");
    }
  }
}

// A sink that stops the decode fails it without an error of the decoder's.
TEST(PictureBands, ASinkThatRefusesStopsTheDecode) {
  class Refuser final : public RowSink {
   public:
    bool TakeBand(int, Image&) override { return ++bands < 2; }
    int bands = 0;
  };
  for (const Sample& s : Samples(37, 29)) {
    SCOPED_TRACE(s.name);
    auto picture = OpenBytes(s.file);
    ASSERT_TRUE(picture);
    Refuser refuser;
    Error err{ErrorCode::kOther, "untouched"};
    EXPECT_FALSE(picture->DecodeBands(3, kBackground, refuser, &err));
    EXPECT_EQ(refuser.bands, 2);
    EXPECT_EQ(err.message, "untouched");
  }
}

}  // namespace
}  // namespace sz
