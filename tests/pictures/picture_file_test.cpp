#include "pictures/picture_file.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "pictures/bmp_read.h"
#include "tests/pictures/picture_test_util.h"

namespace sz {
namespace {

using test::GifOptions;
using test::JpegColour;
using test::JpegOptions;

constexpr Colour kBackground = Rgb(12, 34, 56);

// One picture file and what it must decode to: `exact` pixel for pixel, or
// `approx` within `tolerance` per channel (lossy files without a reference).
struct Fixture {
  std::string name;
  PictureKind kind;
  Bytes file;
  Image exact;
  Image approx;
  int tolerance = 0;
};

Fixture JpegFixture(const char* name, const Image& ref, const JpegOptions& o) {
  Fixture f{name, PictureKind::kJpeg, test::EncodeJpeg(ref, o), {}, ref, 24};
  // Our decoder must agree exactly with a plain full decode; CMYK has no
  // plain RGB decode, so it is held against the original picture only.
  if (o.colour != JpegColour::kCmyk && o.colour != JpegColour::kYcck &&
      o.colour != JpegColour::kPlainCmyk)
    f.exact = test::FullJpegDecode(f.file);
  if (o.colour == JpegColour::kGrey) f.approx = Image{};
  return f;
}

Fixture GifFixture(const char* name, const Image& ref, const GifOptions& o) {
  Fixture f{name, PictureKind::kGif, test::EncodeGif(ref, o), {}, {}, 0};
  const int sw = std::max(o.screen_width, o.left + ref.width);
  const int sh = std::max(o.screen_height, o.top + ref.height);
  f.exact = Image::Make(sw, sh, kBackground);
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x)
      if (o.transparent_index != 0 || ref.At(x, y) != ref.At(0, 0))  // index 0 is pixel (0, 0)'s colour
        f.exact.At(o.left + x, o.top + y) = ref.At(x, y);
  return f;
}

Fixture BmpFixture(const char* name, int w, int h, const test::BmpVariant& v) {
  const Image ref = test::IndexedPicture(w, h, test::ColoursFor(v, 4096));
  return {name, PictureKind::kBmp, test::EncodeBmpVariant(ref, v), ref, {}, 0};
}

// Every format and its main variants, as a w x h picture.
std::vector<Fixture> Fixtures(int w, int h) {
  const Image smooth = test::SmoothPicture(w, h);
  const Image indexed = test::IndexedPicture(w, h, test::DistinctColours(200));
  std::vector<Fixture> f;
  f.push_back(BmpFixture("BMP 24-bit", w, h, {"", 24, kBmpRgb, 40, false, {}}));
  f.push_back(BmpFixture("BMP 8-bit top-down", w, h, {"", 8, kBmpRgb, 40, true, {}}));
  f.push_back(BmpFixture("BMP RLE4", w, h, {"", 4, kBmpRle4, 40, false, {}}));
  f.push_back(BmpFixture("BMP 16-bit V5", w, h, {"", 16, kBmpBitfields, 124, false, {0xF800, 0x7E0, 0x1F}}));
  f.push_back(JpegFixture("JPEG 4:2:0", smooth, {}));
  f.push_back(JpegFixture("JPEG 4:2:2", smooth, {.h_samp = 2, .v_samp = 1}));
  f.push_back(JpegFixture("JPEG 4:4:4 restarts", smooth, {.h_samp = 1, .v_samp = 1, .restart_rows = 2}));
  f.push_back(JpegFixture("JPEG 4:2:0 quality 75", smooth, {.quality = 75}));
  f.push_back(JpegFixture("JPEG progressive 4:2:0", smooth, {.progressive = true}));
  f.push_back(JpegFixture("JPEG progressive 4:4:4", smooth, {.h_samp = 1, .v_samp = 1, .progressive = true}));
  f.push_back(JpegFixture("JPEG progressive, last refinement left out", smooth,
                          {.progressive = true, .dropped_scans = 1}));
  f.push_back(JpegFixture("JPEG progressive 4:2:2 restarts", smooth,
                          {.h_samp = 2, .v_samp = 1, .progressive = true, .restart_rows = 3}));
  f.push_back(JpegFixture("JPEG greyscale", smooth, {.colour = JpegColour::kGrey}));
  f.push_back(JpegFixture("JPEG RGB", smooth, {.colour = JpegColour::kRgb}));
  f.push_back(JpegFixture("JPEG Adobe CMYK", smooth, {.colour = JpegColour::kCmyk, .h_samp = 1, .v_samp = 1}));
  f.push_back(JpegFixture("JPEG YCCK", smooth, {.colour = JpegColour::kYcck, .h_samp = 1, .v_samp = 1}));
  f.push_back(JpegFixture("JPEG CMYK without Adobe marker", smooth,
                          {.colour = JpegColour::kPlainCmyk, .h_samp = 1, .v_samp = 1}));
  f.push_back(GifFixture("GIF", indexed, {}));
  f.push_back(GifFixture("GIF interlaced", indexed, {.interlaced = true}));
  f.push_back(GifFixture("GIF transparent", indexed, {.transparent_index = 0}));
  f.push_back(GifFixture("GIF frame inside a larger screen", indexed,
                         {.interlaced = true, .transparent_index = 0, .screen_width = w + 9,
                          .screen_height = h + 7, .left = 5, .top = 3}));
  f.push_back(GifFixture("GIF frame beyond the screen", indexed,
                         {.screen_width = 4, .screen_height = 4, .left = 2, .top = 1}));
  return f;
}

std::string Check(const Image& got, const Fixture& f) {
  if (!f.exact.empty()) return test::FirstDifference(got, f.exact);
  if (got.width != f.approx.width || got.height != f.approx.height) return "size differs";
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      const Colour a = got.At(x, y), b = f.approx.At(x, y);
      if (std::abs(RedOf(a) - RedOf(b)) > f.tolerance || std::abs(GreenOf(a) - GreenOf(b)) > f.tolerance ||
          std::abs(BlueOf(a) - BlueOf(b)) > f.tolerance)
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") off";
    }
  return "";
}

// Every format decodes whole to its reference, and every corner equals the
// same corner of the whole picture. At 301 x 263 the JPEG decoder crops
// columns, so 4:2:0 and 4:2:2 files show any upsampling seam at the cut
// (columns 175 and 16 are the ones that break with a tight crop); at
// 203 x 611 multi-scan files are shortened to the rows above the corner,
// where block smoothing (coarse coefficients) reaches furthest down.
TEST(PictureFile, EveryFormatDecodesToItsReferenceAndCorners) {
  test::TempFolder dir;
  for (auto [w, h] : {std::pair{37, 23}, {301, 263}, {203, 611}}) {
    for (const Fixture& f : Fixtures(w, h)) {
      SCOPED_TRACE(f.name + " " + std::to_string(w) + " x " + std::to_string(h));
      const std::string path = dir / "picture.bmp";  // the kind comes from the content
      test::WriteBytes(path, f.file);
      Error err;
      auto pic = PictureFile::Open(path, &err);
      ASSERT_TRUE(pic) << err.message;
      EXPECT_EQ(pic->kind(), f.kind);
      Image all;
      ASSERT_TRUE(pic->DecodeAll(kBackground, &all, &err)) << err.message;
      EXPECT_EQ(pic->width(), all.width);
      EXPECT_EQ(pic->height(), all.height);
      EXPECT_EQ(Check(all, f), "");
      for (auto [cw, ch] : {std::pair{176, 220}, {175, 3}, {17, 9}, {40, 31}, {1, 1}, {w, 2}, {500, 500}}) {
        Image corner;
        ASSERT_TRUE(pic->DecodeTopLeft(cw, ch, kBackground, &corner, &err)) << err.message;
        EXPECT_EQ(test::FirstDifference(corner, test::Corner(all, cw, ch)), "") << cw << " x " << ch;
      }
    }
  }
}

// A baseline JPEG and a plain GIF stop reading once the corner's rows are
// out; an interlaced GIF and a progressive JPEG cannot.
TEST(PictureFile, CornerOfATallPictureReadsLittleOfIt) {
  const Image tall = test::SmoothPicture(300, 8000);
  struct Case {
    const char* name;
    Bytes file;
    double most;  // largest share of the file the corner may read
  } cases[] = {
      {"baseline JPEG", test::EncodeJpeg(tall, {}), 0.1},
      {"GIF", test::EncodeGif(test::IndexedPicture(300, 8000, test::DistinctColours(64)), {}), 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t read = 0;
    Error err;
    auto pic = PictureFile::Open(std::make_unique<test::CountingSource>(c.file, &read), c.name, &err);
    ASSERT_TRUE(pic) << err.message;
    read = 0;
    Image corner;
    ASSERT_TRUE(pic->DecodeTopLeft(176, 220, kBackground, &corner, &err)) << err.message;
    EXPECT_EQ(corner.width, 176);
    EXPECT_LT(static_cast<double>(read), c.most * static_cast<double>(c.file.size()))
        << read << " of " << c.file.size();
  }
}

Bytes Patched(Bytes b, std::size_t at, std::initializer_list<std::uint8_t> v) {
  std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}
Bytes Cut(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

std::size_t FindSof(const Bytes& jpeg) {
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i;
  return 0;
}

// Bad files fail with the file's name and the reason, at Open or at the
// latest when decoded; nothing is allocated from a size before it is checked.
TEST(PictureFile, BadFilesGiveTheNameAndTheReason) {
  const Image small = test::SmoothPicture(64, 48);
  const Bytes bmp = test::EncodeBmpVariant(small, {"", 24, kBmpRgb, 40, false, {}});
  const Bytes rle = test::EncodeBmpVariant(test::IndexedPicture(64, 48, test::DistinctColours(256)),
                                           {"", 8, kBmpRle8, 40, false, {}});
  const Bytes jpeg = test::EncodeJpeg(small, {});
  const Bytes progressive = test::EncodeJpeg(small, {.progressive = true});
  const Bytes gif = test::EncodeGif(test::IndexedPicture(64, 48, test::DistinctColours(100)), {});
  const std::size_t sof = FindSof(jpeg);
  ASSERT_GT(sof, 0u);
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"empty", {}, "file is empty"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a BMP, JPEG, GIF or PNG picture"},
      {"PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}, "file is truncated"},
      {"BMP magic only", Cut(bmp, 2), "file is truncated"},
      {"BMP cut in the header", Cut(bmp, 30), "file is truncated"},
      {"BMP cut in the pixels", Cut(bmp, bmp.size() - 200), "file is truncated"},
      {"BMP 70000 wide", Patched(bmp, 18, {0x70, 0x11, 1, 0}), "picture is too large (70000 x 48 pixels)"},
      {"BMP 40000 x 40000", Patched(bmp, 18, {0x40, 0x9C, 0, 0, 0x40, 0x9C, 0, 0}),
       "picture is too large (40000 x 40000 pixels)"},
      {"BMP 10000 x 10000 in a small file", Patched(bmp, 18, {0x10, 0x27, 0, 0, 0x10, 0x27, 0, 0}),
       "file is truncated"},
      {"BMP zero width", Patched(bmp, 18, {0, 0, 0, 0}), "invalid size 0 x 48"},
      {"BMP depth 2", Patched(bmp, 28, {2}), "unsupported bit depth 2"},
      {"BMP JPEG inside", Patched(bmp, 30, {4}), "unsupported compression 4"},
      {"BMP header size 99", Patched(bmp, 14, {99}), "unsupported header size 99"},
      {"RLE8 stream cut", Cut(rle, rle.size() - 40), "file is truncated"},
      {"JPEG magic only", Cut(jpeg, 3), "file is truncated"},
      {"JPEG cut in the header", Cut(jpeg, sof + 5), "file is truncated"},
      {"JPEG cut in the scan", Cut(jpeg, jpeg.size() / 2), "file is truncated"},
      {"progressive JPEG cut", Cut(progressive, progressive.size() * 3 / 4), "file is truncated"},
      {"JPEG 65000 x 65000", Patched(jpeg, sof + 5, {0xFD, 0xE8, 0xFD, 0xE8}),
       "picture is too large (65000 x 65000 pixels)"},
      {"GIF signature only", Cut(gif, 6), "file is truncated"},
      {"GIF cut in the pixels", Cut(gif, gif.size() / 2), "file is truncated"},
      {"GIF 65535 x 65535", Patched(gif, 6, {0xFF, 0xFF, 0xFF, 0xFF}),
       "picture is too large (65535 x 65535 pixels)"},
  };
  test::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "bad.jpg";
    test::WriteBytes(path, c.file);
    Error err;
    Image img;
    auto pic = PictureFile::Open(path, &err);
    if (pic) {
      EXPECT_FALSE(pic->DecodeAll(kBackground, &img, &err));
    }
    EXPECT_EQ(err.message, "Couldn't read '" + path + "': " + c.reason);
  }
  Error err;
  EXPECT_FALSE(PictureFile::Open(dir / "missing.gif", &err));
  EXPECT_EQ(err.message, "Couldn't read '" + (dir / "missing.gif") + "': No such file or directory");
  EXPECT_FALSE(PictureFile::Open(dir.path(), &err));
  EXPECT_EQ(err.message, "Couldn't read '" + dir.path() + "': is a folder");
}

// A 1 KB progressive file whose frame header claims 65500 x 16384 pixels
// would need 3 GB of coefficients decoded whole. The corner decode finds the
// header behind whatever libjpeg skips, and decodes only the corner's rows;
// a decode of the whole picture, reduced or not, is refused before libjpeg
// allocates anything for it.
TEST(PictureFile, HugeProgressiveJpegIsRefusedNotAllocated) {
  const Bytes progressive = test::EncodeJpeg(test::SmoothPicture(64, 48), {.progressive = true});
  const std::size_t sof = FindSof(progressive);
  ASSERT_GT(sof, 0u);
  const Bytes huge = Patched(progressive, sof + 5, {0x40, 0x00, 0xFF, 0xDC});
  Bytes many_segments;
  for (int i = 0; i < 12000; ++i) many_segments.insert(many_segments.end(), {0xFF, 0xFE, 0, 2});
  struct Case {
    const char* name;
    Bytes before_frame;  // put right after SOI
  } cases[] = {
      {"plain", {}},
      {"TEM and restart markers", {0xFF, 0x01, 0xFF, 0xD0, 0xFF, 0xD7}},
      {"stray bytes, fill bytes and a stuffed zero",
       {0xFF, 0xFE, 0, 2, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0x00, 0x56}},
      {"12,000 comment segments", many_segments},
  };
  class Discard final : public RowSink {
    bool TakeBand(int, Image&) override { return true; }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = huge;
    file.insert(file.begin() + 2, c.before_frame.begin(), c.before_frame.end());
    Error err;
    auto pic = PictureFile::Open(std::make_unique<MemoryByteSource>(file.data(), file.size()), "x", &err);
    ASSERT_TRUE(pic) << err.message;
    Image img;
    pic->DecodeTopLeft(176, 220, kBackground, &img, &err);
    EXPECT_NE(err.code, ErrorCode::kTooLarge) << err.message;
    const std::string refusal = "Couldn't read 'x': picture is too large to open (65500 x 16384 pixels)";
    err = Error{};
    EXPECT_FALSE(pic->DecodeAll(kBackground, &img, &err));
    EXPECT_EQ(err.message, refusal);
    EXPECT_EQ(err.code, ErrorCode::kTooLarge);
    Discard discard;
    err = Error{};
    EXPECT_FALSE(pic->DecodeReducedBands(176, 220, 16, kBackground, discard, &err));
    EXPECT_EQ(err.message, refusal);

    // The same segments in front of a real picture change nothing.
    Bytes real = progressive;
    real.insert(real.begin() + 2, c.before_frame.begin(), c.before_frame.end());
    auto small = PictureFile::Open(std::make_unique<MemoryByteSource>(real.data(), real.size()), "x", &err);
    ASSERT_TRUE(small) << err.message;
    ASSERT_TRUE(small->DecodeTopLeft(30, 20, kBackground, &img, &err)) << err.message;
    EXPECT_EQ(test::FirstDifference(img, test::Corner(test::FullJpegDecode(progressive), 30, 20)), "");
  }
}

// Cut at every length, every format fails cleanly: never a crash, always the
// name and a reason. Only cuts that lose nothing the pixels need may decode:
// a BMP's last padding bytes or RLE end marker, a JPEG's end marker, a GIF's
// trailer.
TEST(PictureFile, EveryTruncationFailsCleanly) {
  for (const Fixture& f : Fixtures(37, 23)) {
    SCOPED_TRACE(f.name);
    for (std::size_t n = 0; n < f.file.size(); ++n) {
      const Bytes cut = Cut(f.file, n);
      Error err;
      auto pic = PictureFile::Open(std::make_unique<MemoryByteSource>(cut.data(), cut.size()), "x", &err);
      Image img;
      if (pic && pic->DecodeAll(kBackground, &img, &err)) {
        const std::size_t spare = f.kind == PictureKind::kBmp ? 3 : f.kind == PictureKind::kJpeg ? 2 : 1;
        EXPECT_GE(n + spare, f.file.size()) << "decoded at " << n;
        continue;
      }
      EXPECT_EQ(err.message.rfind("Couldn't read 'x': ", 0), 0u) << err.message;
      EXPECT_GT(err.message.size(), 19u);
    }
  }
}

// A file changed after Open is reported, not decoded; a file replaced by a
// new one (rename) leaves the opened one intact and decodable.
TEST(PictureFile, ChangedFileIsReported) {
  test::TempFolder dir;
  const Image ref = test::IndexedPicture(20, 10, test::DistinctColours(256));
  const Bytes bmp = test::EncodeBmpVariant(ref, {"", 24, kBmpRgb, 40, false, {}});
  const std::string path = dir / "p.bmp";
  Error err;
  Image img;

  test::WriteBytes(path, bmp);
  auto grown = PictureFile::Open(path, &err);
  ASSERT_TRUE(grown) << err.message;
  test::WriteBytes(path, Patched(bmp, 0, {'B', 'M', 0}) /* same bytes */);
  std::filesystem::resize_file(path, bmp.size() + 1);
  EXPECT_FALSE(grown->DecodeTopLeft(5, 5, kBackground, &img, &err));
  EXPECT_EQ(err.message, "Couldn't read '" + path + "': the file has changed since it was opened");

  test::WriteBytes(path, bmp);
  auto touched = PictureFile::Open(path, &err);
  ASSERT_TRUE(touched) << err.message;
  test::WriteBytes(path, Patched(bmp, 60, {1, 2, 3}));  // same size, new content and time
  const auto t = std::filesystem::last_write_time(path);
  std::filesystem::last_write_time(path, t + std::chrono::seconds(5));
  EXPECT_FALSE(touched->DecodeAll(kBackground, &img, &err));
  EXPECT_EQ(err.message, "Couldn't read '" + path + "': the file has changed since it was opened");

  test::WriteBytes(path, bmp);
  auto replaced = PictureFile::Open(path, &err);
  ASSERT_TRUE(replaced) << err.message;
  test::WriteBytes(dir / "other", Cut(bmp, 10));
  // Either way the open picture reads what it opened: POSIX replaces the
  // name, Windows refuses to replace a file that is open.
  std::error_code refused;
  std::filesystem::rename(dir / "other", path, refused);
  ASSERT_TRUE(replaced->DecodeAll(kBackground, &img, &err)) << err.message;
  EXPECT_EQ(test::FirstDifference(img, ref), "");
}

}  // namespace
}  // namespace sz
