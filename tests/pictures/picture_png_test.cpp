// PNG pictures: every colour type and depth, transparency over the
// background, interlacing, the corner, and damaged files.
#include <malloc.h>

#include <cstring>

#include <gtest/gtest.h>

#include <png.h>

#include "pictures/picture_file.h"
#include "tests/pictures/picture_test_util.h"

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
