// Small files that claim to be huge, built in memory for the tests and the
// benchmarks of the readers' budgets: multi-bitmap files listing one bitmap
// many times or claiming vast bitmaps, and installation files laid out by
// hand (records sharing one stored block, blocks that inflate a
// thousandfold), which no honest writer makes. Header only, no test
// framework: bench/ uses it too.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/theme.h"
#include "os/le.h"
#include "tools/bmconv/mbm.h"
#include "tools/common/epoc_checksum.h"
#include "tools/makesis/sis_format.h"

namespace sz::hostile {

// An MBM holding `bitmap` once and listing it `times` in its trailer.
inline Bytes MbmListingOneBitmap(const MbmBitmap& bitmap, std::size_t times) {
  Bytes file;
  std::string why;
  EncodeMbm({bitmap}, true, &file, &why);
  LeReader r(file.data(), file.size());
  r.Seek(16);
  const std::uint32_t trailer = r.U32();
  file.resize(trailer);
  LeWriter w(&file);
  w.U32(static_cast<std::uint32_t>(times));
  for (std::size_t i = 0; i < times; ++i) w.U32(static_cast<std::uint32_t>(kMbmFileHeaderSize));
  return file;
}

// An MBM of one bitmap claiming `width` x `height` at `mode`, its pixel data
// one run of white as long as the run-length coding allows (64 to 96 times
// smaller than the buffer it claims).
inline Bytes MbmOfOneRun(int width, int height, MbmMode mode) {
  const std::uint64_t plain = std::uint64_t{MbmStride(mode.bits_per_pixel, width)} *
                              static_cast<std::uint64_t>(height);
  const std::uint32_t unit = mode.bits_per_pixel == 24 ? 3 : mode.bits_per_pixel == 16 ? 2 : 1;
  Bytes data;
  for (std::uint64_t left = plain / unit; left > 0;) {
    const std::uint64_t n = left < 128 ? left : 128;
    data.push_back(static_cast<std::uint8_t>(n - 1));
    for (std::uint32_t k = 0; k < unit; ++k) data.push_back(0xFF);
    left -= n;
  }
  Bytes file;
  LeWriter w(&file);
  w.U32(kMbmFileStoreUid), w.U32(kMbmMultiBitmapUid), w.U32(0);
  w.U32(UidChecksum(kMbmFileStoreUid, kMbmMultiBitmapUid, 0));
  w.U32(static_cast<std::uint32_t>(kMbmFileHeaderSize + kMbmHeaderSize + data.size()));
  w.U32(static_cast<std::uint32_t>(kMbmHeaderSize + data.size())), w.U32(kMbmHeaderSize);
  w.U32(static_cast<std::uint32_t>(width)), w.U32(static_cast<std::uint32_t>(height));
  w.U32(0), w.U32(0), w.U32(static_cast<std::uint32_t>(mode.bits_per_pixel));
  w.U32(mode.colour ? 1 : 0), w.U32(0), w.U32(MbmCompressionFor(mode.bits_per_pixel));
  w.Bytes(data.data(), data.size());
  w.U32(1), w.U32(static_cast<std::uint32_t>(kMbmFileHeaderSize));
  return file;
}

// A zlib stream (level 9) of `size` bytes of `value`, made without holding
// them.
inline Bytes ZlibOfRepeats(std::uint64_t size, std::uint8_t value = 0) {
  z_stream zs{};
  deflateInit(&zs, 9);
  const Bytes chunk(1 << 16, value);
  Bytes out;
  std::uint8_t buf[1 << 14];
  for (std::uint64_t left = size;;) {
    const std::size_t n = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
    zs.next_in = const_cast<Bytef*>(chunk.data());
    zs.avail_in = static_cast<uInt>(n);
    left -= n;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      zs.next_out = buf;
      zs.avail_out = sizeof buf;
      rc = deflate(&zs, flush);
      out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
    } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    if (left == 0) break;
  }
  deflateEnd(&zs);
  return out;
}

inline Bytes Zlib(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

// An installation file laid out by hand: one language (EN), no
// dependencies, compressed data; each record a plain file whose data is one
// of `blocks`, which records may share.
struct SisBlock {
  Bytes stored;                // a zlib stream, as stored
  std::uint32_t original = 0;  // the length it claims once inflated
};
struct SisFileLine {
  std::string source, destination;  // ASCII
  std::size_t block = 0;            // index into the blocks
};

inline Bytes RawSis(const std::vector<SisFileLine>& lines, const std::vector<SisBlock>& blocks) {
  auto utf16 = [](const std::string& s) {
    Bytes b;
    for (char c : s) b.push_back(static_cast<std::uint8_t>(c)), b.push_back(0);
    return b;
  };
  const std::uint32_t records_at = kSisHeaderSize + 2;
  const std::uint32_t names_at = records_at + 48 * static_cast<std::uint32_t>(lines.size());
  Bytes strings;
  std::vector<std::uint32_t> string_at;
  const std::uint32_t strings_at = names_at + 8;
  const Bytes name = utf16("Hostile");
  strings.insert(strings.end(), name.begin(), name.end());
  for (const SisFileLine& l : lines) {
    for (const std::string* s : {&l.source, &l.destination}) {
      string_at.push_back(strings_at + static_cast<std::uint32_t>(strings.size()));
      const Bytes u = utf16(*s);
      strings.insert(strings.end(), u.begin(), u.end());
    }
  }
  std::vector<std::uint32_t> block_at;
  std::uint32_t code_at = strings_at + static_cast<std::uint32_t>(strings.size());
  for (const SisBlock& b : blocks) {
    block_at.push_back(code_at);
    code_at += static_cast<std::uint32_t>(b.stored.size());
  }
  Bytes file;
  LeWriter w(&file);
  w.U32(0x10201234), w.U32(kSisUid2Er6), w.U32(kSisUid3);
  w.U32(UidChecksum(0x10201234, kSisUid2Er6, kSisUid3));
  w.U16(0);  // CRC, below
  w.U16(1), w.U16(static_cast<std::uint16_t>(lines.size())), w.U16(0);
  w.U16(0), w.U16(0), w.U16(u'!'), w.U16(0);
  w.U32(kSisInstallerVersion), w.U16(kSisOptUnicode), w.U16(0), w.U16(1), w.U16(0), w.U32(0);
  w.U32(kSisHeaderSize), w.U32(records_at), w.U32(names_at), w.U32(0), w.U32(names_at), w.U32(0);
  w.U32(names_at), w.U32(0), w.U32(0);
  for (int i = 0; i < 16; ++i) w.U8(0);
  w.U16(1);  // EN
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const SisFileLine& l = lines[i];
    const SisBlock& b = blocks[l.block];
    w.U32(kRecFile), w.U32(kFileStandard), w.U32(0);
    w.U32(static_cast<std::uint32_t>(2 * l.source.size())), w.U32(string_at[2 * i]);
    w.U32(static_cast<std::uint32_t>(2 * l.destination.size())), w.U32(string_at[2 * i + 1]);
    w.U32(static_cast<std::uint32_t>(b.stored.size())), w.U32(block_at[l.block]);
    w.U32(b.original), w.U32(0), w.U32(0);
  }
  w.U32(static_cast<std::uint32_t>(name.size())), w.U32(strings_at);
  w.Bytes(strings.data(), strings.size());
  for (const SisBlock& b : blocks) w.Bytes(b.stored.data(), b.stored.size());
  const std::uint16_t crc = SisFileCrc(file.data(), file.size());
  file[kSisCrcOffset] = static_cast<std::uint8_t>(crc);
  file[kSisCrcOffset + 1] = static_cast<std::uint8_t>(crc >> 8);
  return file;
}

// A theme's installation file around `eidpic` (the bytes of EidPic.mbm,
// stored as `eidpic_block` claims when given): four plain wallpapers, the
// first as the background, and `extra` further lines all sharing the one
// block `extra_block`.
inline Bytes ThemeSis(const SisBlock& eidpic_block, std::size_t extra = 0,
                      const SisBlock& extra_block = {}) {
  std::vector<SisBlock> blocks = {eidpic_block};
  std::vector<SisFileLine> lines = {{"EidPic.mbm", "!:\\system\\apps\\t\\EidPic.mbm", 0}};
  for (int p = 1; p <= kPaletteCount; ++p) {
    Bytes mbm;
    std::string why;
    EncodeMbm({MakeMbmBitmap(Image::Make(kScreenWidth - 2, kWallpaperHeight, 0x102030 * p), {24, true}, 0, 0)},
              true, &mbm, &why);
    blocks.push_back({Zlib(mbm), static_cast<std::uint32_t>(mbm.size())});
    const std::string n = "Wallpaper" + std::to_string(p) + ".mbm";
    lines.push_back({n, "!:\\system\\apps\\t\\" + n, blocks.size() - 1});
  }
  lines.push_back({"Wallpaper1.mbm", "c:\\system\\data\\Backgroundimage.mbm", 1});
  if (extra) blocks.push_back(extra_block);
  for (std::size_t i = 0; i < extra; ++i)
    lines.push_back({"x.dat", "!:\\system\\apps\\t\\extra" + std::to_string(i) + ".dat", blocks.size() - 1});
  return RawSis(lines, blocks);
}

inline SisBlock Compressed(const Bytes& data) {
  return {Zlib(data), static_cast<std::uint32_t>(data.size())};
}

// The five files of the attack campaign, each small, each claiming
// gigabytes when read without a budget. The MBMs for bmconv, and the same
// wrapped as a theme's EidPic.mbm for the theme reader and dumpsis.
struct Bomb {
  std::string name;
  Bytes mbm;  // empty for the two that are installation files only
  Bytes sis;
};

// A theme's EidPic.mbm as "Save SIS" makes it: the banner, then four tops.
inline Bytes ThemeEidPic() {
  std::vector<MbmBitmap> bitmaps = {
      MakeMbmBitmap(Image::Make(kScreenWidth, kBannerHeight, 0x336699), {24, true}, 0, 0)};
  for (int p = 1; p <= kPaletteCount; ++p)
    bitmaps.push_back(MakeMbmBitmap(Image::Make(kScreenWidth, kTopBandHeight, 0x204060 * p), {24, true}, 0, 0));
  Bytes file;
  std::string why;
  EncodeMbm(bitmaps, true, &file, &why);
  return file;
}

inline Bytes ListedMbm() {
  return MbmListingOneBitmap(MakeMbmBitmap(Image::Make(kScreenWidth, kTopBandHeight, 0x808080),
                                           {24, true}, 0, 0),
                             50000);
}

// `inflated_block`: the size of the block that truly inflates to that much
// (1 GiB in the campaign; tests use less).
inline std::vector<Bomb> Bombs(std::uint64_t inflated_block = std::uint64_t{1} << 30) {
  std::vector<Bomb> bombs;
  const Bytes listed = ListedMbm();
  bombs.push_back({"one bitmap listed 50000 times", listed, ThemeSis(Compressed(listed))});
  const Bytes one_bit = MbmOfOneRun(65536, 32768, {1, false});
  bombs.push_back({"1-bit 65536 x 32768 bitmap", one_bit, ThemeSis(Compressed(one_bit))});
  bombs.push_back({"20000 lines sharing one block", {},
                   ThemeSis(Compressed(ThemeEidPic()), 20000, Compressed(Bytes(150000, 7)))});
  bombs.push_back({"a block inflating to " + std::to_string(inflated_block >> 20) + " MiB", {},
                   ThemeSis({ZlibOfRepeats(inflated_block), static_cast<std::uint32_t>(inflated_block)})});
  const Bytes big = MbmOfOneRun(9000, 9000, {24, true});
  bombs.push_back({"24-bit 9000 x 9000 bitmap", big, ThemeSis(Compressed(big))});
  return bombs;
}

}  // namespace sz::hostile
