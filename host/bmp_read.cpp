#include "host/bmp_read.h"

#include <algorithm>
#include <bit>
#include <new>

#include "host/le.h"
#include "host/picture_file.h"

namespace sz {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, RGB triples
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;
constexpr std::uint32_t kOs2MaxHeaderSize = 64;
// Rows read at once from an uncompressed bitmap whose rows are used whole.
constexpr std::size_t kChunkBytes = 256 * 1024;

std::string Num(std::uint64_t v) { return std::to_string(v); }

bool Fail(std::string* reason, std::string text) {
  *reason = std::move(text);
  return false;
}

// A header size we understand: core, any OS/2 2.x length (16 to 64, which
// includes Windows' 40, 52 and 56), V4 and V5.
bool KnownHeaderSize(std::uint32_t n) {
  return n == kCoreHeaderSize || (n >= 16 && n <= kOs2MaxHeaderSize) || n == kV4HeaderSize ||
         n == kV5HeaderSize;
}
// OS/2 2.x headers reuse compression 3 and 4 for Huffman and RLE24.
bool IsOs2Header(std::uint32_t n) {
  return n >= 16 && n <= kOs2MaxHeaderSize && n != kInfoHeaderSize && n != 52 && n != 56;
}

// One colour channel of a 16- or 32-bit pixel: where it sits and how wide it
// is. Values are scaled to 0..255 with rounding; wider channels keep their top
// eight bits.
struct Channel {
  int shift = 0;
  int bits = 0;
  std::uint32_t max = 0;
  int Get(std::uint32_t px) const {
    if (bits == 0) return 0;
    const std::uint32_t v = (px >> shift) & max;
    if (bits >= 8) return static_cast<int>(v >> (bits - 8));
    return static_cast<int>((v * 255 + max / 2) / max);
  }
};

bool MakeChannel(std::uint32_t mask, Channel* c) {
  if (mask == 0) return true;
  c->shift = std::countr_zero(mask);
  const std::uint32_t m = mask >> c->shift;
  if ((m & (m + 1)) != 0) return false;  // holes in the mask
  c->bits = std::bit_width(m);
  c->max = m;
  return true;
}

// Converts one stored row (already read, `bytes` long) into `n` colours.
class RowConverter {
 public:
  bool Init(const BmpInfo& info, std::string* reason) {
    bpp_ = info.bits_per_pixel;
    std::fill(std::begin(palette_), std::end(palette_), kBlack);  // out-of-range indices are black
    std::copy(info.palette.begin(), info.palette.end(), palette_);
    if (bpp_ == 16 || bpp_ == 32) {
      if (!MakeChannel(info.red_mask, &r_) || !MakeChannel(info.green_mask, &g_) ||
          !MakeChannel(info.blue_mask, &b_))
        return Fail(reason, "invalid colour masks");
      plain32_ = bpp_ == 32 && info.red_mask == 0xFF0000 && info.green_mask == 0xFF00 &&
                 info.blue_mask == 0xFF;
    }
    return true;
  }

  void Convert(const std::uint8_t* s, int n, Colour* out) const {
    switch (bpp_) {
      case 1:
        for (int x = 0; x < n; ++x) out[x] = palette_[(s[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        for (int x = 0; x < n; ++x) out[x] = palette_[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        break;
      case 8:
        for (int x = 0; x < n; ++x) out[x] = palette_[s[x]];
        break;
      case 24:
        for (int x = 0; x < n; ++x, s += 3) out[x] = Rgb(s[2], s[1], s[0]);
        break;
      case 16:
        for (int x = 0; x < n; ++x, s += 2) out[x] = Masked(static_cast<std::uint32_t>(s[0] | s[1] << 8));
        break;
      case 32:
        if (plain32_) {
          for (int x = 0; x < n; ++x, s += 4) out[x] = Rgb(s[2], s[1], s[0]);
        } else {
          for (int x = 0; x < n; ++x, s += 4)
            out[x] = Masked(static_cast<std::uint32_t>(s[0]) | std::uint32_t{s[1]} << 8 |
                            std::uint32_t{s[2]} << 16 | std::uint32_t{s[3]} << 24);
        }
        break;
    }
  }

  Colour Index(int i) const { return palette_[i & 0xFF]; }

 private:
  Colour Masked(std::uint32_t px) const { return Rgb(r_.Get(px), g_.Get(px), b_.Get(px)); }

  int bpp_ = 0;
  Colour palette_[256];
  Channel r_, g_, b_;
  bool plain32_ = false;
};

bool AllocateImage(int w, int h, Colour fill, Image* out, std::string* reason) {
  try {
    *out = Image::Make(w, h, fill);
  } catch (const std::bad_alloc&) {
    return Fail(reason, "not enough memory for a " + Num(w) + " x " + Num(h) + " picture");
  }
  return true;
}

// Uncompressed pixels: only the rows (and the bytes of each row) the corner
// needs are read. Rows whose used part is small are read one by one; rows
// used (nearly) whole are read in chunks of consecutive stored rows.
bool DecodeUncompressed(const ByteSource& src, const BmpInfo& info, const RowConverter& conv,
                        Image* out, std::string* reason) {
  const int w = out->width, h = out->height;
  const std::size_t used = (static_cast<std::size_t>(w) * info.bits_per_pixel + 7) / 8;
  const std::uint64_t row_bytes = info.row_bytes;
  auto stored_row = [&](int y) -> std::uint64_t {  // stored index of picture row y
    return info.top_down ? static_cast<std::uint64_t>(y)
                         : static_cast<std::uint64_t>(info.height - 1 - y);
  };
  if (used * 2 < row_bytes || row_bytes > kChunkBytes) {
    std::vector<std::uint8_t> buf(used);
    for (int y = 0; y < h; ++y) {
      if (!src.ReadAt(info.pixel_offset + stored_row(y) * row_bytes, buf.data(), used, reason))
        return false;
      conv.Convert(buf.data(), w, out->Row(y));
    }
    return true;
  }
  // No bigger than the corner needs: small pictures are the common case.
  const int per_chunk = std::min(h, static_cast<int>(kChunkBytes / row_bytes));
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(per_chunk) * row_bytes);
  for (int y0 = 0; y0 < h; y0 += per_chunk) {
    const int n = std::min(per_chunk, h - y0);
    // Stored rows of picture rows y0..y0+n-1 are consecutive in the file; the
    // last one of the span may lack its padding, so read only its used bytes.
    const std::uint64_t first = std::min(stored_row(y0), stored_row(y0 + n - 1));
    const std::size_t span = static_cast<std::size_t>((n - 1) * row_bytes + used);
    if (!src.ReadAt(info.pixel_offset + first * row_bytes, buf.data(), span, reason)) return false;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t at = (stored_row(y0 + i) - first) * row_bytes;
      conv.Convert(buf.data() + at, w, out->Row(y0 + i));
    }
  }
  return true;
}

// Run-length pixels (RLE8, RLE4) are read as a stream from the start: the
// commands of a row depend on all before it. Only pixels inside the corner
// are stored; pixels the stream skips (delta, early end of line or bitmap)
// keep the fill colour. A top-down stream stops once the corner is complete.
bool DecodeRle(const ByteSource& src, const BmpInfo& info, const RowConverter& conv, Image* out,
               std::string* reason) {
  ByteCursor cursor(src, info.pixel_offset);
  const std::uint8_t* p = nullptr;
  std::size_t left = 0;
  bool failed = false;
  auto byte = [&]() -> int {
    if (left == 0) {
      if (failed || !cursor.Next(&p, &left, reason)) {
        failed = true;
        return -1;
      }
      if (left == 0) {
        *reason = "file is truncated";
        failed = true;
        return -1;
      }
    }
    --left;
    return *p++;
  };
  const bool rle4 = info.compression == kBmpRle4;
  const int w = out->width, h = out->height;
  std::int64_t x = 0, row = 0;  // row: stored row index, 0 = first in the file
  auto put = [&](int index) {
    if (x < w && row < info.height) {
      const std::int64_t y = info.top_down ? row : info.height - 1 - row;
      if (y < h) out->At(static_cast<int>(x), static_cast<int>(y)) = conv.Index(index);
    }
    ++x;
  };
  // Rows still to come can matter only while they can land in the corner.
  auto done = [&]() { return row >= info.height || (info.top_down && row >= h); };
  while (!done()) {
    const int count = byte();
    const int value = byte();
    if (value < 0) return false;
    if (count > 0) {  // a run: one index (RLE8) or two alternating (RLE4)
      for (int i = 0; i < count && x < info.width; ++i)
        put(rle4 ? (i & 1 ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta: move right and down
      const int dx = byte();
      const int dy = byte();
      if (dy < 0) return false;
      x += dx;
      row += dy;
    } else {  // absolute: `value` literal pixels, padded to a 16-bit boundary
      const int n = value;
      const int bytes = rle4 ? (n + 1) / 2 : n;
      int b = 0;
      for (int i = 0; i < n; ++i) {
        if (!rle4 || (i & 1) == 0) {
          b = byte();
          if (b < 0) return false;
        }
        put(rle4 ? (i & 1 ? b & 15 : b >> 4) : b);
      }
      if (bytes & 1 && byte() < 0) return false;
    }
  }
  return true;
}

}  // namespace

bool ReadBmpInfo(const ByteSource& src, BmpInfo* info, std::string* reason) {
  *info = BmpInfo{};
  const std::uint64_t file_size = src.size();
  if (file_size < 2) return Fail(reason, file_size == 0 ? "file is empty" : "file is truncated");
  std::uint8_t head[kFileHeaderSize + kV5HeaderSize] = {};
  const std::size_t head_len =
      static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, file_size));
  if (!src.ReadAt(0, head, head_len, reason)) return false;
  if (head[0] != 'B' || head[1] != 'M') return Fail(reason, "not a BMP picture");
  if (head_len < kFileHeaderSize + 4) return Fail(reason, "file is truncated");

  LeReader r(head, head_len);
  r.Skip(2);
  info->file_size_field = r.U32();
  r.Skip(4);
  const std::uint32_t off_bits = r.U32();
  info->header_size = r.U32();
  if (!KnownHeaderSize(info->header_size))
    return Fail(reason, "unsupported header size " + Num(info->header_size));
  if (kFileHeaderSize + info->header_size > head_len) return Fail(reason, "file is truncated");

  std::int64_t width, height;
  std::size_t entry_size = 4;
  if (info->header_size == kCoreHeaderSize) {
    width = r.U16();
    height = r.U16();
    r.Skip(2);
    info->bits_per_pixel = r.U16();
    entry_size = 3;
  } else {
    // Fields a short OS/2 2.x header leaves out read as zero.
    LeReader h(head + kFileHeaderSize + 4, info->header_size - 4);
    width = h.I32();
    height = h.I32();
    h.Skip(2);
    info->bits_per_pixel = h.U16();
    info->compression = h.U32();
    info->image_size_field = h.U32();
    info->x_pixels_per_metre = h.I32();
    info->y_pixels_per_metre = h.I32();
    info->colours_used = h.U32();
    if (IsOs2Header(info->header_size) && (info->compression == 3 || info->compression == 4))
      return Fail(reason, "unsupported compression " + Num(info->compression) + " (OS/2)");
  }

  // Depth and compression must agree before any size is worked out.
  const int bpp = info->bits_per_pixel;
  const std::uint32_t comp = info->compression;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return Fail(reason, "unsupported bit depth " + Num(bpp));
  if (comp != kBmpRgb && comp != kBmpRle8 && comp != kBmpRle4 && comp != kBmpBitfields &&
      comp != kBmpAlphaBitfields)
    return Fail(reason, "unsupported compression " + Num(comp));
  if ((comp == kBmpRle8 && bpp != 8) || (comp == kBmpRle4 && bpp != 4) ||
      ((comp == kBmpBitfields || comp == kBmpAlphaBitfields) && bpp != 16 && bpp != 32))
    return Fail(reason, "compression " + Num(comp) + " does not fit " + Num(bpp) + " bits per pixel");

  if (height < 0) {
    info->top_down = true;
    height = -height;  // from a 32-bit field, so no overflow in 64 bits
  }
  if (width <= 0 || height == 0)
    return Fail(reason, "invalid size " + Num(static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0))) +
                            " x " + Num(static_cast<std::uint64_t>(height)));
  if (width > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels)
    return Fail(reason, "picture is too large (" + Num(static_cast<std::uint64_t>(width)) + " x " +
                            Num(static_cast<std::uint64_t>(height)) + " pixels)");
  info->width = static_cast<int>(width);
  info->height = static_cast<int>(height);
  info->row_bytes = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;

  // Colour masks: inside V2+ headers, after a 40-byte header, or defaults.
  std::size_t after_header = kFileHeaderSize + info->header_size;
  if (comp == kBmpBitfields || comp == kBmpAlphaBitfields) {
    const std::size_t mask_count = comp == kBmpAlphaBitfields ? 4 : 3;
    std::uint8_t masks[16];
    std::uint64_t at = kFileHeaderSize + kInfoHeaderSize;
    if (info->header_size == kInfoHeaderSize) after_header += 4 * mask_count;
    else if (info->header_size < kInfoHeaderSize + 4 * mask_count)
      return Fail(reason, "colour masks are missing");
    if (!src.ReadAt(at, masks, 4 * mask_count, reason)) return false;
    LeReader m(masks, 4 * mask_count);
    info->red_mask = m.U32();
    info->green_mask = m.U32();
    info->blue_mask = m.U32();
    if (mask_count == 4) info->alpha_mask = m.U32();
  }
  if ((bpp == 16 || bpp == 32) && (info->red_mask | info->green_mask | info->blue_mask) == 0) {
    info->red_mask = bpp == 16 ? 0x7C00 : 0xFF0000;
    info->green_mask = bpp == 16 ? 0x03E0 : 0x00FF00;
    info->blue_mask = bpp == 16 ? 0x001F : 0x0000FF;
  }

  // The palette sits between the headers and the pixels. A pixel offset that
  // leaves less room than declared shortens it.
  if (off_bits != 0 && off_bits < after_header)
    return Fail(reason, "pixel data offset " + Num(off_bits) + " lies inside the header");
  std::uint64_t entries = 0;
  if (bpp <= 8) {
    entries = info->colours_used != 0 && info->colours_used < (1u << bpp) ? info->colours_used
                                                                          : (1u << bpp);
    if (off_bits != 0) entries = std::min<std::uint64_t>(entries, (off_bits - after_header) / entry_size);
    if (entries == 0) return Fail(reason, "the palette is missing");
  }
  info->pixel_offset = off_bits != 0 ? off_bits
                                     : static_cast<std::uint32_t>(after_header + entries * entry_size);
  if (entries > 0) {
    std::uint8_t pal[256 * 4];
    if (!src.ReadAt(after_header, pal, static_cast<std::size_t>(entries * entry_size), reason))
      return false;
    info->palette.resize(static_cast<std::size_t>(entries));
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = pal + i * entry_size;
      info->palette[i] = Rgb(e[2], e[1], e[0]);
    }
    info->palette_entries = static_cast<int>(entries);
  }

  // Uncompressed pixels must all be there (the last row may lack its
  // padding); a compressed stream must at least start.
  if (comp == kBmpRle8 || comp == kBmpRle4) {
    if (info->pixel_offset >= file_size) return Fail(reason, "file is truncated");
  } else {
    const std::uint64_t need = info->pixel_offset + info->row_bytes * (info->height - 1) +
                               (static_cast<std::uint64_t>(width) * bpp + 7) / 8;
    if (need > file_size) return Fail(reason, "file is truncated");
  }
  return true;
}

bool DecodeBmpFrom(const ByteSource& src, const BmpInfo& info, int max_width, int max_height,
                   Colour background, Image* out, std::string* reason) {
  RowConverter conv;
  if (!conv.Init(info, reason)) return false;
  const int w = std::clamp(max_width, 0, info.width);
  const int h = std::clamp(max_height, 0, info.height);
  const bool rle = info.compression == kBmpRle8 || info.compression == kBmpRle4;
  if (!AllocateImage(w, h, background, out, reason)) return false;
  if (w == 0 || h == 0) return true;
  return rle ? DecodeRle(src, info, conv, out, reason)
             : DecodeUncompressed(src, info, conv, out, reason);
}

bool DecodeBmpFrom(const ByteSource& src, const BmpInfo& info, int max_width, int max_height,
                   Image* out, std::string* reason) {
  return DecodeBmpFrom(src, info, max_width, max_height, kBlack, out, reason);
}

bool ParseBmpInfo(const std::uint8_t* data, std::size_t size, BmpInfo* info, std::string* reason) {
  return ReadBmpInfo(MemoryByteSource(data, size), info, reason);
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, int max_width, int max_height,
               Image* out, std::string* reason) {
  MemoryByteSource src(data, size);
  BmpInfo info;
  return ReadBmpInfo(src, &info, reason) &&
         DecodeBmpFrom(src, info, max_width, max_height, out, reason);
}

}  // namespace sz
