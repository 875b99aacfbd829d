// PNG pictures: every colour type and depth, transparency over the
// background, interlacing, the corner, bands, the memory budget, and damaged
// files.
#include <malloc.h>

#include <cstring>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include "pictures/picture_file.h"
#include "tests/pictures/picture_test_util.h"
#include "tests/support/png_chunk.h"

namespace sz {
namespace {

constexpr Colour kBackground = Rgb(255, 255, 255);

struct PngCase {
  const char* name;
  int colour_type;  // PNG_COLOR_TYPE_*
  int depth;
  bool interlaced = false;
  bool transparent_entry = false;  // palette: entry 1 is fully transparent (tRNS)
};

// A 13 x 9 picture of `c`'s kind: sample (x, y) of channel k is made from x,
// y and k, at the file's depth; alpha runs 0, 128, 255 across.
Bytes WritePng(const PngCase& c, Image* want) {
  const int w = 13, h = 9;
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out,
                   [](png_structp p, png_bytep data, png_size_t n) {
                     auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
                     o->insert(o->end(), data, data + n);
                   },
                   nullptr);
  png_set_IHDR(png, info, w, h, c.depth, c.colour_type,
               c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const int entries = c.colour_type == PNG_COLOR_TYPE_PALETTE ? 1 << c.depth : 0;
  std::vector<png_color> palette(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i)
    palette[static_cast<std::size_t>(i)] = {png_byte(i * 40 + 3), png_byte(200 - i * 9), png_byte(i * 17)};
  if (entries) png_set_PLTE(png, info, palette.data(), entries);
  png_byte trns[2] = {255, 0};
  if (c.transparent_entry) png_set_tRNS(png, info, trns, 2, nullptr);
  png_write_info(png, info);

  const bool alpha = c.colour_type & PNG_COLOR_MASK_ALPHA;
  const int channels = c.colour_type == PNG_COLOR_TYPE_PALETTE ? 1
                       : (c.colour_type & PNG_COLOR_MASK_COLOR ? 3 : 1) + (alpha ? 1 : 0);
  const int max = (1 << c.depth) - 1;
  *want = Image::Make(w, h);
  std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(static_cast<std::size_t>(w) * channels * 2 + 8));
  for (int y = 0; y < h; ++y) {
    std::vector<int> samples;
    for (int x = 0; x < w; ++x) {
      int v[4];
      for (int k = 0; k < channels; ++k) v[k] = ((x * 5 + y * 3 + k * 7) * 977) % (max + 1);
      const int a = alpha ? (x % 3 == 0 ? 0 : x % 3 == 1 ? max / 2 + 1 : max) : max;
      if (alpha) v[channels - 1] = a;
      for (int k = 0; k < channels; ++k) samples.push_back(v[k]);
      auto to8 = [&](int s) { return c.depth == 16 ? (s * 255 + 32767) / 65535 : s * 255 / max; };
      Colour colour;
      if (c.colour_type == PNG_COLOR_TYPE_PALETTE) {
        const png_color& e = palette[static_cast<std::size_t>(v[0])];
        colour = c.transparent_entry && v[0] == 1 ? kBackground : Rgb(e.red, e.green, e.blue);
      } else if (c.colour_type & PNG_COLOR_MASK_COLOR) {
        colour = Rgb(to8(v[0]), to8(v[1]), to8(v[2]));
      } else {
        colour = Rgb(to8(v[0]), to8(v[0]), to8(v[0]));
      }
      if (alpha) {
        const int a8 = to8(a);
        auto over = [&](int s, int b) { return (s * a8 + b * (255 - a8) + 127) / 255; };
        colour = Rgb(over(RedOf(colour), 255), over(GreenOf(colour), 255), over(BlueOf(colour), 255));
      }
      want->At(x, y) = colour;
    }
    // Pack the samples at the file's depth, big-endian, high bits first.
    std::vector<png_byte>& row = rows[static_cast<std::size_t>(y)];
    std::fill(row.begin(), row.end(), 0);
    std::size_t bit = 0;
    for (int s : samples) {
      if (c.depth == 16) {
        row[bit / 8] = png_byte(s >> 8);
        row[bit / 8 + 1] = png_byte(s);
      } else if (c.depth == 8) {
        row[bit / 8] = png_byte(s);
      } else {
        row[bit / 8] |= png_byte(s << (8 - c.depth - bit % 8));
      }
      bit += static_cast<std::size_t>(c.depth);
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(PngPicture, EveryKindDecodesOverTheBackground) {
  const PngCase cases[] = {
      {"RGB 8", PNG_COLOR_TYPE_RGB, 8},
      {"RGB 16", PNG_COLOR_TYPE_RGB, 16},
      {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
      {"grey 4", PNG_COLOR_TYPE_GRAY, 4},
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
      {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},
      {"palette 4 with a transparent entry", PNG_COLOR_TYPE_PALETTE, 4, false, true},
      {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
      {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true},
      {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
  };
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.name);
    Image want;
    const Bytes file = WritePng(c, &want);
    Error err;
    auto pic = PictureFile::Open(std::make_unique<MemoryByteSource>(file.data(), file.size()), c.name, &err);
    ASSERT_TRUE(pic) << err.message;
    EXPECT_EQ(pic->kind(), PictureKind::kPng);
    Image all, corner;
    ASSERT_TRUE(pic->DecodeAll(kBackground, &all, &err)) << err.message;
    EXPECT_TRUE(test::SameImage(all, want));
    ASSERT_TRUE(pic->DecodeTopLeft(5, 4, kBackground, &corner, &err)) << err.message;
    EXPECT_TRUE(test::SameImage(corner, test::Corner(want, 5, 4)));
  }
}

// A PNG of w x h whose row y `fill` packs (at the file's depth), written
// row by row: an interlaced one gets each row once a pass, as libpng asks.
Bytes WritePngRows(int w, int h, int colour_type, int depth, bool interlaced,
                   const std::function<void(int y, png_bytep row)>& fill) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out,
                   [](png_structp p, png_bytep data, png_size_t n) {
                     auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
                     o->insert(o->end(), data, data + n);
                   },
                   nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colour_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) {
      std::fill(row.begin(), row.end(), 0);
      fill(y, row.data());
      png_write_row(png, row.data());
    }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// `img` as an 8-bit RGB PNG.
Bytes WriteRgbPng(const Image& img, bool interlaced) {
  return WritePngRows(img.width, img.height, PNG_COLOR_TYPE_RGB, 8, interlaced, [&](int y, png_bytep row) {
    for (int x = 0; x < img.width; ++x, row += 3)
      row[0] = png_byte(RedOf(img.At(x, y))), row[1] = png_byte(GreenOf(img.At(x, y))),
      row[2] = png_byte(BlueOf(img.At(x, y)));
  });
}

// A 1-bit grey picture of `w` x `h` with an irregular pattern (so that
// every part of the file costs about as much as its share of the pixels):
// its rows packed, the file, and its pixels.
bool PatternBit(int x, int y) { return ((x >> 2) ^ (y >> 3) ^ ((x * y) >> 7)) & 1; }
std::vector<png_byte> PatternRows(int w, int h) {
  const std::size_t row_bytes = (static_cast<std::size_t>(w) + 7) / 8;
  std::vector<png_byte> rows(row_bytes * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (PatternBit(x, y)) rows[row_bytes * static_cast<std::size_t>(y) + x / 8] |= png_byte(0x80 >> (x % 8));
  return rows;
}
Bytes WritePatternPng(const std::vector<png_byte>& rows, int w, int h, bool interlaced) {
  const std::size_t row_bytes = rows.size() / static_cast<std::size_t>(h);
  return WritePngRows(w, h, PNG_COLOR_TYPE_GRAY, 1, interlaced, [&](int y, png_bytep row) {
    std::copy_n(&rows[row_bytes * static_cast<std::size_t>(y)], row_bytes, row);
  });
}
Image PatternCorner(int w, int h) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.At(x, y) = PatternBit(x, y) ? Rgb(255, 255, 255) : Rgb(0, 0, 0);
  return img;
}

std::shared_ptr<const PictureFile> OpenPng(const Bytes& file, const char* name) {
  Error err;
  auto pic = PictureFile::Open(std::make_unique<MemoryByteSource>(file.data(), file.size()), name, &err);
  EXPECT_TRUE(pic) << err.message;
  return pic;
}

// Puts bands together again, checking that each row comes exactly once.
class Gatherer final : public RowSink {
 public:
  void Begin(int width, int height) override { whole = Image::Make(width, height, 0); }
  bool TakeBand(int first, Image& band) override {
    for (int y = 0; y < band.height; ++y) {
      EXPECT_TRUE(rows_seen.insert(first + y).second) << "row " << first + y << " twice";
      std::copy_n(band.Row(y), band.width, whole.Row(first + y));
    }
    return true;
  }
  Image whole;
  std::set<int> rows_seen;
};

// An interlaced file is read pass by pass and only as far as the window
// needs: every corner and every band size must still give the picture's
// own pixels, including pictures too small to have all seven passes.
TEST(PngPicture, InterlacedCornersAndBandsAreThePicture) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 5}, {8, 8}, {13, 9}, {33, 17}, {17, 33}};
  for (const Case& c : cases) {
    const Image want = test::IndexedPicture(c.width, c.height, test::DistinctColours(c.width * c.height));
    for (bool interlaced : {true, false}) {
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                   (interlaced ? " interlaced" : ""));
      const Bytes file = WriteRgbPng(want, interlaced);
      auto pic = OpenPng(file, "corner.png");
      ASSERT_TRUE(pic);
      Error err;
      for (int h : {1, 2, 3, 5, 8, 9, c.height - 1, c.height}) {
        for (int w : {1, 2, 5, c.width - 1, c.width}) {
          if (w < 1 || h < 1) continue;
          SCOPED_TRACE("corner " + std::to_string(w) + " x " + std::to_string(h));
          Image corner;
          ASSERT_TRUE(pic->DecodeTopLeft(w, h, kBackground, &corner, &err)) << err.message;
          EXPECT_TRUE(test::SameImage(corner, test::Corner(want, w, h)));
        }
      }
      for (int band_rows : {1, 2, 3, 7, c.height}) {
        SCOPED_TRACE("bands of " + std::to_string(band_rows));
        Gatherer bands;
        ASSERT_TRUE(pic->DecodeBands(band_rows, kBackground, bands, &err)) << err.message;
        EXPECT_EQ(bands.rows_seen.size(), static_cast<std::size_t>(c.height));
        EXPECT_TRUE(test::SameImage(bands.whole, want));
      }
    }
  }
}

// The corner of a large picture costs the corner: a plain file is read
// only down to the corner's rows, an interlaced one up to the corner's
// rows of its last pass (which holds half of the picture's data). The
// interlaced one, 8192 x 8192, is within the budget for a banded decode
// too (it keeps its even rows: 128 MiB), but that is not tried here.
TEST(PngPicture, TheCornerOfALargePictureReadsOnlyWhatItNeeds) {
  constexpr int kSide = 8192, kCornerWidth = 176, kCornerHeight = 220;
  struct Case {
    bool interlaced;
    double most_read;  // of the file
  };
  const std::vector<png_byte> rows = PatternRows(kSide, kSide);
  for (const Case c : {Case{false, 0.05}, Case{true, 0.6}}) {
    SCOPED_TRACE(c.interlaced ? "interlaced" : "plain");
    const Bytes file = WritePatternPng(rows, kSide, kSide, c.interlaced);
    std::uint64_t bytes_read = 0;
    Error err;
    auto pic = PictureFile::Open(std::make_unique<test::CountingSource>(file, &bytes_read), "large.png", &err);
    ASSERT_TRUE(pic) << err.message;
    bytes_read = 0;
    Image corner;
    ASSERT_TRUE(pic->DecodeTopLeft(kCornerWidth, kCornerHeight, kBackground, &corner, &err)) << err.message;
    EXPECT_TRUE(test::SameImage(corner, PatternCorner(kCornerWidth, kCornerHeight)));
    EXPECT_LT(static_cast<double>(bytes_read), c.most_read * static_cast<double>(file.size()))
        << bytes_read << " of " << file.size() << " bytes";
  }
}

// An interlaced file decoded in bands must keep the window's even rows
// until the odd ones, in the last pass, arrive: a window whose even rows
// take more than the budget (192 MiB) is refused before anything is
// allocated for it. 59 bytes: IHDR of 12000 x 12000, 8-bit RGB, Adam7
// (6000 even rows of 48000 bytes: 288 MB), an IDAT of a bare zlib header,
// IEND. The corner is no such window: it fails on the missing data.
TEST(PngPicture, AnInterlacedPictureBeyondTheBudgetIsTooLargeToOpenInBands) {
  const Bytes file = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x2E, 0xE0, 0x00, 0x00, 0x2E, 0xE0, 0x08, 0x02, 0x00, 0x00, 0x01, 0xA9,
      0x20, 0x2B, 0x30, 0x00, 0x00, 0x00, 0x02, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x62, 0xA4,
      0x91, 0x2B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  auto pic = OpenPng(file, "huge.png");
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width(), 12000);
  const std::string too_large = "Couldn't read 'huge.png': picture is too large to open (12000 x 12000 pixels)";
  Gatherer bands;
  Error err;
  EXPECT_FALSE(pic->DecodeBands(64, kBackground, bands, &err));
  EXPECT_EQ(err.code, ErrorCode::kTooLarge);
  EXPECT_EQ(err.message, too_large);
  EXPECT_TRUE(bands.rows_seen.empty());
  err = Error{};
  EXPECT_FALSE(pic->DecodeReducedBands(176, 208, 16, kBackground, bands, &err));
  EXPECT_EQ(err.message, too_large);
  err = Error{};
  Image corner;
  EXPECT_FALSE(pic->DecodeTopLeft(176, 220, kBackground, &corner, &err));
  EXPECT_EQ(err.code, ErrorCode::kBadData) << err.message;
}

#if defined(__SANITIZE_ADDRESS__)
#define SZ_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SZ_UNDER_ASAN 1
#endif
#endif

// A source that fails past `good` bytes with a reason of its own, long
// enough to live on the heap.
class FailingSource final : public ByteSource {
 public:
  FailingSource(const Bytes& data, std::uint64_t good) : data_(data), good_(good) {}
  std::uint64_t size() const override { return data_.size(); }
  bool ReadAt(std::uint64_t offset, void* dst, std::size_t n, std::string* reason) const override {
    if (offset + n > good_) {
      *reason = "input/output error on the device that holds the picture";
      return false;
    }
    std::memcpy(dst, data_.data() + offset, n);
    return true;
  }

 private:
  const Bytes& data_;
  std::uint64_t good_;
};

// libpng's error path jumps out of the read callback: the source's reason
// reaches the message whole, and nothing is left behind however often it
// happens (the sanitizer build's leak check sees the same).
TEST(PngPicture, AFailingSourceGivesItsReasonAndLeavesNothingBehind) {
  Image want;
  const Bytes file = WritePng({"RGB 8", PNG_COLOR_TYPE_RGB, 8}, &want);
  Error err;
  auto pic = PictureFile::Open(std::make_unique<FailingSource>(file, file.size() / 2), "io.png", &err);
  ASSERT_TRUE(pic) << err.message;
  Image all;
  ASSERT_FALSE(pic->DecodeAll(kBackground, &all, &err));
  EXPECT_EQ(err.message, "Couldn't read 'io.png': input/output error on the device that holds the picture");
#if defined(__GLIBC__) && !defined(SZ_UNDER_ASAN)
  constexpr int kRuns = 200;
  const std::size_t before = mallinfo2().uordblks;
  for (int i = 0; i < kRuns; ++i) pic->DecodeAll(kBackground, &all, &err);
  const std::size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + kRuns * 16) << after - before << " bytes more in use after " << kRuns << " failures";
#endif
}

// Text and profile chunks mean nothing to a picture shown on a phone, and
// each may inflate to 8 MB inside libpng, which would keep them all until
// the decode ends: they are skipped. A source that looks at the heap in use
// each time the decoder reads sees what is kept. 24 zTXt chunks of 8 KB
// hold 190 MB of text here; the picture itself, with gAMA, sBIT, bKGD,
// tEXt, iCCP and the text between its header and its pixels, still decodes
// to its own pixels.
#if defined(__GLIBC__) && !defined(SZ_UNDER_ASAN)
class HeapWatchingSource final : public ByteSource {
 public:
  explicit HeapWatchingSource(const Bytes& data) : inner_(data.data(), data.size()) {}
  std::uint64_t size() const override { return inner_.size(); }
  bool ReadAt(std::uint64_t offset, void* dst, std::size_t n, std::string* reason) const override {
    const struct mallinfo2 m = mallinfo2();
    most_in_use = std::max(most_in_use, m.uordblks + m.hblkhd);
    return inner_.ReadAt(offset, dst, n, reason);
  }
  mutable std::size_t most_in_use = 0;

 private:
  MemoryByteSource inner_;
};
#endif

TEST(PngPicture, TextAndProfileChunksAreSkipped) {
  Image want;
  const Bytes plain = WritePng({"RGB 8", PNG_COLOR_TYPE_RGB, 8}, &want);
  // Deflated text of 7.9 MB, under libpng's 8 MB limit for one chunk.
  const std::string text(7'900'000, 'A');
  Bytes deflated(compressBound(static_cast<uLong>(text.size())));
  uLongf deflated_size = static_cast<uLongf>(deflated.size());
  ASSERT_EQ(compress2(deflated.data(), &deflated_size, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(text.size()), 9),
            Z_OK);
  deflated.resize(deflated_size);
  auto keyword_and = [](const char* keyword, Bytes tail) {
    Bytes data(keyword, keyword + std::strlen(keyword) + 1);  // with its terminating zero
    data.insert(data.end(), tail.begin(), tail.end());
    return data;
  };
  Bytes extra = test::PngChunk("gAMA", {0, 0, 0xB1, 0x8F});
  for (const Bytes& c : {test::PngChunk("sBIT", {5, 6, 5}), test::PngChunk("bKGD", {0, 0, 0, 0, 0, 0}),
                         test::PngChunk("tEXt", keyword_and("Comment", {'h', 'i'})),
                         test::PngChunk("iCCP", keyword_and("icc", [&] {
                                 Bytes d = {0};  // compression method, then the profile
                                 d.insert(d.end(), deflated.begin(), deflated.end());
                                 return d;
                               }()))})
    extra.insert(extra.end(), c.begin(), c.end());
  for (int i = 0; i < 24; ++i) {
    Bytes d = {0};  // compression method
    d.insert(d.end(), deflated.begin(), deflated.end());
    const Bytes c = test::PngChunk("zTXt", keyword_and("Comment", d));
    extra.insert(extra.end(), c.begin(), c.end());
  }
  Bytes file = plain;
  constexpr std::size_t kAfterHeader = 8 + 25;  // the signature and IHDR
  file.insert(file.begin() + kAfterHeader, extra.begin(), extra.end());

#if defined(__GLIBC__) && !defined(SZ_UNDER_ASAN)
  auto source = std::make_unique<HeapWatchingSource>(file);
  HeapWatchingSource* watcher = source.get();
  const std::size_t at_start = mallinfo2().uordblks + mallinfo2().hblkhd;
#else
  auto source = std::make_unique<MemoryByteSource>(file.data(), file.size());
#endif
  Error err;
  auto pic = PictureFile::Open(std::move(source), "text.png", &err);
  ASSERT_TRUE(pic) << err.message;
  Image all;
  ASSERT_TRUE(pic->DecodeAll(kBackground, &all, &err)) << err.message;
  EXPECT_TRUE(test::SameImage(all, want));
#if defined(__GLIBC__) && !defined(SZ_UNDER_ASAN)
  EXPECT_LT(watcher->most_in_use, at_start + 16 * 1024 * 1024)
      << (watcher->most_in_use - at_start) / 1024 << " KB more in use at most while reading";
#endif
}

TEST(PngPicture, DamagedFilesAreRefusedWithAReason) {
  Image want;
  const Bytes good = WritePng({"RGB 8", PNG_COLOR_TYPE_RGB, 8}, &want);
  Bytes bad_crc = good;
  bad_crc[29] ^= 0xFF;  // the header chunk's CRC
  for (std::size_t cut : {std::size_t{8}, std::size_t{20}, good.size() / 2, good.size() - 13}) {
    const Bytes file(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    Error err;
    auto pic = PictureFile::Open(std::make_unique<MemoryByteSource>(file.data(), file.size()), "cut.png", &err);
    Image all;
    const bool ok = pic && pic->DecodeAll(kBackground, &all, &err);
    EXPECT_FALSE(ok) << cut;
    EXPECT_EQ(err.message.rfind("Couldn't read 'cut.png': ", 0), 0u) << err.message;
  }
  Error err;
  EXPECT_FALSE(PictureFile::Open(std::make_unique<MemoryByteSource>(bad_crc.data(), bad_crc.size()), "crc.png", &err));
  EXPECT_NE(err.message.find("crc.png"), std::string::npos) << err.message;
}

}  // namespace
}  // namespace sz
