// Pixel packing, colour mapping and the run-length codecs, against bytes
// worked out by hand from the format's rules.
#include "tools/bmconv/mbm_codec.h"

#include <gtest/gtest.h>

#include "tools/common/epoc_checksum.h"

#include "bmconv_test_util.h"
#include "tools/bmconv/mbm.h"

namespace sz {
namespace {

// One stored row per depth: the pixels, then the exact bytes (padding is all
// ones, the two Windows greys are remapped first).
TEST(MbmCodec, PacksOneRowPerDepth) {
  const Colour grey100 = Rgb(100, 100, 100), grey150 = Rgb(150, 150, 150);
  struct Case {
    MbmMode mode;
    std::vector<Colour> row;
    Bytes expected;
  };
  const Case cases[] = {
      // 1 bpp, leftmost pixel in bit 0: 1,0,1,1,0 then ones.
      {{1, false}, {kWhite, kBlack, kWhite, kWhite, kBlack}, {0xED, 0xFF, 0xFF, 0xFF}},
      // 2 bpp: levels 1,2,2,2 give 0xA9 (leftmost pixel in bits 1..0).
      {{2, false}, {grey100, grey150, grey150, grey150}, {0xA9, 0xFF, 0xFF, 0xFF}},
      // 4 bpp grey: even pixels in the low nibble; 0x808080 becomes 0x7F7F7F.
      {{4, false}, {Rgb(16, 16, 16), Rgb(240, 240, 240), Rgb(128, 128, 128)}, {0xF1, 0xF7, 0xFF, 0xFF}},
      // 4 bpp colour: red 5, white 15, blue 9.
      {{4, true}, {Rgb(255, 0, 0), kWhite, Rgb(0, 0, 255)}, {0xF5, 0xF9, 0xFF, 0xFF}},
      // 8 bpp grey: (2R + 5G + B) / 8; 0xC0C0C0 becomes 0xBBBBBB.
      {{8, false}, {Rgb(255, 0, 0), Rgb(192, 192, 192), Rgb(10, 20, 30)}, {0x3F, 0xBB, 0x12, 0xFF}},
      // 8 bpp colour: cube entry 0x336699 is 161; 0x808080 maps as 0x7F7F7F
      // to the extra grey 0x777777 (112), not to 0x888888.
      {{8, true}, {Rgb(0x33, 0x66, 0x99), kBlack, kWhite, Rgb(128, 128, 128)}, {0xA1, 0x00, 0xFF, 0x70}},
      {{12, true}, {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0x12, 0x34, 0x56)},
       {0x00, 0x0F, 0x0F, 0x00, 0x35, 0x01, 0xFF, 0xFF}},
      {{16, true}, {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0x12, 0x34, 0x56)},
       {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0x11, 0xFF, 0xFF}},
      // 24 bpp: blue, green, red; rows padded to 12 bytes.
      {{24, true}, {Rgb(1, 2, 3), Rgb(128, 128, 128)},
       {0x03, 0x02, 0x01, 0x7F, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    Image img = Image::Make(static_cast<int>(c.row.size()), 1);
    for (std::size_t x = 0; x < c.row.size(); ++x) img.At(static_cast<int>(x), 0) = c.row[x];
    EXPECT_EQ(PackMbmPixels(img, c.mode), c.expected)
        << c.mode.bits_per_pixel << " bpp, colour " << c.mode.colour;
  }
}

TEST(MbmCodec, StridesAndPalettes) {
  EXPECT_EQ(MbmStride(24, 176), 528u);
  EXPECT_EQ(MbmStride(24, 174), 528u);  // 522 bytes of pixels, 6 of padding
  EXPECT_EQ(MbmStride(2, 176), 44u);
  EXPECT_EQ(MbmStride(1, 33), 8u);
  EXPECT_EQ(MbmStride(12, 3), 8u);
  EXPECT_EQ(MbmStride(7, 10), 0u);

  const auto& p = MbmPalette256();
  EXPECT_EQ(p[0], kBlack);
  EXPECT_EQ(p[255], kWhite);
  EXPECT_EQ(p[107], Rgb(0xFF, 0xFF, 0x66));
  EXPECT_EQ(p[108], Rgb(0x11, 0x11, 0x11));
  EXPECT_EQ(p[147], Rgb(0xEE, 0xEE, 0xEE));
  EXPECT_EQ(p[148], Rgb(0x00, 0x00, 0x99));
  // The cell of (0x87, 0x0F, 0xE1) stands for (0x88, 0x00, 0xEE); the
  // nearest entry is the cube's 0x9900FF.
  EXPECT_EQ(Colour256Map::Default().Index(Rgb(0x87, 0x0F, 0xE1)), 223);
  EXPECT_EQ(p[223], Rgb(0x99, 0x00, 0xFF));

  // 16 colours: nearest entry to the cell's colour, lowest index on ties.
  EXPECT_EQ(Colour16Index(Rgb(255, 0, 0)), 5);
  EXPECT_EQ(Colour16Index(Rgb(250, 250, 10)), 6);
  EXPECT_EQ(Colour16Index(Rgb(100, 100, 100)), 1);
  EXPECT_EQ(Colour16Index(Rgb(0, 0, 0x80)), 12);

  // The grey levels of the format's examples.
  EXPECT_EQ(GreyLevel(Rgb(255, 0, 0), 2), 0);
  EXPECT_EQ(GreyLevel(Rgb(0, 255, 0), 2), 2);
  EXPECT_EQ(GreyLevel(Rgb(0, 0, 255), 2), 0);
  EXPECT_EQ(GreyLevel(Rgb(255, 255, 0), 2), 3);
  EXPECT_EQ(GreyLevel(kWhite, 8), 255);

  EXPECT_EQ(UidChecksum(kMbmFileStoreUid, kMbmMultiBitmapUid, 0), 0x47396439u);
  EXPECT_EQ(TwipsFromResolution(176, 2834), 352);
  EXPECT_EQ(TwipsFromResolution(12, 2835), 23);
  EXPECT_EQ(TwipsFromResolution(132, 3780), 197);
  EXPECT_EQ(TwipsFromResolution(176, 0), 0);
}

// Token streams worked out by hand from the compressors' rules.
TEST(MbmCodec, CompressorGoldens) {
  // Byte RLE, 16 bytes: margin 4, so the last four bytes form a literal
  // even though they are equal; runs need three equal bytes.
  Bytes out;
  ASSERT_TRUE(CompressByteRle({5, 5, 5, 5, 5, 1, 2, 7, 7, 7, 7, 7, 9, 9, 9, 9}, &out));
  EXPECT_EQ(out, (Bytes{0x04, 5, 0xFE, 1, 2, 0x04, 7, 0xFC, 9, 9, 9, 9}));
  // Nothing repeats: the stream passes 75 % and the compressor gives up.
  Bytes distinct(16);
  for (int i = 0; i < 16; ++i) distinct[i] = static_cast<std::uint8_t>(i);
  EXPECT_FALSE(CompressByteRle(distinct, &out));

  // Units A B B C C C: 24-bit RLE's literal search starts one unit late and
  // swallows the pair B B; the 16-bit one codes it as a run.
  const Bytes units24 = {1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  ASSERT_TRUE(CompressTwentyFourBitRle(units24, &out));
  EXPECT_EQ(out, (Bytes{0xFD, 1, 1, 1, 2, 2, 2, 2, 2, 2, 0x02, 3, 3, 3}));
  // 16-bit units A B B C x10 D E: the last unit gets a literal of its own.
  Bytes units16 = {1, 1, 2, 2, 2, 2};
  for (int i = 0; i < 10; ++i) units16.insert(units16.end(), {3, 3});
  units16.insert(units16.end(), {4, 4, 5, 5});
  ASSERT_TRUE(CompressSixteenBitRle(units16, &out));
  EXPECT_EQ(out, (Bytes{0xFF, 1, 1, 0x01, 2, 2, 0x09, 3, 3, 0xFF, 4, 4, 0xFF, 5, 5}));

  // 12-bit: sixteen pixels per word at most; padding 0xFFFF is a run too.
  Bytes words;
  for (int i = 0; i < 17; ++i) words.insert(words.end(), {0x00, 0x0F});
  words.insert(words.end(), {0xFF, 0xFF});
  ASSERT_TRUE(CompressTwelveBitRle(words, &out));
  EXPECT_EQ(out, (Bytes{0x00, 0xFF, 0x00, 0x0F, 0xFF, 0x0F}));
}

TEST(MbmCodec, LongRunsAndLiteralsSplitAt128) {
  Bytes in(300 * 3, 0x42);  // 300 equal 24-bit units
  Bytes out;
  ASSERT_TRUE(CompressTwentyFourBitRle(in, &out));
  EXPECT_EQ(out, (Bytes{0x7F, 0x42, 0x42, 0x42, 0x7F, 0x42, 0x42, 0x42, 0x2B, 0x42, 0x42, 0x42}));
  Bytes back;
  std::string why;
  ASSERT_TRUE(DecompressMbmPixels(out.data(), out.size(), kMbmTwentyFourBitRle, in.size(), &back, &why));
  EXPECT_EQ(back, in);
}

TEST(MbmCodec, DecompressRefusesBadStreams) {
  struct Case {
    const char* what;
    std::uint32_t compression;
    Bytes data;
    std::size_t expected;
  };
  const Case cases[] = {
      {"run past the end", kMbmByteRle, {0x05, 0x11}, 4},
      {"literal past the end", kMbmByteRle, {0xFA, 1, 2, 3, 4, 5, 6}, 4},
      {"stream ends early", kMbmByteRle, {0x01, 0x11}, 4},
      {"literal data missing", kMbmSixteenBitRle, {0xFE, 1, 2, 3}, 4},
      {"run unit missing", kMbmTwentyFourBitRle, {0x00, 1, 2}, 3},
      {"twelve-bit overrun", kMbmTwelveBitRle, {0x00, 0x10}, 2},
      {"twelve-bit odd byte", kMbmTwelveBitRle, {0x00}, 2},
      {"unknown method", 5, {0x00, 0x00}, 1},
  };
  for (const Case& c : cases) {
    Bytes out;
    std::string why;
    EXPECT_FALSE(DecompressMbmPixels(c.data.data(), c.data.size(), c.compression, c.expected, &out, &why))
        << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

// The colour a stored pixel decodes to, worked out from the format's rules
// without the packer.
Colour ExpectedColour(Colour c, MbmMode m) {
  if (c == Rgb(128, 128, 128)) c = Rgb(127, 127, 127);
  if (c == Rgb(192, 192, 192)) c = Rgb(187, 187, 187);
  const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  if (!m.colour) {
    const int levels = (1 << m.bits_per_pixel) - 1;
    const int v = ((2 * r + 5 * g + b) / 8 >> (8 - m.bits_per_pixel)) * 255 / levels;
    return Rgb(v, v, v);
  }
  switch (m.bits_per_pixel) {
    case 4: return MbmPalette16()[Colour16Index(c)];
    case 8: return MbmPalette256()[Colour256Map::Default().Index(c)];
    case 12: return Rgb((r >> 4) * 17, (g >> 4) * 17, (b >> 4) * 17);
    case 16: return Rgb((r >> 3) << 3 | r >> 5, (g >> 2) << 2 | g >> 6, (b >> 3) << 3 | b >> 5);
    default: return c;
  }
}

// Every depth, compressed and not: write a file, read it back with our own
// reader, compare pixels with the expected mapping and header fields.
TEST(MbmCodec, RoundTripEveryDepth) {
  const MbmMode modes[] = {{1, false}, {2, false}, {4, false}, {8, false}, {4, true},
                           {8, true},  {12, true}, {16, true}, {24, true}};
  for (const MbmMode mode : modes) {
    for (const int width : {1, 5, 37, 176}) {
      Image img = test::TestPicture(width, 9, width);
      img.At(0, 0) = Rgb(128, 128, 128);
      img.At(0, 1) = Rgb(192, 192, 192);
      for (bool compress : {false, true}) {
        SCOPED_TRACE(testing::Message() << mode.bits_per_pixel << " bpp colour " << mode.colour
                                        << " width " << width << " compress " << compress);
        std::vector<MbmBitmap> in = {MakeMbmBitmap(img, mode, 3780, 2835),
                                     MakeMbmBitmap(Image::Make(width, 3, kWhite), mode, 0, 0)};
        Bytes file;
        std::string why;
        ASSERT_TRUE(EncodeMbm(in, compress, &file, &why)) << why;
        std::vector<MbmBitmap> back;
        ASSERT_TRUE(ReadMbm(file, &back, &why)) << why;
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].mode, mode);
        EXPECT_EQ(back[0].twips_width, TwipsFromResolution(width, 3780));
        EXPECT_EQ(back[0].twips_height, TwipsFromResolution(9, 2835));
        // A plain white bitmap always compresses.
        EXPECT_EQ(back[1].compression, compress ? MbmCompressionFor(mode.bits_per_pixel) : 0u);
        if (mode.bits_per_pixel != 12) {
          EXPECT_EQ(back[0].data, in[0].data);
        }
        Image want = img;
        for (int y = 0; y < img.height; ++y)
          for (int x = 0; x < img.width; ++x) want.At(x, y) = ExpectedColour(img.At(x, y), mode);
        EXPECT_TRUE(test::SameImage(back[0].image, want));
      }
    }
  }
}

// Noise that does not pay is stored plain; 12-bit RLE never gives up.
TEST(MbmCodec, IncompressibleBitmapsAreStoredPlain) {
  Image noise = test::TestPicture(176, 20, 7);
  for (int x = 0; x < 88; ++x)
    for (int y = 0; y < 20; ++y) noise.At(x, y) = noise.At(175 - x, y);  // all noise
  for (const MbmMode mode : {MbmMode{8, true}, MbmMode{16, true}, MbmMode{24, true}, MbmMode{12, true}}) {
    Bytes file;
    std::string why;
    ASSERT_TRUE(EncodeMbm({MakeMbmBitmap(noise, mode, 0, 0)}, true, &file, &why));
    std::vector<MbmBitmap> back;
    ASSERT_TRUE(ReadMbm(file, &back, &why)) << why;
    EXPECT_EQ(back[0].compression, mode.bits_per_pixel == 12 ? kMbmTwelveBitRle : kMbmNoCompression)
        << mode.bits_per_pixel;
  }
}

}  // namespace
}  // namespace sz
