// Pictures decoded and saved a band of rows at a time.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "pictures/bmp_read.h"
#include "pictures/bmp_write.h"
#include "pictures/picture_file.h"
#include "pictures/surface.h"
#include "tests/pictures/picture_test_util.h"
#include "tests/support/test_kit.h"

namespace sz {
namespace {

constexpr Colour kBackground = Rgb(12, 34, 56);

struct Sample {
  const char* name;
  Bytes file;
};

// A picture of each kind of row order: bottom-up and top-down bitmaps, RLE
// (rows skipped by a delta and ended early too), JPEG in one scan and in
// several, stored turned or flipped (EXIF), plain and interlaced GIF frames
// inside a larger screen.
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
      {"JPEG stored turned (EXIF 6)", test::WithExifOrientation(test::EncodeJpeg(smooth, {}), 6)},
      {"JPEG stored upside down (EXIF 3)", test::WithExifOrientation(test::EncodeJpeg(smooth, {}), 3)},
      {"JPEG progressive stored transverse (EXIF 7)",
       test::WithExifOrientation(test::EncodeJpeg(smooth, {.progressive = true}), 7)},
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

// The band-by-band file is EncodeBmp24's, byte for byte, whatever order the
// bands come in: through the stored picture (bands of the writer's size,
// several for this picture), and through SaveBmp24Bands with bands of three
// rows.
TEST(PictureBands, SavedBmpIsTheEncodingOfTheWholePicture) {
  test::TempFolder dir;
  for (const Sample& s : Samples(150, 1900)) {
    SCOPED_TRACE(s.name);
    auto picture = OpenBytes(s.file);
    ASSERT_TRUE(picture);
    Image whole;
    Error err;
    ASSERT_TRUE(picture->DecodeAll(kSurfaceBackground, &whole, &err)) << err.message;
    const Bytes want = EncodeBmp24(whole);

    ASSERT_TRUE(StoredPicture(picture).SaveBmp(dir / "stored.bmp", &err)) << err.message;
    EXPECT_TRUE(test::ReadBytes(dir / "stored.bmp") == want);
    auto in_threes = [&](int, RowSink& sink, Error* e) {
      return picture->DecodeBands(3, kSurfaceBackground, sink, e);
    };
    ASSERT_TRUE(SaveBmp24Bands(dir / "threes.bmp", whole.width, whole.height, in_threes, &err))
        << err.message;
    EXPECT_TRUE(test::ReadBytes(dir / "threes.bmp") == want);
  }
  const Image drawn = test::IndexedPicture(37, 5, test::DistinctColours(50));
  Error err;
  ASSERT_TRUE(StoredPicture(drawn).SaveBmp(dir / "drawn.bmp", &err)) << err.message;
  EXPECT_TRUE(test::ReadBytes(dir / "drawn.bmp") == EncodeBmp24(drawn));
}

// A save that fails at any point leaves the old file as it was and nothing
// beside it: a picture changed since it was opened, one cut short (after
// some bands were written), a folder that is not there.
TEST(PictureBands, FailedSaveLeavesTheTargetAlone) {
  test::TempFolder dir;
  const Bytes jpeg = test::EncodeJpeg(test::SmoothPicture(150, 1900), {});
  const std::string target = dir / "new.bmp";
  const std::string source = dir / "source.jpg";
  struct Case {
    const char* name;
    Bytes replacement;  // written over the source after it was opened
    std::string reason;
  } cases[] = {
      {"changed", Bytes(jpeg.begin(), jpeg.end() - 1), "Couldn't read '" + source + "': the file has changed since it was opened"},
      {"cut short", {}, "Couldn't read '" + source + "': file is truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteText(target, "the old file");
    const bool cut = c.replacement.empty();
    test::WriteBytes(source, cut ? Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() * 3 / 4) : jpeg);
    Error err;
    auto picture = PictureFile::Open(source, &err);
    ASSERT_TRUE(picture) << err.message;
    if (!cut) test::WriteBytes(source, c.replacement);
    EXPECT_FALSE(StoredPicture(picture).SaveBmp(target, &err));
    EXPECT_EQ(err.message, c.reason);
    EXPECT_EQ(test::ReadText(target), "the old file");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.exists();
    EXPECT_EQ(files, 2u) << "something was left beside the target";
  }
  Error err;
  auto picture = PictureFile::Open(source, &err);
  ASSERT_TRUE(picture) << err.message;
  EXPECT_FALSE(StoredPicture(picture).SaveBmp(dir / "missing/new.bmp", &err));
  EXPECT_EQ(err.message.rfind("Couldn't save '" + dir / "missing/new.bmp" + "': ", 0), 0u)
      << err.message;
}

// A JPEG stored turned a quarter gathers its upright picture whole before
// its first band goes out: that picture is held to the decode budget, so a
// small file claiming a large picture is refused before anything is
// allocated for it.
TEST(PictureBands, QuarterTurnedJpegOverTheBudgetIsTooLargeToOpen) {
  Bytes jpeg = test::WithExifOrientation(test::EncodeJpeg(test::SmoothPicture(64, 48), {}), 6);
  std::size_t sof = 0;
  for (std::size_t i = 2; i + 1 < jpeg.size() && !sof; ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) sof = i;
  ASSERT_GT(sof, 0u);
  // 20000 x 20000 pixels: 1.6 GB upright, far over the budget.
  const std::uint8_t side[] = {0x4E, 0x20};
  for (std::size_t at : {sof + 5, sof + 7}) std::copy(side, side + 2, jpeg.begin() + at);
  auto picture = OpenBytes(jpeg);
  ASSERT_TRUE(picture);
  class Counter final : public RowSink {
   public:
    bool TakeBand(int, Image&) override { return ++bands > 0; }
    int bands = 0;
  } counter;
  Error err;
  EXPECT_FALSE(picture->DecodeBands(64, kBackground, counter, &err));
  EXPECT_NE(err.message.find(kTooLargeToOpen), std::string::npos) << err.message;
  EXPECT_EQ(counter.bands, 0);
}

}  // namespace
}  // namespace sz
