/*
 * Builds small test pictures and writes BMP files and Exif segments byte by byte, so that what a
 * decoder returns can be compared with pixels known beforehand. ColoursFor gives colours a BMP
 * variant can hold, IndexedPicture lays them out, and EncodeBmpVariant turns the result into a
 * file. The first and last must agree on palette order and channel masks, so both go through
 * DistinctColours and Masks. Nothing is kept between calls.
 */
#include "tests/pictures/picture_test_util.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "os/le.h"

namespace sz::test {

std::vector<Colour> DistinctColours(int n) {
  std::vector<Colour> c;
  for (int i = 0; i < n; ++i) c.push_back(IndexColour(i));
  return c;
}

// The left half changes index at each pixel and the right half holds one for up to five pixels, so
// a run-length encoder meets both kinds of run. With w = 13, row 0 has indices 0 to 5, then 16
// four times and 19 three times, before the modulo. `colours` must not be empty.
Image IndexedPicture(int w, int h, const std::vector<Colour>& colours) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int index = x < w / 2 ? x + y * w : w + (x / 5) * 3 + y;
      img.At(x, y) = colours[static_cast<std::size_t>(index) % colours.size()];
    }
  return img;
}

namespace {

// Channel value as stored under `mask`, and the colour value it reads back as.
std::uint32_t Store(int c, std::uint32_t mask) {
  // The mask must be one unbroken, non-zero block of bits. Under 0x7C00 (shift 10, 5 bits) 200
  // loses its low three bits and is stored as 25 << 10.
  const int shift = std::countr_zero(mask);
  const int bits = std::bit_width(mask >> shift);
  const std::uint32_t v = bits >= 8 ? static_cast<std::uint32_t>(c) << (bits - 8) : c >> (8 - bits);
  return v << shift;
}
int Load(std::uint32_t stored, std::uint32_t mask) {
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  const int bits = std::bit_width(max);
  const std::uint32_t v = (stored & mask) >> shift;
  // Wide channels give back their top eight bits; narrow ones are scaled so that full stays 255.
  // The 25 of 31 stored for 200 reads back as 206, which packs to 25 again.
  if (bits >= 8) return static_cast<int>(v >> (bits - 8));
  return static_cast<int>(std::lround(v * 255.0 / max));
}

void Masks(const BmpVariant& v, std::uint32_t m[3]) {
  // All-zero masks stand for the layouts BMP implies when a file names none: 5-5-5 at 16 bits,
  // 8-8-8 otherwise.
  if (v.masks[0] | v.masks[1] | v.masks[2]) {
    for (int i = 0; i < 3; ++i) m[i] = v.masks[i];
  } else if (v.bpp == 16) {
    m[0] = 0x7C00, m[1] = 0x3E0, m[2] = 0x1F;
  } else {
    m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF;
  }
}

std::uint32_t Pack(Colour c, const std::uint32_t m[3]) {
  return Store(RedOf(c), m[0]) | Store(GreenOf(c), m[1]) | Store(BlueOf(c), m[2]);
}

// RLE8/RLE4 rows: runs of three or more equal indices become encoded runs,
// the rest absolute runs (at least three pixels) or short encoded runs.
void EncodeRleRow(const std::vector<int>& idx, bool rle4, LeWriter& w) {
  const int n = static_cast<int>(idx.size());
  auto run_at = [&](int i) {
    int k = 1;
    while (i + k < n && idx[i + k] == idx[i] && k < 255) ++k;
    return k;
  };
  int i = 0;
  while (i < n) {
    int k = run_at(i);
    // A tail of one or two pixels must be an encoded run: after a zero byte, the counts 0, 1 and 2
    // are escape codes, not lengths.
    if (k >= 3 || n - i < 3) {
      w.U8(static_cast<std::uint8_t>(k));
      w.U8(static_cast<std::uint8_t>(rle4 ? idx[i] << 4 | idx[i] : idx[i]));
      i += k;
      continue;
    }
    int j = i;  // absolute run up to the next long run
    while (j < n && j - i < 255 && run_at(j) < 3) ++j;
    // Borrows from the long run that follows to reach three pixels: 1 2 7 7 7 7 becomes the
    // absolute run 1 2 7, then an encoded run of three 7s.
    if (j - i < 3) j = std::min(n, i + 3);
    const int len = j - i;
    w.U8(0);
    w.U8(static_cast<std::uint8_t>(len));
    int bytes = 0;
    for (int p = i; p < j; p += rle4 ? 2 : 1, ++bytes) {
      const int hi = idx[p], lo = rle4 && p + 1 < j ? idx[p + 1] : 0;
      w.U8(static_cast<std::uint8_t>(rle4 ? hi << 4 | lo : hi));
    }
    // Absolute runs are padded to an even number of bytes. The length counts pixels, so five RLE4
    // pixels take three bytes and one of padding.
    if (bytes & 1) w.U8(0);
    i = j;
  }
  w.U8(0);
  w.U8(0);
}

}  // namespace

std::vector<Colour> ColoursFor(const BmpVariant& v, int n) {
  if (v.bpp <= 8) n = std::min(n, 1 << v.bpp);
  std::vector<Colour> c = DistinctColours(n);
  if (v.bpp == 16 || v.bpp == 32) {
    std::uint32_t m[3];
    Masks(v, m);
    // Rounds each colour to what the masks can hold, so that the picture made from it equals what
    // a decoder should return.
    for (Colour& col : c) {
      const std::uint32_t p = Pack(col, m);
      col = Rgb(Load(p, m[0]), Load(p, m[1]), Load(p, m[2]));
    }
  }
  return c;
}

Bytes EncodeBmpVariant(const Image& img, const BmpVariant& v) {
  std::vector<Colour> palette;
  if (v.bpp <= 8) palette = DistinctColours(1 << v.bpp);  // ColoursFor's order
  auto index_of = [&](Colour c) {
    for (std::size_t i = 0; i < palette.size(); ++i)
      if (palette[i] == c) return static_cast<int>(i);
    std::abort();  // not storable in this variant
  };
  std::uint32_t m[3];
  Masks(v, m);

  const bool core = v.header_size == 12;
  const bool rle = v.compression == 1 || v.compression == 2;
  const bool explicit_masks = v.compression == 3;
  // Pixels are encoded first because the headers need their final size.
  Bytes pixels;
  LeWriter pw(&pixels);
  for (int r = 0; r < img.height; ++r) {
    const int y = v.top_down ? r : img.height - 1 - r;
    if (rle) {
      std::vector<int> idx;
      for (int x = 0; x < img.width; ++x) idx.push_back(index_of(img.At(x, y)));
      EncodeRleRow(idx, v.compression == 2, pw);
      continue;
    }
    const std::size_t start = pixels.size();
    int acc = 0, nbits = 0;
    for (int x = 0; x < img.width; ++x) {
      const Colour c = img.At(x, y);
      switch (v.bpp) {
        case 1: case 4: case 8:
          acc = acc << v.bpp | index_of(c);
          nbits += v.bpp;
          // Depths of 1, 4 and 8 divide a byte evenly, so the count lands on exactly 8.
          if (nbits == 8) pw.U8(static_cast<std::uint8_t>(acc)), acc = nbits = 0;
          break;
        case 16: pw.U16(static_cast<std::uint16_t>(Pack(c, m))); break;
        case 24: pw.U8(BlueOf(c)), pw.U8(GreenOf(c)), pw.U8(RedOf(c)); break;
        case 32: pw.U32(Pack(c, m)); break;
      }
    }
    // Leftover bits move to the top of the last byte: 13 pixels at 1 bit leave five, shifted up by
    // three.
    if (nbits) pw.U8(static_cast<std::uint8_t>(acc << (8 - nbits)));
    while ((pixels.size() - start) % 4) pw.U8(0);
  }
  if (rle) pw.U8(0), pw.U8(1);  // end of bitmap

  const std::uint32_t entry = core ? 3 : 4;
  // Only a 40-byte header has its masks after it; longer ones hold them inside.
  const std::uint32_t mask_bytes = explicit_masks && v.header_size == 40 ? 12 : 0;
  // For 8 bits and a 40-byte header this is 14 + 40 + 4 * 256 = 1078.
  const std::uint32_t offset = 14 + v.header_size + mask_bytes + entry * palette.size();
  Bytes out;
  LeWriter w(&out);
  w.U8('B'), w.U8('M');
  w.U32(static_cast<std::uint32_t>(offset + pixels.size()));
  w.U32(0);
  w.U32(offset);
  const std::size_t header_start = out.size();
  w.U32(v.header_size);
  if (core) {
    w.U16(static_cast<std::uint16_t>(img.width)), w.U16(static_cast<std::uint16_t>(img.height));
    w.U16(1), w.U16(static_cast<std::uint16_t>(v.bpp));
  } else {
    w.U32(static_cast<std::uint32_t>(img.width));
    w.U32(static_cast<std::uint32_t>(v.top_down ? -img.height : img.height));
    w.U16(1), w.U16(static_cast<std::uint16_t>(v.bpp));
    w.U32(v.compression);
    w.U32(static_cast<std::uint32_t>(pixels.size()));
    w.U32(2835), w.U32(2835);
    w.U32(0), w.U32(0);  // all palette entries used and important
    // Forty bytes are written by now, which is where these headers keep their masks; a 64-byte
    // header has other fields there, left zero.
    if (v.header_size >= 52 && v.header_size != 64) w.U32(m[0]), w.U32(m[1]), w.U32(m[2]);
    while (out.size() - header_start < v.header_size) w.U8(0);
    if (mask_bytes) w.U32(m[0]), w.U32(m[1]), w.U32(m[2]);
  }
  for (Colour c : palette) {
    w.U8(BlueOf(c)), w.U8(GreenOf(c)), w.U8(RedOf(c));
    if (!core) w.U8(0);
  }
  w.Bytes(pixels.data(), pixels.size());
  return out;
}

Image Corner(const Image& img, int w, int h) {
  w = std::min(w, img.width), h = std::min(h, img.height);
  Image out = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.At(x, y) = img.At(x, y);
  return out;
}

// `big_endian` governs the TIFF part only; the segment length is high byte first either way, as
// JPEG requires.
Bytes ExifBlock(int o, bool big_endian, std::uint16_t type, std::uint32_t count) {
  Bytes tiff;
  auto u16 = [&](std::uint16_t v) {
    if (big_endian) tiff.insert(tiff.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    else tiff.insert(tiff.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  };
  auto u32 = [&](std::uint32_t v) {
    if (big_endian) { u16(std::uint16_t(v >> 16)); u16(std::uint16_t(v)); }
    else { u16(std::uint16_t(v)); u16(std::uint16_t(v >> 16)); }
  };
  tiff.push_back(big_endian ? 'M' : 'I');
  tiff.push_back(big_endian ? 'M' : 'I');
  u16(42);
  u32(8);  // IFD0 right after the header
  u16(2);  // two entries: a make (ignored), then the orientation
  u16(0x010F); u16(2); u32(4); u32(0x006f6f46);
  // The 16-bit value fills the first half of the four-byte field in either byte order, whatever
  // `type` and `count` say.
  u16(0x0112); u16(type); u32(count); u16(static_cast<std::uint16_t>(o)); u16(0);
  u32(0);
  Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  // The length counts its own two bytes but not the marker: 48 bytes in all give 46.
  const std::size_t length = app1.size() - 2;
  app1[2] = static_cast<std::uint8_t>(length >> 8);
  app1[3] = static_cast<std::uint8_t>(length);
  return app1;
}

Bytes WithExifOrientation(Bytes jpeg, int orientation) {
  const Bytes app1 = ExifBlock(orientation, false);
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());  // after SOI
  return jpeg;
}

}  // namespace sz::test
