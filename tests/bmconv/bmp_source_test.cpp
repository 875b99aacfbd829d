// Source BMPs: the kinds the SDK tool misreads or crashes on are read
// correctly here, and the ones it refuses are refused the same way.
#include "tools/bmconv/bmp_source.h"

#include <gtest/gtest.h>

#include <map>

#include "bmconv_test_util.h"
#include "pictures/bmp_write.h"
#include "os/le.h"
#include "tools/bmconv/mbm.h"

namespace sz {
namespace {

// Builds one small picture as BMP bytes in a chosen layout and holds the reader to exact pixels.
// MakeBmp is the writer behind all three tests, and Primaries supplies colours that survive each
// layout unchanged. The first test calls the reader directly, the second goes through the
// converter and compares .mbm bytes with those from the plain file, and the third damages or cuts
// a good file and expects a particular status.
enum class Kind { kV3, kV5, kCore, kTopDown, k32, k16Bitfields, kPalette8, kRle8, kGapBeforePixels };

// A BMP of `img` in one of several layouts. Colours must fit the layout
// exactly (channels 0 or 255 fit all of them).
Bytes MakeBmp(const Image& img, Kind kind) {
  const bool indexed = kind == Kind::kPalette8 || kind == Kind::kRle8;
  const int bpp = kind == Kind::k32 ? 32 : kind == Kind::k16Bitfields ? 16 : indexed ? 8 : 24;
  const std::uint32_t header = kind == Kind::kV5 ? 124 : kind == Kind::kCore ? 12 : 40;
  std::vector<Colour> palette;
  std::map<Colour, int> index;
  // Indices follow first appearance; a repeated colour fails to emplace and adds no palette entry,
  // so map and palette stay in step. Pixels store the index in one byte, so an indexed picture may
  // hold at most 256 colours.
  if (indexed)
    for (Colour c : img.pixels)
      if (index.emplace(c, static_cast<int>(palette.size())).second) palette.push_back(c);

  Bytes pixels;
  // Rows round up to whole 32-bit words: 13 pixels at 24 bpp are 312 bits, giving 40 bytes, 39 of
  // pixels and 1 of padding.
  const std::size_t row_bytes = (static_cast<std::size_t>(img.width) * bpp + 31) / 32 * 4;
  for (int i = 0; i < img.height; ++i) {
    // BMP rows normally run bottom to top; the top-down kind keeps picture order and signals it
    // with a negative height below.
    const int y = kind == Kind::kTopDown ? i : img.height - 1 - i;
    if (kind == Kind::kRle8) {
      // Each pixel is a run of length one, so the stream is valid RLE8 though it saves nothing.
      // Encoded rows take no padding, hence the early continue.
      for (int x = 0; x < img.width; ++x) pixels.insert(pixels.end(), {1, static_cast<std::uint8_t>(index[img.At(x, y)])});
      pixels.insert(pixels.end(), {0, 0});  // end of line
      continue;
    }
    const std::size_t start = pixels.size();
    for (int x = 0; x < img.width; ++x) {
      const Colour c = img.At(x, y);
      if (bpp == 8) {
        pixels.push_back(static_cast<std::uint8_t>(index[c]));
      } else if (bpp == 16) {
        // Red goes in bits 15 to 11, green in 10 to 5, blue in 4 to 0, matching the masks written
        // below. A channel of 255 becomes 31 or 63, the full field, so it can expand back to 255.
        const int v = (RedOf(c) >> 3) << 11 | (GreenOf(c) >> 2) << 5 | BlueOf(c) >> 3;
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
      } else {
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(BlueOf(c)), static_cast<std::uint8_t>(GreenOf(c)),
                                     static_cast<std::uint8_t>(RedOf(c))});
        if (bpp == 32) pixels.push_back(0);
      }
    }
    pixels.resize(start + row_bytes, 0);
  }
  if (kind == Kind::kRle8) pixels.insert(pixels.end(), {0, 1});  // end of bitmap

  const std::size_t masks = kind == Kind::k16Bitfields ? 12 : 0;
  const std::size_t gap = kind == Kind::kGapBeforePixels ? 10 : 0;
  // The 14-byte file header comes first. An 8-colour palette file has its pixels at 14 + 40 + 32 =
  // 86, the gap kind at 14 + 40 + 10 = 64.
  const std::size_t offset = 14 + header + masks + palette.size() * 4 + gap;
  Bytes out;
  LeWriter w(&out);
  w.U8('B');
  w.U8('M');
  w.U32(static_cast<std::uint32_t>(offset + pixels.size()));
  w.U32(0);
  w.U32(static_cast<std::uint32_t>(offset));
  w.U32(header);
  if (kind == Kind::kCore) {
    w.U16(static_cast<std::uint16_t>(img.width));
    w.U16(static_cast<std::uint16_t>(img.height));
    w.U16(1);
    w.U16(24);
  } else {
    w.U32(static_cast<std::uint32_t>(img.width));
    w.U32(static_cast<std::uint32_t>(kind == Kind::kTopDown ? -img.height : img.height));
    w.U16(1);
    w.U16(static_cast<std::uint16_t>(bpp));
    w.U32(kind == Kind::kRle8 ? 1 : kind == Kind::k16Bitfields ? 3 : 0);
    w.U32(static_cast<std::uint32_t>(pixels.size()));
    // The two resolutions differ, so a reader that swaps the axes is caught.
    w.U32(3780);
    w.U32(2835);
    w.U32(static_cast<std::uint32_t>(palette.size()));
    w.U32(0);
    while (out.size() < 14 + header) w.U8(0);  // the rest of a V5 header
    if (masks) {
      w.U32(0xF800);
      w.U32(0x07E0);
      w.U32(0x001F);
    }
    // Little-endian output turns this into blue, green, red, zero, the order of a palette entry.
    for (Colour c : palette) w.U32(static_cast<std::uint32_t>(BlueOf(c) | GreenOf(c) << 8 | RedOf(c) << 16));
  }
  // Filler that is neither 0 nor 255, so reading pixels too early cannot match the picture.
  for (std::size_t i = 0; i < gap; ++i) w.U8(0xEE);
  w.Bytes(pixels.data(), pixels.size());
  return out;
}

Image Primaries(int width, int height) {
  Image img = Image::Make(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Bars three pixels wide move one colour on per row, so flipped or shifted rows show up.
      // Bits 0, 1 and 2 of k switch red, green and blue: x = 3, y = 2 gives k = 3, yellow.
      const int k = (x / 3 + y) % 8;
      img.At(x, y) = Rgb(k & 1 ? 255 : 0, k & 2 ? 255 : 0, k & 4 ? 255 : 0);
    }
  return img;
}

TEST(BmpSource, ReadsWhatTheSdkToolMisreads) {
  // At width 13 the 8-, 16- and 24-bit rows all need padding, so a wrong stride shows.
  const Image img = Primaries(13, 5);
  const struct {
    Kind kind;
    const char* what;
  } cases[] = {
      {Kind::kV3, "plain 24-bit"},
      {Kind::kV5, "V5 header (the SDK tool assumes pixels at 54)"},
      {Kind::kCore, "OS/2 core header"},
      {Kind::kTopDown, "top-down rows (the SDK tool crashes)"},
      {Kind::k32, "32-bit (the SDK tool shifts by a pixel)"},
      {Kind::k16Bitfields, "16-bit 565 bit fields (the SDK tool's masks are wrong)"},
      {Kind::kPalette8, "8-bit palette"},
      {Kind::kRle8, "RLE8 (the SDK tool refuses it)"},
      {Kind::kGapBeforePixels, "pixels after a gap (the SDK tool ignores the offset)"},
  };
  for (const auto& c : cases) {
    SourceBmp bmp;
    std::string why;
    ASSERT_EQ(ReadSourceBmp(MakeBmp(img, c.kind), &bmp, &why), SourceBmpStatus::kOk) << c.what << ": " << why;
    EXPECT_TRUE(SamePixels(bmp.image, img)) << c.what;
    // The core header has no resolution fields to compare.
    if (c.kind != Kind::kCore) {
      EXPECT_EQ(bmp.x_pixels_per_metre, 3780) << c.what;
      EXPECT_EQ(bmp.y_pixels_per_metre, 2835) << c.what;
    }
  }
}

// Through the command line, every layout gives the same .mbm as the plain
// 24-bit file.
TEST(BmpSource, EveryLayoutConvertsToTheSameMbm) {
  test::ScratchDir dir;
  const Image img = Primaries(176, 12);
  test::Store(dir / "plain.bmp", MakeBmp(img, Kind::kV3));
  ASSERT_EQ(test::Bmconv(dir.path(), {"/q", "plain.mbm", "/c24plain.bmp", "/c4plain.bmp"}).code, 0);
  for (Kind kind : {Kind::kV5, Kind::kTopDown, Kind::k32, Kind::k16Bitfields, Kind::kRle8}) {
    test::Store(dir / "k.bmp", MakeBmp(img, kind));
    const auto r = test::Bmconv(dir.path(), {"/q", "k.mbm", "/c24k.bmp", "/c4k.bmp"});
    // Must stop here on failure: k.mbm is reused, and a file left from the previous layout could
    // otherwise be compared.
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(test::Load(dir / "k.mbm"), test::Load(dir / "plain.mbm")) << static_cast<int>(kind);
  }
}

TEST(BmpSource, RefusesWhatItCannotReadCorrectly) {
  // Four colours occur in this picture, so pixels start at 14 + 40 + 16 = 70 and the file is 86
  // bytes long. The offsets and sizes in the cases below rely on that.
  const Bytes good = MakeBmp(Primaries(8, 2), Kind::kPalette8);
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    SourceBmpStatus status;
    const char* reason;
  };
  const Case cases[] = {
      {"bad signature", 0, 0x00004142, SourceBmpStatus::kBadSource, "'BM'"},
      {"size field past the end", 2, 5000, SourceBmpStatus::kBadSource, "truncated"},
      {"size field cuts the pixels", 2, 60, SourceBmpStatus::kBadSource, "file size as 60"},
      {"more than 256 colours", 46, 300, SourceBmpStatus::kBadSource, ""},
      {"JPEG compression", 30, 4, SourceBmpStatus::kUnknownCompression, "compression 4"},
      {"PNG compression", 30, 5, SourceBmpStatus::kUnknownCompression, "compression 5"},
      {"2 bits per pixel", 28, 2, SourceBmpStatus::kBadSource, "depth 2"},
      {"too wide", 18, 20000, SourceBmpStatus::kBadSource, ""},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    // Depth is a 16-bit field with compression right behind it at 30, so a 32-bit patch would
    // spill into the next field.
    if (c.offset == 28) bad[28] = static_cast<std::uint8_t>(c.value);
    else LeWriter(&bad).PatchU32(c.offset, c.value);
    SourceBmp bmp;
    std::string why;
    EXPECT_EQ(ReadSourceBmp(bad, &bmp, &why), c.status) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
  // Every truncation of a good file fails cleanly.
  for (std::size_t n = 0; n < good.size(); ++n) {
    SourceBmp bmp;
    std::string why;
    EXPECT_EQ(ReadSourceBmp(Bytes(good.begin(), good.begin() + n), &bmp, &why), SourceBmpStatus::kBadSource)
        << n;
  }
}

}  // namespace
}  // namespace sz
