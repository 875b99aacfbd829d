#include "pictures/bmp_read.h"

#include <algorithm>
#include <bit>
#include <new>

#include "os/le.h"
#include "pictures/picture_file.h"
#include "os/translate.h"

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

bool Reject(std::string* reason, std::string text) {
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
        return Reject(reason, Tr("invalid colour masks"));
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

// Uncompressed pixels: only the rows (and the bytes of each row) the window
// needs are read, in the order the file stores them, so the file is read
// forwards. Rows whose used part is small are read one by one; rows used
// (nearly) whole are read in chunks of consecutive stored rows.
bool DecodeUncompressed(const ByteSource& src, const BmpInfo& info, const RowConverter& conv,
                        RowBands& out, std::string* reason) {
  const int w = out.width(), h = out.height();
  const std::size_t used = (static_cast<std::size_t>(w) * info.bits_per_pixel + 7) / 8;
  const std::uint64_t row_bytes = info.row_bytes;
  // The window's rows are stored consecutively, from `first_stored` on; the
  // k-th of them in the file is window row window_row(k).
  const std::uint64_t first_stored = info.top_down ? 0 : static_cast<std::uint64_t>(info.height - h);
  auto window_row = [&](int k) { return info.top_down ? k : h - 1 - k; };
  auto stored_at = [&](int k) { return info.pixel_offset + (first_stored + static_cast<std::uint64_t>(k)) * row_bytes; };
  if (used * 2 < row_bytes || row_bytes > kChunkBytes) {
    std::vector<std::uint8_t> buf(used);
    for (int k = 0; k < h; ++k) {
      if (!src.ReadAt(stored_at(k), buf.data(), used, reason)) return false;
      Colour* row = out.Row(window_row(k));
      if (!row) return false;
      conv.Convert(buf.data(), w, row);
    }
    return true;
  }
  // No bigger than the window needs: small pictures are the common case.
  const int per_chunk = std::min(h, static_cast<int>(kChunkBytes / row_bytes));
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(per_chunk) * row_bytes);
  for (int k0 = 0; k0 < h; k0 += per_chunk) {
    const int n = std::min(per_chunk, h - k0);
    // The last stored row of the span may lack its padding: read only its
    // used bytes.
    const std::size_t span = static_cast<std::size_t>((n - 1) * row_bytes + used);
    if (!src.ReadAt(stored_at(k0), buf.data(), span, reason)) return false;
    for (int i = 0; i < n; ++i) {
      Colour* row = out.Row(window_row(k0 + i));
      if (!row) return false;
      conv.Convert(buf.data() + i * row_bytes, w, row);
    }
  }
  return true;
}

// A run-length stream read forwards through a buffer that always shows a
// whole command: Need(n) makes n bytes visible (the longest command, an
// absolute run of 255 pixels with its padding, is 2 + 256 bytes).
class RleInput {
 public:
  RleInput(const ByteSource& src, std::uint64_t start)
      : src_(src), pos_(start), buffer_(kBufferBytes + kLongestCommand) {}

  // At least n bytes from p() on; false with a reason at the end of the
  // source or on a read error.
  bool Need(std::size_t n, std::string* reason) {
    return static_cast<std::size_t>(end_ - p_) >= n || Refill(n, reason);
  }
  // As many bytes as the longest command, unless the source ends first;
  // false only on a read error.
  bool Ahead(std::string* reason) {
    return static_cast<std::size_t>(end_ - p_) >= kLongestCommand || Refill(0, reason);
  }
  const std::uint8_t* p() const { return p_; }
  // Commands starting before this point lie whole in the buffer.
  const std::uint8_t* safe_end() const {
    return end_ - std::min<std::size_t>(kLongestCommand, static_cast<std::size_t>(end_ - p_));
  }
  void Skip(std::size_t n) { p_ += n; }
  void SkipTo(const std::uint8_t* p) { p_ = p; }

 private:
  static constexpr std::size_t kBufferBytes = 64 * 1024;
  static constexpr std::size_t kLongestCommand = 2 + 256;

  bool Refill(std::size_t n, std::string* reason) {
    const std::size_t kept = static_cast<std::size_t>(end_ - p_);
    std::copy(p_, end_, buffer_.data());
    const std::uint64_t left = src_.size() > pos_ ? src_.size() - pos_ : 0;
    const std::size_t more =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size() - kept));
    if (more > 0 && !src_.ReadAt(pos_, buffer_.data() + kept, more, reason)) return false;
    pos_ += more;
    p_ = buffer_.data();
    end_ = p_ + kept + more;
    if (kept + more >= n) return true;
    *reason = Tr("file is truncated");
    return false;
  }

  const ByteSource& src_;
  std::uint64_t pos_;  // of the first byte not yet in the buffer
  std::vector<std::uint8_t> buffer_;
  const std::uint8_t* p_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

// Walks the runs and absolute pixels of a row outside the window from `p`
// on, moving *x as they would, without expanding them. Stops before any
// other command (end of line or bitmap, delta) and at `stop`; returns where
// it stopped.
//
// A file of short runs and literals mixed at random is the costly case: one
// command at a time, each waits for the one before, and a branch on its kind
// is mispredicted often. So four commands are looked at together without
// branches: those up to and including the first absolute run are taken.
const std::uint8_t* SkipPixelCommands(const std::uint8_t* p, const std::uint8_t* stop, bool rle4,
                                      std::int64_t* x) {
  constexpr int kGroup = 4;  // commands looked at together
  const std::uint32_t nibbles = rle4 ? 1 : 0;
  std::int64_t at = *x;
  while (p + 2 * kGroup <= stop) {
    std::uint64_t taken = ~std::uint64_t{0};  // all ones while commands are taken
    std::uint64_t advance = 0, pixels = 0, other = 0;
    auto look_at = [&](int i) {  // called four times, not looped: compilers keep the loop
      const std::uint32_t count = p[2 * i], value = p[2 * i + 1];
      const std::uint64_t absolute = 0 - std::uint64_t{count == 0};
      other |= taken & absolute & (0 - std::uint64_t{value < 3});
      // Literal bytes are padded to an even number.
      const std::uint64_t literal_bytes = (((value + nibbles) >> nibbles) + 1) & ~1u;
      advance += taken & (2 + (literal_bytes & absolute));
      pixels += taken & (count + (value & absolute));
      taken &= ~absolute;
    };
    look_at(0), look_at(1), look_at(2), look_at(3);
    if (other) break;
    at += static_cast<std::int64_t>(pixels);
    p += advance;
  }
  *x = at;
  return p;
}

// Run-length pixels (RLE8, RLE4) are read as a stream from the start: the
// commands of a row depend on all before it. Only pixels inside the window
// are expanded; commands outside it are skipped whole (a run by its count,
// absolute pixels by their bytes). Pixels the stream skips (delta, early end
// of line or bitmap) keep the background. A top-down stream stops once the
// window is complete.
//
// Pixels past the right edge are dropped. x is not held at the edge: within
// a row it only grows, so once past the edge, however far, nothing more of
// the row shows.
bool DecodeRle(const ByteSource& src, const BmpInfo& info, const RowConverter& conv,
               RowBands& out, std::string* reason) {
  RleInput in(src, info.pixel_offset);
  const bool rle4 = info.compression == kBmpRle4;
  const std::int64_t height = info.height;
  const std::int64_t w = out.width(), h = out.height();
  std::int64_t x = 0, row = 0;  // row: stored row index, 0 = first in the file
  Colour* line = nullptr;       // the window's row of `row`, if it has one
  auto enter_row = [&] {
    const std::int64_t y = info.top_down ? row : height - 1 - row;
    line = row < height && y < h ? out.Row(static_cast<int>(y)) : nullptr;
    return line || !out.refused();
  };
  // Rows still to come can matter only while they can land in the window.
  auto done = [&] { return row >= height || (info.top_down && row >= h); };
  if (!enter_row()) return false;
  while (!done()) {
    if (!line) {
      if (!in.Ahead(reason)) return false;
      in.SkipTo(SkipPixelCommands(in.p(), in.safe_end(), rle4, &x));
    }
    if (!in.Need(2, reason)) return false;
    const int count = in.p()[0], value = in.p()[1];
    in.Skip(2);
    if (count > 0) {  // a run: one index (RLE8) or two alternating (RLE4)
      if (line && x < w) {
        Colour* o = line + x;
        const std::int64_t m = std::min<std::int64_t>(count, w - x);
        if (!rle4) {
          std::fill_n(o, m, conv.Index(value));
        } else {
          const Colour c[2] = {conv.Index(value >> 4), conv.Index(value & 15)};
          for (std::int64_t i = 0; i < m; ++i) o[i] = c[i & 1];
        }
      }
      x += count;
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
      if (!enter_row()) return false;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta: move right and down
      if (!in.Need(2, reason)) return false;
      const int dx = in.p()[0], dy = in.p()[1];
      in.Skip(2);
      x += dx;
      if (dy > 0) {
        row += dy;
        if (!enter_row()) return false;
      }
    } else {  // absolute: `value` literal pixels, padded to a 16-bit boundary
      const int n = value;
      const std::size_t bytes = static_cast<std::size_t>(rle4 ? (n + 1) / 2 : n);
      const std::size_t padded = bytes + (bytes & 1);
      if (!in.Need(padded, reason)) return false;
      if (line && x < w) {
        const std::uint8_t* b = in.p();
        Colour* o = line + x;
        const std::int64_t m = std::min<std::int64_t>(n, w - x);
        if (!rle4) {
          for (std::int64_t i = 0; i < m; ++i) o[i] = conv.Index(b[i]);
        } else {
          for (std::int64_t i = 0; i < m; ++i) o[i] = conv.Index(i & 1 ? b[i >> 1] & 15 : b[i >> 1] >> 4);
        }
      }
      in.Skip(padded);
      x += n;
    }
  }
  return true;
}

}  // namespace

bool ReadBmpInfo(const ByteSource& src, BmpInfo* info, std::string* reason) {
  *info = BmpInfo{};
  const std::uint64_t file_size = src.size();
  if (file_size < 2) return Reject(reason, file_size == 0 ? Tr("file is empty") : Tr("file is truncated"));
  std::uint8_t head[kFileHeaderSize + kV5HeaderSize] = {};
  const std::size_t head_len =
      static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, file_size));
  if (!src.ReadAt(0, head, head_len, reason)) return false;
  if (head[0] != 'B' || head[1] != 'M') return Reject(reason, Tr("not a BMP picture"));
  if (head_len < kFileHeaderSize + 4) return Reject(reason, Tr("file is truncated"));

  LeReader r(head, head_len);
  r.Skip(2);
  info->file_size_field = r.U32();
  r.Skip(4);
  const std::uint32_t off_bits = r.U32();
  info->header_size = r.U32();
  if (!KnownHeaderSize(info->header_size))
    return Reject(reason, Tr("unsupported header size {1}", {Num(info->header_size)}));
  if (kFileHeaderSize + info->header_size > head_len) return Reject(reason, Tr("file is truncated"));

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
      return Reject(reason, Tr("unsupported compression {1} (OS/2)", {Num(info->compression)}));
  }

  // Depth and compression must agree before any size is worked out.
  const int bpp = info->bits_per_pixel;
  const std::uint32_t comp = info->compression;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return Reject(reason, Tr("unsupported bit depth {1}", {Num(bpp)}));
  if (comp != kBmpRgb && comp != kBmpRle8 && comp != kBmpRle4 && comp != kBmpBitfields &&
      comp != kBmpAlphaBitfields)
    return Reject(reason, Tr("unsupported compression {1}", {Num(comp)}));
  if ((comp == kBmpRle8 && bpp != 8) || (comp == kBmpRle4 && bpp != 4) ||
      ((comp == kBmpBitfields || comp == kBmpAlphaBitfields) && bpp != 16 && bpp != 32))
    return Reject(reason, Tr("compression {1} does not fit {2} bits per pixel", {Num(comp), Num(bpp)}));

  if (height < 0) {
    info->top_down = true;
    height = -height;  // from a 32-bit field, so no overflow in 64 bits
  }
  if (width <= 0 || height == 0)
    return Reject(reason, Tr("invalid size {1} x {2}",
                             {Num(static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0))),
                              Num(static_cast<std::uint64_t>(height))}));
  if (width > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels)
    return Reject(reason, Tr("picture is too large ({1} x {2} pixels)",
                             {Num(static_cast<std::uint64_t>(width)), Num(static_cast<std::uint64_t>(height))}));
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
      return Reject(reason, Tr("colour masks are missing"));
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
    return Reject(reason, Tr("pixel data offset {1} lies inside the header", {Num(off_bits)}));
  std::uint64_t entries = 0;
  if (bpp <= 8) {
    entries = info->colours_used != 0 && info->colours_used < (1u << bpp) ? info->colours_used
                                                                          : (1u << bpp);
    if (off_bits != 0) entries = std::min<std::uint64_t>(entries, (off_bits - after_header) / entry_size);
    if (entries == 0) return Reject(reason, Tr("the palette is missing"));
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
    if (info->pixel_offset >= file_size) return Reject(reason, Tr("file is truncated"));
  } else {
    const std::uint64_t need = info->pixel_offset + info->row_bytes * (info->height - 1) +
                               (static_cast<std::uint64_t>(width) * bpp + 7) / 8;
    if (need > file_size) return Reject(reason, Tr("file is truncated"));
  }
  return true;
}

bool DecodeBmpFrom(const ByteSource& src, const BmpInfo& info, const DecodeWindow& window,
                   RowSink& sink, std::string* reason) {
  RowConverter conv;
  if (!conv.Init(info, reason)) return false;
  const int w = std::clamp(window.max_width, 0, info.width);
  const int h = std::clamp(window.max_height, 0, info.height);
  try {
    const bool rle = info.compression == kBmpRle8 || info.compression == kBmpRle4;
    RowBands out(&sink, w, h, window, /*writes_whole_rows=*/!rle);
    if (w > 0 && h > 0 && !(rle ? DecodeRle(src, info, conv, out, reason)
                                : DecodeUncompressed(src, info, conv, out, reason)))
      return false;
    return out.Finish();
  } catch (const std::bad_alloc&) {
    return Reject(reason, Tr("not enough memory for a {1} x {2} picture", {Num(w), Num(h)}));
  }
}

bool DecodeBmpFrom(const ByteSource& src, const BmpInfo& info, int max_width, int max_height,
                   Colour background, Image* out, std::string* reason) {
  ImageSink sink(out);
  return DecodeBmpFrom(src, info, {max_width, max_height, background, 0}, sink, reason);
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
