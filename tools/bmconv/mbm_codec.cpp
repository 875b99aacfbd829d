/*
 * Packs pictures into the padded row buffers of a multi-bitmap file, turns such buffers back into
 * colours, and compresses or expands them. PackMbmPixels remaps each pixel, then reduces it by
 * grey level, lookup table or bit shifts; CompressMbmPixels picks one run-length coder by depth
 * and feeds it the whole buffer. Reading goes the other way: a compressed stream must pass
 * DecompressMbmPixels before UnpackMbmPixels, which takes plain buffers only. Both pixel
 * directions rely on MbmStride for where a row starts. The palettes and lookup tables are the only
 * shared state, built on first use and constant afterwards.
 */
#include "tools/bmconv/mbm_codec.h"

#include "os/translate.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sz {

namespace {

// Largest count one run or literal token carries.
constexpr std::size_t kMaxTokenUnits = 128;

// Sum of the three channel differences, 0 to 765. The palette tables depend on this exact measure;
// another one would pick other indices and change the bytes written.
int Distance(Colour a, Colour b) {
  return std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) +
         std::abs(BlueOf(a) - BlueOf(b));
}

// Lowest index among the entries nearest to `c`.
template <std::size_t N>
int Nearest(const std::array<Colour, N>& palette, Colour c) {
  int best = 0;
  int best_distance = Distance(palette[0], c);
  // Stops early on an exact match. The strict comparison below keeps the first of several equally
  // near entries, which gives the lowest index on ties.
  for (std::size_t i = 1; i < N && best_distance > 0; ++i) {
    int d = Distance(palette[i], c);
    if (d < best_distance) {
      best = static_cast<int>(i);
      best_distance = d;
    }
  }
  return best;
}

// Cell k holds red in bits 0..2, green in 3..5 and blue in 6..8; Colour16Index must build its
// index in the same order. Each cell stands for its level spread over 0..255: red 128 has top bits
// 4, so it is matched as 4 * 255 / 7 = 145 and lands on dark red, entry 2.
std::array<std::uint8_t, 512> MakeColour16Table() {
  std::array<std::uint8_t, 512> table{};
  for (int k = 0; k < 512; ++k) {
    Colour cell = Rgb((k & 7) * 255 / 7, ((k >> 3) & 7) * 255 / 7, ((k >> 6) & 7) * 255 / 7);
    table[k] = static_cast<std::uint8_t>(Nearest(MbmPalette16(), cell));
  }
  return table;
}

std::array<Colour, 256> MakePalette256() {
  // Indices 108..147 hold 40 extra shades between the 6x6x6 cube's levels.
  static constexpr std::uint32_t kExtras[40] = {
      0x111111, 0x222222, 0x444444, 0x555555, 0x777777,  // greys
      0x110000, 0x220000, 0x440000, 0x550000, 0x770000,  // reds
      0x001100, 0x002200, 0x004400, 0x005500, 0x007700,  // greens
      0x000011, 0x000022, 0x000044, 0x000055, 0x000077,  // blues
      0x000088, 0x0000AA, 0x0000BB, 0x0000DD, 0x0000EE,  // blues
      0x008800, 0x00AA00, 0x00BB00, 0x00DD00, 0x00EE00,  // greens
      0x880000, 0xAA0000, 0xBB0000, 0xDD0000, 0xEE0000,  // reds
      0x888888, 0xAAAAAA, 0xBBBBBB, 0xDDDDDD, 0xEEEEEE,  // greys
  };
  std::array<Colour, 256> p{};
  for (int i = 0; i < 256; ++i) {
    if (i >= 108 && i < 148) {
      std::uint32_t rgb = kExtras[i - 108];  // written 0xRRGGBB
      p[i] = Rgb(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
      continue;
    }
    // Skips the extras so the cube continues where it stopped: index 107 is cube entry 107 (FF,
    // FF, 66) and index 148 is cube entry 108 (00, 00, 99). Red varies fastest and blue slowest; 0
    // is black and 255 is white.
    int j = i < 108 ? i : i - 40;
    p[i] = Rgb((j % 6) * 0x33, ((j / 6) % 6) * 0x33, (j / 36) * 0x33);
  }
  return p;
}

std::uint16_t LoadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void StoreU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Widens a channel of `bits` bits to eight by repeating its top bits.
int Widen(int v, int bits) {
  // For v = 17 (10001) at 5 bits, out starts as 10001000 = 136, and its top three bits fill the
  // low end: 136 | 4 = 140. Full scale comes out as 255 and zero stays 0, which a plain shift
  // would not give (31 << 3 is 248).
  int out = v << (8 - bits);
  for (int shift = bits; shift < 8; shift += bits) out |= (v << (8 - bits)) >> shift;
  return out;
}

// Token stream writer shared by the byte, 16-bit and 24-bit compressors:
// counts above 128 are split into full tokens first. Each Emit checks the
// size limit before writing, so a hopeless stream stops growing at once.
class TokenWriter {
 public:
  // `cutoff` limits the total size of `out`, including what it already holds. `unit` is the size
  // in bytes of one repeated or copied element, and every count below is in units.
  TokenWriter(Bytes* out, std::size_t unit, std::size_t cutoff)
      : out_(out), unit_(unit), cutoff_(cutoff) {}

  // `count` copies of the unit at `p`.
  bool Run(const std::uint8_t* p, std::size_t count) {
    // The cost of the whole run is known before anything is written: 300 units need three tokens,
    // 127, 127 and 43, each followed by one unit. A token from 0 to 127 means token + 1 copies.
    // `count` must be at least 1, as count - 1 would wrap.
    std::size_t tokens = (count + kMaxTokenUnits - 1) / kMaxTokenUnits;
    if (out_->size() + tokens * (1 + unit_) > cutoff_) return false;
    for (; count > kMaxTokenUnits; count -= kMaxTokenUnits) Put(kMaxTokenUnits - 1, p, 1);
    Put(count - 1, p, 1);
    return true;
  }
  // `count` units starting at `p`, copied.
  bool Literal(const std::uint8_t* p, std::size_t count) {
    if (!FitsLiteral(count)) return false;
    for (; count > kMaxTokenUnits; count -= kMaxTokenUnits, p += kMaxTokenUnits * unit_)
      Put(0x80, p, kMaxTokenUnits);
    // A literal token is the negated count as a signed byte: 3 units give 253 (-3), and a full 128
    // give 0x80 (-128). `count` must be at least 1, since 256 would be cut to 0, the token of a
    // one-unit run.
    Put(256 - count, p, count);
    return true;
  }
  bool FitsLiteral(std::size_t count) const {
    std::size_t tokens = (count + kMaxTokenUnits - 1) / kMaxTokenUnits;
    return out_->size() + tokens + count * unit_ <= cutoff_;
  }
  std::size_t size() const { return out_->size(); }

 private:
  // `p` must not point into `out_`, because growing the vector can move its storage.
  void Put(std::size_t token, const std::uint8_t* p, std::size_t units) {
    out_->push_back(static_cast<std::uint8_t>(token));
    out_->insert(out_->end(), p, p + units * unit_);
  }
  Bytes* out_;
  std::size_t unit_;
  std::size_t cutoff_;
};

}  // namespace

bool IsWritableMbmMode(MbmMode mode) {
  switch (mode.bits_per_pixel) {
    case 1:
    case 2: return !mode.colour;
    case 4:
    case 8: return true;
    case 12:
    case 16:
    case 24: return mode.colour;
    default: return false;
  }
}

bool IsReadableMbmDepth(int bpp) {
  switch (bpp) {
    case 1: case 2: case 4: case 8: case 12: case 16: case 24: case 32: return true;
    default: return false;
  }
}

// Width 5 takes 4 bytes at 2 bpp, 12 at 16 bpp and 24 at 24 bpp. At 24 bpp the 12-byte group is a
// multiple of both a word and a pixel, so the buffer splits into whole 3-byte units for its
// compressor.
std::size_t MbmStride(int bpp, int width) {
  if (width < 1) return 0;
  const std::size_t w = static_cast<std::size_t>(width);
  switch (bpp) {
    case 1: return (w + 31) / 32 * 4;
    case 2: return (w + 15) / 16 * 4;
    case 4: return (w + 7) / 8 * 4;
    case 8: return (w + 3) / 4 * 4;
    case 12:
    case 16: return (w + 1) / 2 * 4;
    case 24: return (3 * w + 11) / 12 * 12;  // whole groups of four pixels
    case 32: return 4 * w;
    default: return 0;
  }
}

// The mask comes first so that bits outside the three channels cannot defeat the exact
// comparisons. Without the remap, 128 >> 6 would give 2-bit level 2 and 192 >> 6 level 3; 127 and
// 187 give 1 and 2.
Colour RemapWindowsGrey(Colour c) {
  c &= kColourMask;
  if (c == Rgb(128, 128, 128)) return Rgb(127, 127, 127);
  if (c == Rgb(192, 192, 192)) return Rgb(187, 187, 187);
  return c;
}

int GreyLevel(Colour c, int bpp) {
  // The weights add up to 8, so a pure grey keeps its value and white stays 255. Pure red gives
  // 510 / 8 = 63, which is level 0 at 2 bits; pure green gives 159, level 2. `bpp` must not exceed
  // 8, or the shift count turns negative.
  int y = (2 * RedOf(c) + 5 * GreenOf(c) + BlueOf(c)) / 8;
  return y >> (8 - bpp);
}

const std::array<Colour, 16>& MbmPalette16() {
  static const std::array<Colour, 16> kPalette = {
      Rgb(0x00, 0x00, 0x00), Rgb(0x55, 0x55, 0x55), Rgb(0x80, 0x00, 0x00), Rgb(0x80, 0x80, 0x00),
      Rgb(0x00, 0x80, 0x00), Rgb(0xFF, 0x00, 0x00), Rgb(0xFF, 0xFF, 0x00), Rgb(0x00, 0xFF, 0x00),
      Rgb(0xFF, 0x00, 0xFF), Rgb(0x00, 0x00, 0xFF), Rgb(0x00, 0xFF, 0xFF), Rgb(0x80, 0x00, 0x80),
      Rgb(0x00, 0x00, 0x80), Rgb(0x00, 0x80, 0x80), Rgb(0xAA, 0xAA, 0xAA), Rgb(0xFF, 0xFF, 0xFF),
  };
  return kPalette;
}

const std::array<Colour, 256>& MbmPalette256() {
  static const std::array<Colour, 256> kPalette = MakePalette256();
  return kPalette;
}

// The table is filled on the first call and shared by later ones. Colours that agree in the top
// three bits of each channel get the same index, even where a nearer entry exists for one of them.
int Colour16Index(Colour c) {
  static const std::array<std::uint8_t, 512> kTable = MakeColour16Table();
  return kTable[(RedOf(c) >> 5) | (GreenOf(c) >> 5) << 3 | (BlueOf(c) >> 5) << 6];
}

Colour256Map::Colour256Map(const std::array<Colour, 256>& palette) {
  for (int k = 0; k < 4096; ++k) {
    // Multiplying by 17 repeats the nibble, so levels 0..15 reach 0..255 exactly. The order of
    // red, green and blue in k must match Index.
    Colour cell = Rgb((k & 15) * 17, ((k >> 4) & 15) * 17, ((k >> 8) & 15) * 17);
    table_[k] = static_cast<std::uint8_t>(Nearest(palette, cell));
  }
}

const Colour256Map& Colour256Map::Default() {
  static const Colour256Map kMap(MbmPalette256());
  return kMap;
}

Bytes PackMbmPixels(const Image& image, MbmMode mode, const Colour256Map* map256) {
  const int bpp = mode.bits_per_pixel;
  const std::size_t stride = MbmStride(bpp, image.width);
  // A height of zero or less gives an empty buffer. The 0xFF fill supplies the padding bits, so
  // the code below must write only the bits that belong to pixels.
  Bytes out(stride * static_cast<std::size_t>(image.height > 0 ? image.height : 0), 0xFF);
  // The fixed palette's table costs a million distance tests to build: only
  // when 8-bit colour needs it.
  if (!map256 && bpp == 8 && mode.colour) map256 = &Colour256Map::Default();
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = out.data() + stride * y;
    for (int x = 0; x < image.width; ++x) {
      const Colour c = RemapWindowsGrey(image.At(x, y));
      switch (bpp) {
        case 1:
        case 2:
        case 4: {
          int v = (mode.colour && bpp == 4) ? Colour16Index(c) : GreyLevel(c, bpp);
          const int bit = x * bpp;
          const int mask = (1 << bpp) - 1;
          std::uint8_t& b = row[bit >> 3];
          // The field has to be cleared before the OR because the buffer starts as all ones. At 2
          // bpp, pixel 5 starts at bit 10, that is byte 1, shift 2; level 2 turns 0xFF into 0xF3 |
          // 0x08 = 0xFB. Depths of 1, 2 and 4 divide 8, so no pixel straddles two bytes.
          b = static_cast<std::uint8_t>((b & ~(mask << (bit & 7))) | v << (bit & 7));
          break;
        }
        case 8:
          row[x] = static_cast<std::uint8_t>(mode.colour ? map256->Index(c) : GreyLevel(c, 8));
          break;
        case 12:
          // The top nibble stays 0 in pixels, which leaves it free for the count in
          // CompressTwelveBitRle.
          StoreU16(row + 2 * x, static_cast<std::uint16_t>((RedOf(c) >> 4) << 8 |
                                                           (GreenOf(c) >> 4) << 4 | BlueOf(c) >> 4));
          break;
        case 16:
          StoreU16(row + 2 * x, static_cast<std::uint16_t>((RedOf(c) >> 3) << 11 |
                                                           (GreenOf(c) >> 2) << 5 | BlueOf(c) >> 3));
          break;
        case 24:
        case 32: {
          std::uint8_t* p = row + (bpp / 8) * x;
          p[0] = static_cast<std::uint8_t>(BlueOf(c));
          p[1] = static_cast<std::uint8_t>(GreenOf(c));
          p[2] = static_cast<std::uint8_t>(RedOf(c));
          if (bpp == 32) p[3] = 0;
          break;
        }
        default: break;
      }
    }
  }
  return out;
}

// `data` must already be uncompressed and hold every row in full; its length is not passed, so it
// cannot be checked here.
Image UnpackMbmPixels(const std::uint8_t* data, int width, int height, MbmMode mode) {
  const int bpp = mode.bits_per_pixel;
  const std::size_t stride = MbmStride(bpp, width);
  Image img = Image::Make(width, height, kBlack);
  for (int y = 0; y < img.height; ++y) {
    const std::uint8_t* row = data + stride * y;
    Colour* dst = img.Row(y);
    for (int x = 0; x < img.width; ++x) {
      Colour c = kBlack;
      switch (bpp) {
        case 1:
        case 2:
        case 4: {
          const int bit = x * bpp;
          const int v = (row[bit >> 3] >> (bit & 7)) & ((1 << bpp) - 1);
          if (bpp == 4 && mode.colour) {
            c = MbmPalette16()[v];
          } else {
            // At 2 bpp the levels become 0, 85, 170 and 255. Packing those greys again at the same
            // depth gives back the same levels.
            const int g = v * 255 / ((1 << bpp) - 1);
            c = Rgb(g, g, g);
          }
          break;
        }
        case 8:
          // Indices are looked up in the fixed palette even if the bitmap was packed through a map
          // for another one, since the buffer carries no palette.
          c = mode.colour ? MbmPalette256()[row[x]] : Rgb(row[x], row[x], row[x]);
          break;
        case 12: {
          const int w = LoadU16(row + 2 * x);
          c = Rgb(((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17);
          break;
        }
        case 16: {
          const int w = LoadU16(row + 2 * x);
          c = Rgb(Widen(w >> 11, 5), Widen((w >> 5) & 63, 6), Widen(w & 31, 5));
          break;
        }
        case 24:
        case 32: {
          const std::uint8_t* p = row + (bpp / 8) * x;
          c = Rgb(p[2], p[1], p[0]);
          break;
        }
        default: break;
      }
      dst[x] = c;
    }
  }
  return img;
}

bool CompressByteRle(const Bytes& in, Bytes* out) {
  const std::size_t n = in.size();
  if (n < 4) return false;
  const std::uint8_t* s = in.data();
  // The last `margin` bytes are never searched for runs; they always end up
  // as literals. The stream must stay within three quarters of the input.
  const std::size_t margin = std::max<std::size_t>(n / 64, 4);
  // Eight equal bytes give margin 4, limit 4 and cutoff 6: a run of 4 takes 2 bytes and the tail
  // adds 4, which just fits. The result is 7 bytes with the tail's token.
  const std::size_t limit = n - margin;
  const std::size_t cutoff = n / 2 + n / 4;
  Bytes result;
  result.reserve(cutoff + n / kMaxTokenUnits + 1);  // the tail may pass the cutoff by its tokens
  TokenWriter w(&result, 1, cutoff);
  std::size_t p = 0;
  auto triple_at = [s](std::size_t q) { return s[q + 1] == s[q] && s[q + 2] == s[q]; };
  while (p < limit) {
    const std::size_t start = p;
    // A run that starts at limit - 1 still takes three bytes and so reaches two into the margin.
    // With a margin of 4 or more, at least two bytes are then left for the tail.
    if (triple_at(p)) {  // runs need three equal bytes
      const std::uint8_t v = s[p];
      p += 3;
      while (p < limit && s[p] == v) ++p;
      if (!w.Run(s + start, p - start)) return false;
    } else {
      while (p < limit && !triple_at(p)) ++p;
      if (!w.Literal(s + start, p - start)) return false;
    }
  }
  const std::size_t rest = n - p;
  if (rest > 0) {
    // The tail's own token bytes are not counted against the limit.
    if (w.size() + rest > cutoff) return false;
    TokenWriter tail(&result, 1, SIZE_MAX);
    tail.Literal(s + p, rest);
  }
  *out = std::move(result);
  return true;
}

// Each input word yields at most one output word, so the result never grows. An odd last byte
// would be dropped, but rows of whole 32-bit words leave none.
bool CompressTwelveBitRle(const Bytes& in, Bytes* out) {
  const std::size_t words = in.size() / 2;
  Bytes result;
  result.reserve(in.size());
  for (std::size_t i = 0; i < words;) {
    // Words are compared with all 16 bits, so a padding word 0xFFFF does not join a run of white
    // pixels 0x0FFF. Its top nibble is then replaced by the count, and it decodes as 0x0FFF.
    const std::uint16_t v = LoadU16(&in[2 * i]);
    std::size_t j = i + 1;
    while (j < words && LoadU16(&in[2 * j]) == v) ++j;
    // Up to sixteen pixels per word: the top nibble holds the count - 1.
    for (std::size_t left = j - i; left > 0;) {
      // Forty equal pixels become three words with top nibbles 15, 15 and 7, for 16 + 16 + 8.
      const std::size_t take = left > 16 ? 16 : left;
      std::uint8_t word[2];
      StoreU16(word, static_cast<std::uint16_t>((v & 0x0FFF) | (take - 1) << 12));
      result.insert(result.end(), word, word + 2);
      left -= take;
    }
    i = j;
  }
  *out = std::move(result);
  return true;
}

namespace {

// The 16- and 24-bit compressors share their shape; they differ in how a
// literal's end is searched (see CompressTwentyFourBitRle).
template <std::size_t kUnit, bool kSkipFirstPair>
bool CompressUnits(const Bytes& in, Bytes* out) {
  const std::size_t n = in.size();
  const std::size_t units = n / kUnit;
  // Also keeps units - 1 below from wrapping around.
  if (units == 0) return false;
  const std::uint8_t* s = in.data();
  auto same = [s](std::size_t a, std::size_t b) {
    return std::memcmp(s + a * kUnit, s + b * kUnit, kUnit) == 0;
  };
  // The result may take at most seven eighths of the input. Here the final literal's token counts
  // too, unlike the tail in CompressByteRle.
  const std::size_t cutoff = n * 7 / 8;
  Bytes result;
  result.reserve(cutoff);
  TokenWriter w(&result, kUnit, cutoff);
  std::size_t i = 0;
  while (i < units - 1) {
    const std::size_t start = i++;
    if (same(i, start)) {  // runs need two equal units
      ++i;
      while (i < units && same(i, start)) ++i;
      if (!w.Run(s + start * kUnit, i - start)) return false;
      continue;
    }
    std::size_t j = i;
    if (kSkipFirstPair) {
      // The SDK tool's 24-bit literal search starts one unit late: its first
      // test is unit start+3 against start+1, so an equal pair at start+1 and
      // start+2 goes into the literal.
      std::size_t c = start + 1;
      // For A B B C D D the first test is C against B, then D against C, then D against D: the
      // literal is A B B C and the run D D. In A B C C D the pair C C stays literal too, as unit
      // start+2 is never compared with start+3. j may equal `units` here, when only two units were
      // left.
      j = start + 2;
      while (j < units - 1 && !same(j + 1, c)) c = ++j;
    } else {
      while (j < units - 1 && !same(j + 1, j)) ++j;
    }
    // The literal ends before unit j, so the next round starts at the equal pair that stopped the
    // search and can turn it into a run.
    i = j;
    if (!w.Literal(s + start * kUnit, j - start)) return false;
  }
  // At most one unit is left here, and it gets a literal token of its own.
  if (i < units && !w.Literal(s + i * kUnit, units - i)) return false;
  *out = std::move(result);
  return true;
}

}  // namespace

bool CompressSixteenBitRle(const Bytes& in, Bytes* out) { return CompressUnits<2, false>(in, out); }

bool CompressTwentyFourBitRle(const Bytes& in, Bytes* out) {
  return CompressUnits<3, true>(in, out);
}

std::uint32_t MbmCompressionFor(int bpp) {
  switch (bpp) {
    case 1: case 2: case 4: case 8: return kMbmByteRle;
    case 12: return kMbmTwelveBitRle;
    case 16: return kMbmSixteenBitRle;
    case 24: return kMbmTwentyFourBitRle;
    default: return kMbmNoCompression;
  }
}

// The compressors move their result into `out` only on success, so after a failure the caller
// still has its old contents and stores `in` as it is.
std::uint32_t CompressMbmPixels(const Bytes& in, int bpp, Bytes* out) {
  const std::uint32_t method = MbmCompressionFor(bpp);
  bool ok = false;
  switch (method) {
    case kMbmByteRle: ok = CompressByteRle(in, out); break;
    case kMbmTwelveBitRle: ok = CompressTwelveBitRle(in, out); break;
    case kMbmSixteenBitRle: ok = CompressSixteenBitRle(in, out); break;
    case kMbmTwentyFourBitRle: ok = CompressTwentyFourBitRle(in, out); break;
    default: break;
  }
  return ok ? method : kMbmNoCompression;
}

bool DecompressMbmPixels(const std::uint8_t* data, std::size_t size, std::uint32_t compression,
                         std::size_t expected, Bytes* out, std::string* reason) {
  // Without `out` the stream is walked and counted only.
  Bytes result;
  // The full size is reserved before any token is read, so the caller must have limited `expected`
  // beforehand.
  if (out) result.reserve(expected);
  std::size_t done = 0;  // bytes decoded so far
  std::size_t pos = 0;
  if (compression == kMbmTwelveBitRle) {
    while (done < expected) {
      // The comma operator sets the message and then returns false; `reason` must therefore not be
      // null. `pos` never passes `size`, so the subtraction cannot wrap.
      if (size - pos < 2) return *reason = Tr("compressed data ends early"), false;
      const std::uint16_t w = LoadU16(data + pos);
      pos += 2;
      // 0x2ABC stands for three pixels of 0x0ABC, six bytes.
      const std::size_t count = (w >> 12) + 1u;
      if (expected - done < 2 * count) return *reason = Tr("compressed data overruns the bitmap"), false;
      done += 2 * count;
      if (!out) continue;
      std::uint8_t value[2];
      StoreU16(value, w & 0x0FFF);
      for (std::size_t k = 0; k < count; ++k) result.insert(result.end(), value, value + 2);
    }
  } else {
    std::size_t unit = 0;
    switch (compression) {
      case kMbmByteRle: unit = 1; break;
      case kMbmSixteenBitRle: unit = 2; break;
      case kMbmTwentyFourBitRle: unit = 3; break;
      // Plain data (compression 0) end up here as well, so the caller has to handle them without
      // this function.
      default: return *reason = Tr("unknown compression {1}", {std::to_string(compression)}), false;
    }
    while (done < expected) {
      if (pos >= size) return *reason = Tr("compressed data ends early"), false;
      // Read as signed, 0x03 is a run of 4 and 0xFD (-3) a literal of 3 units; 0x80 gives the
      // longest literal, 128.
      const auto token = static_cast<std::int8_t>(data[pos++]);
      const bool run = token >= 0;
      const std::size_t count = run ? token + 1u : static_cast<std::size_t>(-token);
      const std::size_t in_bytes = run ? unit : count * unit;
      // Both checks come before any copying: the first keeps the reads inside the input, the
      // second keeps the output from passing `expected`.
      if (size - pos < in_bytes) return *reason = Tr("compressed data ends early"), false;
      if (expected - done < count * unit) return *reason = Tr("compressed data overruns the bitmap"), false;
      done += count * unit;
      if (out && run) {
        for (std::size_t k = 0; k < count; ++k) result.insert(result.end(), data + pos, data + pos + unit);
      } else if (out) {
        result.insert(result.end(), data + pos, data + pos + in_bytes);
      }
      pos += in_bytes;
    }
  }
  // The stream must end with the bitmap, as the SDK tool's reader demands.
  if (pos != size) return *reason = Tr("compressed data overruns the bitmap"), false;
  // `out` is replaced only once the whole stream has been accepted, so a failure leaves it
  // unchanged.
  if (out) *out = std::move(result);
  return true;
}

}  // namespace sz
