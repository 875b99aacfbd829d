// Whole files: the reference MBMs made by the SDK's own bmconv, read with our
// reader and written again with our writer, and damaged copies of them.
#include "tools/bmconv/mbm.h"

#include <gtest/gtest.h>

#include "bmconv_test_util.h"
#include "pictures/bmp_read.h"
#include "os/le.h"

namespace sz {
namespace {

using test::Load;
using test::MbmData;

std::vector<MbmBitmap> ReadOrDie(const std::string& name) {
  std::vector<MbmBitmap> bitmaps;
  std::string why;
  EXPECT_TRUE(ReadMbm(Load(MbmData(name)), &bitmaps, &why)) << name << ": " << why;
  return bitmaps;
}

Image DecodeReferenceBmp(const std::string& name) {
  const Bytes b = Load(MbmData(name));
  Image img;
  std::string why;
  EXPECT_TRUE(DecodeBmp(b.data(), b.size(), 1 << 16, 1 << 16, &img, &why)) << why;
  return img;
}

TEST(MbmFile, ReadsTheReferenceHeaders) {
  struct Expect {
    std::uint32_t size;
    int width, height, bpp;
    bool colour;
    std::uint32_t compression;
  };
  struct Case {
    const char* file;
    std::vector<Expect> bitmaps;
  };
  const Case cases[] = {
      {"EidPic.mbm", {{744, 176, 12, 24, true, 4}, {2888, 174, 132, 24, true, 4}}},
      {"w.mbm", {{2888, 174, 132, 24, true, 4}, {149, 176, 12, 2, false, 1}}},
      {"EidPic_n.mbm", {{6376, 176, 12, 24, true, 0}, {69736, 174, 132, 24, true, 0}}},
      {"w_n.mbm", {{69736, 174, 132, 24, true, 0}, {568, 176, 12, 2, false, 0}}},
  };
  for (const Case& c : cases) {
    const auto bitmaps = ReadOrDie(c.file);
    ASSERT_EQ(bitmaps.size(), c.bitmaps.size()) << c.file;
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
      const MbmBitmap& bm = bitmaps[i];
      const Expect& e = c.bitmaps[i];
      SCOPED_TRACE(testing::Message() << c.file << " bitmap " << i);
      EXPECT_EQ(bm.bitmap_size, e.size);
      EXPECT_EQ(bm.header_size, 40u);
      EXPECT_EQ(bm.width, e.width);
      EXPECT_EQ(bm.height, e.height);
      EXPECT_EQ(bm.twips_width, 0);
      EXPECT_EQ(bm.twips_height, 0);
      EXPECT_EQ(bm.mode, (MbmMode{e.bpp, e.colour}));
      EXPECT_EQ(bm.compression, e.compression);
    }
  }
}

// The reference pictures decode to their sources, but for the two greys the
// converter remaps and, at 2 bpp, the four grey levels.
TEST(MbmFile, ReferencePixelsDecodeToTheirSources) {
  const Image a = DecodeReferenceBmp("a.bmp");
  const Image b = DecodeReferenceBmp("b.bmp");
  const auto eid = ReadOrDie("EidPic.mbm");
  const auto w = ReadOrDie("w.mbm");
  ASSERT_EQ(eid.size(), 2u);
  ASSERT_EQ(w.size(), 2u);
  const std::pair<const Image*, const Image*> pairs[] = {
      {&eid[0].image, &a}, {&eid[1].image, &b}, {&w[0].image, &b}};
  for (const auto& [decoded, source] : pairs) {
    ASSERT_EQ(decoded->width, source->width);
    ASSERT_EQ(decoded->height, source->height);
    for (int y = 0; y < source->height; ++y)
      for (int x = 0; x < source->width; ++x)
        ASSERT_EQ(decoded->At(x, y), RemapWindowsGrey(source->At(x, y))) << x << "," << y;
  }
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const int level = GreyLevel(RemapWindowsGrey(a.At(x, y)), 2) * 85;
      ASSERT_EQ(w[1].image.At(x, y), Rgb(level, level, level)) << x << "," << y;
    }
}

// Written again from what our reader found, compressed or not, the files
// come out byte for byte as the SDK tool wrote them.
TEST(MbmFile, RewritingTheReferenceGivesTheSameBytes) {
  struct Case {
    const char* from;
    bool compress;
    const char* expected;
  };
  const Case cases[] = {
      {"EidPic_n.mbm", true, "EidPic.mbm"}, {"EidPic.mbm", false, "EidPic_n.mbm"},
      {"w_n.mbm", true, "w.mbm"},           {"w.mbm", false, "w_n.mbm"},
      {"EidPic.mbm", true, "EidPic.mbm"},
  };
  for (const Case& c : cases) {
    Bytes out;
    std::string why;
    ASSERT_TRUE(EncodeMbm(ReadOrDie(c.from), c.compress, &out, &why)) << why;
    EXPECT_EQ(out, Load(MbmData(c.expected))) << c.from << " -> " << c.expected;
  }
}

TEST(MbmFile, EveryTruncationFailsCleanly) {
  for (const char* name : {"EidPic.mbm", "w.mbm"}) {
    const Bytes full = Load(MbmData(name));
    for (std::size_t n = 0; n < full.size(); ++n) {
      const Bytes cut(full.begin(), full.begin() + n);
      std::vector<MbmBitmap> bitmaps;
      std::string why;
      ASSERT_FALSE(ReadMbm(cut, &bitmaps, &why)) << name << " cut to " << n;
      ASSERT_FALSE(why.empty());
    }
  }
}

// One damaged field at a time, each refused with a reason that names it.
TEST(MbmFile, DamagedFieldsAreRefused) {
  struct Case {
    std::size_t offset;
    std::uint32_t value;
    const char* reason;
  };
  // w.mbm: bitmap 1 at 20 (24 bpp, RLE), bitmap 2 at 2908 (2 bpp), trailer at 3057.
  const Case cases[] = {
      {0, 0x10000041, "ROM image"},
      {0, 0x12345678, "not a multi-bitmap file"},
      {4, 0x10000043, "not a multi-bitmap file"},
      {12, 0x47396438, "checksum"},
      {16, 5000, "trailer offset"},
      {16, 8, "trailer offset"},
      {3057, 0x40000000, "more than it holds"},
      {3061, 3060, "out of the file"},
      {20, 39, "does not fit"},
      {20, 4000, "does not fit"},
      {24, 44, "header size"},
      {28, 0, "dimensions"},
      {32, 0xFFFFFFFF, "dimensions"},
      {44, 7, "depth"},
      {48, 2, "colour flag"},
      {52, 16, "palette"},
      {56, 1, "compression 1 at 24"},
      {56, 9, "compression 9"},
      {2908 + 36, 0, "truncated"},
      {2908 + 12, 11, "overruns"},
      {2908 + 8, 177, "ends early"},
  };
  const Bytes good = Load(MbmData("w.mbm"));
  for (const Case& c : cases) {
    Bytes bad = good;
    LeWriter(&bad).PatchU32(c.offset, c.value);
    std::vector<MbmBitmap> bitmaps;
    std::string why;
    EXPECT_FALSE(ReadMbm(bad, &bitmaps, &why)) << "offset " << c.offset;
    EXPECT_NE(why.find(c.reason), std::string::npos)
        << "offset " << c.offset << ": got '" << why << "', want '" << c.reason << "'";
  }
}

// A tiny file may not make the reader allocate a huge buffer.
TEST(MbmFile, ClaimedSizesAreCheckedBeforeAllocating) {
  Bytes file = Load(MbmData("w.mbm"));
  LeWriter w(&file);
  w.PatchU32(28, 60000);  // 60000 x 60000 at 24 bpp, from 2848 bytes of data
  w.PatchU32(32, 60000);
  std::vector<MbmBitmap> bitmaps;
  std::string why;
  EXPECT_FALSE(ReadMbm(file, &bitmaps, &why));
  EXPECT_NE(why.find("too large"), std::string::npos) << why;
  w.PatchU32(32, 1000);  // 180 MB: allowed, but out of reach of 2848 bytes of tokens
  EXPECT_FALSE(ReadMbm(file, &bitmaps, &why));
  EXPECT_NE(why.find("too short"), std::string::npos) << why;
}

TEST(MbmFile, WriterRefusesBuffersThatDoNotMatch) {
  MbmBitmap bm = MakeMbmBitmap(Image::Make(5, 2), MbmMode{24, true}, 0, 0);
  bm.data.pop_back();
  Bytes out;
  std::string why;
  EXPECT_FALSE(EncodeMbm({bm}, true, &out, &why));
  EXPECT_NE(why.find("bitmap 1"), std::string::npos) << why;
  // No bitmaps at all is a valid, empty file: header and a zero count.
  ASSERT_TRUE(EncodeMbm({}, true, &out, &why));
  EXPECT_EQ(out, (Bytes{0x37, 0, 0, 0x10, 0x42, 0, 0, 0x10, 0, 0, 0, 0, 0x39, 0x64, 0x39, 0x47,
                        20, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace sz
