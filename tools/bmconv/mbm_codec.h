// Pixel packing, colour mapping and the run-length codecs of the phone's
// multi-bitmap files, exactly as the SDK's bitmap converter produces them.
//
// A stored bitmap is a buffer of `MbmStride(bpp, width)` bytes per row, top
// row first, first filled with 0xFF so every padding bit is one. Pixel x of a
// row sits at:
//   1, 2, 4 bpp  byte (x * bpp) / 8, leftmost pixel in the low bits
//   8 bpp        byte x (grey level or palette index)
//   12 bpp       LE u16 at 2x, 0x0RGB (4 bits per channel)
//   16 bpp       LE u16 at 2x, RGB565
//   24 bpp       bytes 3x..3x+2 = blue, green, red
//   32 bpp       bytes 4x..4x+3 = blue, green, red, 0
// Every colour is first put through RemapWindowsGrey, at every depth.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "os/file_util.h"
#include "raster/image.h"

namespace sz {

// Values of a bitmap header's compression field.
constexpr std::uint32_t kMbmNoCompression = 0;
constexpr std::uint32_t kMbmByteRle = 1;
constexpr std::uint32_t kMbmTwelveBitRle = 2;
constexpr std::uint32_t kMbmSixteenBitRle = 3;
constexpr std::uint32_t kMbmTwentyFourBitRle = 4;

// A stored depth: bits per pixel and whether values are colours (palette
// indices or RGB) or grey levels.
struct MbmMode {
  int bits_per_pixel = 2;
  bool colour = false;
  bool operator==(const MbmMode&) const = default;
};

// The depth of a bitmap named without a depth prefix: 2-bit grey.
constexpr MbmMode kMbmDefaultMode{2, false};

// True for the depths the phone can display and this writer produces:
// grey 1/2/4/8, colour 4/8/12/16/24.
bool IsWritableMbmMode(MbmMode mode);
// True for every depth the reader understands (the writable ones, any
// 1/2-bit bitmap, and 32-bit colour written by later SDK tools).
bool IsReadableMbmDepth(int bits_per_pixel);

// Bytes per stored row: whole 32-bit words, whole 12-byte groups at 24 bpp.
// 0 for an unknown depth or a width below 1.
std::size_t MbmStride(int bits_per_pixel, int width);

// Windows' dark grey (128,128,128) and light grey (192,192,192) become
// (127,127,127) and (187,187,187), so they land on the phone's 4-grey levels
// 1 and 2. Every other colour is returned unchanged.
Colour RemapWindowsGrey(Colour c);

// Grey level of a colour at 1, 2, 4 or 8 bits: (2R + 5G + B) / 8, cut to the
// depth by dropping low bits. No rounding and no dithering.
int GreyLevel(Colour c, int bits_per_pixel);

// The phone's fixed 16- and 256-colour palettes (0x00BBGGRR).
const std::array<Colour, 16>& MbmPalette16();
const std::array<Colour, 256>& MbmPalette256();

// Palette index of a colour at 4-bit colour: a table on the top 3 bits of
// each channel, each cell holding the entry nearest (sum of channel
// differences, lowest index on ties) to the cell's representative colour.
int Colour16Index(Colour c);

// The same for 8-bit colour, a table on the top 4 bits of each channel, for
// the fixed palette or a user palette.
class Colour256Map {
 public:
  explicit Colour256Map(const std::array<Colour, 256>& palette);
  static const Colour256Map& Default();
  int Index(Colour c) const {
    return table_[(RedOf(c) >> 4) | (GreenOf(c) >> 4) << 4 | (BlueOf(c) >> 4) << 8];
  }

 private:
  std::array<std::uint8_t, 4096> table_{};
};

// Packs `image` into a stored buffer (MbmStride * height bytes). `map256`
// maps 8-bit colour; null means the fixed palette. `mode` must be writable
// or 32-bit colour.
Bytes PackMbmPixels(const Image& image, MbmMode mode, const Colour256Map* map256 = nullptr);

// Turns a stored buffer (at least MbmStride * height bytes) back into
// colours. Grey levels spread evenly over 0..255, palette indices give the
// fixed palette's colour, 12- and 16-bit channels are widened by repeating
// their top bits. 1- and 2-bit bitmaps are read as grey whatever `colour`
// says.
Image UnpackMbmPixels(const std::uint8_t* data, int width, int height, MbmMode mode);

// The compressors. Each reads the whole stored buffer as one stream (rows
// and padding included) and returns false when the result would not pay,
// in which case the bitmap is stored uncompressed. The twelve-bit one never
// gives up. The 24-bit one keeps the SDK tool's literal quirk, so the bytes
// equal its output.
bool CompressByteRle(const Bytes& in, Bytes* out);
bool CompressTwelveBitRle(const Bytes& in, Bytes* out);
bool CompressSixteenBitRle(const Bytes& in, Bytes* out);
bool CompressTwentyFourBitRle(const Bytes& in, Bytes* out);

// Picks the compressor for a depth and runs it. Returns the compression
// field value; kMbmNoCompression (and `out` untouched) when the depth has no
// compressor or the compressor gave up.
std::uint32_t CompressMbmPixels(const Bytes& in, int bits_per_pixel, Bytes* out);

// The compression value the writer uses for a depth (kMbmNoCompression when
// none applies, as for 32 bpp).
std::uint32_t MbmCompressionFor(int bits_per_pixel);

// Expands exactly `size` bytes of compressed data into exactly `expected`
// bytes. Fails with a bare reason on an unknown method, a stream that ends
// early, or one that decodes to more or fewer bytes than expected. With a
// null `out` the stream is only checked: nothing is allocated.
bool DecompressMbmPixels(const std::uint8_t* data, std::size_t size, std::uint32_t compression,
                         std::size_t expected, Bytes* out, std::string* reason);

}  // namespace sz
