/*
 * Turns packed bitmaps into a multi-bitmap file in memory and reads such a file back. The file is
 * a header of five 32-bit words, then the bitmap records, then a trailer with their count and
 * offsets; since the header points at the trailer, reading begins there. ReadMbmTrailer yields the
 * offsets, ReadMbmHeader validates one record, and only then may DecodeMbmBitmap or CheckMbmBitmap
 * touch its payload, because they trust the sizes found in the header. ReadMbm runs that sequence
 * for a whole file, while other callers can run the steps one bitmap at a time. Failures return
 * false with a text in the reason argument, and results are handed over only on success.
 */
#include "tools/bmconv/mbm.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "os/le.h"
#include "os/translate.h"
#include "tools/common/epoc_checksum.h"

namespace sz {

namespace {


// A compressed token of at most 4 bytes never expands to more than 384, so
// data that would have to grow more than this are refused before the buffer
// is allocated.
constexpr std::uint64_t kMaxExpansion = 192;

// Numbers bitmaps from 1 for the user, so index 0 is reported as bitmap 1. The result is false in
// every case, which lets callers set the reason and fail in one return statement.
bool BadBitmap(std::string* reason, std::size_t index, const std::string& what) {
  // Translators: {1} is a bitmap's number in the file, {2} what is wrong with it.
  *reason = Tr("bitmap {1}: {2}", {std::to_string(index + 1), what});
  return false;
}

}  // namespace

int TwipsFromResolution(int pixels, std::int32_t pixels_per_metre) {
  // A missing or negative resolution gives 0 twips; this test also keeps a zero from reaching the
  // division below.
  if (pixels_per_metre <= 0) return 0;
  // 1440 twips per inch, 25.4 mm per inch; both divisions truncate, in this
  // order, as the SDK tool does.
  const std::int64_t twips = std::int64_t{pixels} * 1440000 / 254 / pixels_per_metre;
  return static_cast<int>(twips);
}

// The result holds plain, uncompressed pixels. Its bitmap_size and compression are not set here,
// and EncodeMbm doesn't read them: it works out both from data when it writes the record. map256
// may be null when there is no user palette.
MbmBitmap MakeMbmBitmap(const Image& image, MbmMode mode, std::int32_t x_pixels_per_metre,
                        std::int32_t y_pixels_per_metre, const Colour256Map* map256) {
  MbmBitmap bm;
  bm.width = image.width;
  bm.height = image.height;
  bm.twips_width = TwipsFromResolution(image.width, x_pixels_per_metre);
  bm.twips_height = TwipsFromResolution(image.height, y_pixels_per_metre);
  bm.mode = mode;
  bm.header_size = kMbmHeaderSize;
  bm.data = PackMbmPixels(image, mode, map256);
  return bm;
}

// Takes bitmaps from MakeMbmBitmap or ReadMbm alike, since both leave unpacked pixels in data; the
// compression a bitmap had in its old file is ignored and chosen afresh. The file is built in a
// local buffer, so *out keeps its old value on failure. An empty list gives a file whose trailer
// is just a count of 0.
bool EncodeMbm(const std::vector<MbmBitmap>& bitmaps, bool compress, Bytes* out,
               std::string* reason) {
  // A compressed bitmap is never stored larger than its plain buffer, so this
  // is the most the file can take: it is reserved once and never moves.
  const std::uint64_t trailer_bytes = 4 + 4 * std::uint64_t{bitmaps.size()};
  std::uint64_t most = kMbmFileHeaderSize + trailer_bytes;
  for (const MbmBitmap& bm : bitmaps) most += kMbmHeaderSize + bm.data.size();
  Bytes file;
  file.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(most, std::numeric_limits<std::uint32_t>::max())));
  LeWriter w(&file);
  w.U32(kMbmFileStoreUid);
  w.U32(kMbmMultiBitmapUid);
  w.U32(0);
  w.U32(UidChecksum(kMbmFileStoreUid, kMbmMultiBitmapUid, 0));
  w.U32(0);  // trailer offset, patched below
  std::vector<std::uint32_t> offsets;
  offsets.reserve(bitmaps.size());
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    const MbmBitmap& bm = bitmaps[i];
    const std::size_t stride = MbmStride(bm.mode.bits_per_pixel, bm.width);
    // A reader derives the pixel length from width, height and depth alone, so a buffer of another
    // length would produce a record that can't be read back correctly.
    if (stride == 0 || bm.height < 1 ||
        bm.data.size() != stride * static_cast<std::size_t>(bm.height))
      return BadBitmap(reason, i, Tr("pixel buffer does not match its size and depth"));
    Bytes packed;
    const std::uint32_t compression =
        compress ? CompressMbmPixels(bm.data, bm.mode.bits_per_pixel, &packed) : kMbmNoCompression;
    // CompressMbmPixels may itself answer kMbmNoCompression even when compression was asked for;
    // the plain buffer is then written and packed is ignored.
    const Bytes& payload = compression == kMbmNoCompression ? bm.data : packed;
    // The trailer is counted in as well, before anything of this record is written. Every offset
    // and size narrowed to 32 bits below therefore keeps its value.
    if (file.size() + kMbmHeaderSize + payload.size() + trailer_bytes >
        std::numeric_limits<std::uint32_t>::max()) {
      *reason = Tr("the file would be larger than 4 GiB");
      return false;
    }
    offsets.push_back(static_cast<std::uint32_t>(file.size()));
    w.U32(static_cast<std::uint32_t>(kMbmHeaderSize + payload.size()));
    w.U32(kMbmHeaderSize);
    w.U32(static_cast<std::uint32_t>(bm.width));
    w.U32(static_cast<std::uint32_t>(bm.height));
    w.U32(static_cast<std::uint32_t>(bm.twips_width));
    w.U32(static_cast<std::uint32_t>(bm.twips_height));
    w.U32(static_cast<std::uint32_t>(bm.mode.bits_per_pixel));
    w.U32(bm.mode.colour ? 1 : 0);
    w.U32(0);  // palette entries: never stored
    w.U32(compression);
    w.Bytes(payload.data(), payload.size());
  }
  // Four 32-bit words precede the trailer offset, hence byte 16. This must run before the count is
  // appended, while the file's size is still the trailer's position.
  w.PatchU32(16, static_cast<std::uint32_t>(file.size()));
  w.U32(static_cast<std::uint32_t>(offsets.size()));
  for (std::uint32_t off : offsets) w.U32(off);
  *out = std::move(file);
  return true;
}

// Checks the file's identity and the trailer's bounds, but not where the listed offsets point;
// ReadMbmHeader does that for each one.
bool ReadMbmTrailer(const Bytes& file, std::vector<std::uint32_t>* offsets, std::string* reason) {
  LeReader r(file.data(), file.size());
  const std::uint32_t uid1 = r.U32(), uid2 = r.U32(), uid3 = r.U32(), checksum = r.U32();
  const std::uint32_t trailer = r.U32();
  // The comma expression stores the reason and then yields false as the return value.
  if (!r.ok()) return *reason = Tr("file is too short for a multi-bitmap file"), false;
  // Tested ahead of the general UID check, which would otherwise report a ROM image as not being a
  // multi-bitmap file.
  if (uid1 == kMbmRomImageUid)
    return *reason = Tr("ROM image multi-bitmap files are not supported"), false;
  if (uid1 != kMbmFileStoreUid || uid2 != kMbmMultiBitmapUid)
    return *reason = Tr("not a multi-bitmap file"), false;
  if (checksum != UidChecksum(uid1, uid2, uid3))
    return *reason = Tr("bad UID checksum"), false;
  r.Seek(trailer);
  const std::uint32_t count = r.U32();
  if (!r.ok() || trailer < kMbmFileHeaderSize)
    return *reason = Tr("trailer offset {1} is out of the file", {std::to_string(trailer)}), false;
  // Bounds the count before a vector of that length is allocated. With 8 bytes left after the
  // count there is room for 2 offsets, so a count of 3 is refused.
  if (count > (file.size() - r.pos()) / 4)
    return *reason = Tr("trailer lists {1} bitmaps, more than it holds", {std::to_string(count)}), false;
  offsets->assign(count, 0);
  for (auto& off : *offsets) off = r.U32();
  return true;
}

// Reads and validates one record without touching its pixels; data and image stay empty. *out is
// assigned only after the last check.
bool ReadMbmHeader(const Bytes& file, std::uint32_t offset, std::size_t index, MbmBitmap* out,
                   std::string* reason) {
  MbmBitmap bm;
  LeReader h(file.data(), file.size());
  h.Seek(offset);
  bm.bitmap_size = h.U32();
  bm.header_size = h.U32();
  // Read as signed, so a stored 0xFFFFFFFF becomes -1 and fails the test for dimensions below 1.
  const std::int32_t width = h.I32(), height = h.I32();
  bm.twips_width = h.I32();
  bm.twips_height = h.I32();
  const std::int32_t bpp = h.I32();
  const std::uint32_t colour = h.U32();
  bm.palette_entries = h.U32();
  bm.compression = h.U32();
  if (!h.ok()) return BadBitmap(reason, index, Tr("header is out of the file"));
  if (bm.header_size != kMbmHeaderSize)
    return BadBitmap(reason, index, Tr("unsupported header size {1}", {std::to_string(bm.header_size)}));
  // The subtraction can't wrap, because the header has already been read whole from this offset.
  if (bm.bitmap_size < kMbmHeaderSize || bm.bitmap_size > file.size() - offset)
    return BadBitmap(reason, index, Tr("size {1} does not fit the file", {std::to_string(bm.bitmap_size)}));
  if (width < 1 || height < 1)
    return BadBitmap(reason, index, Tr("bad dimensions {1} x {2}", {std::to_string(width), std::to_string(height)}));
  // The depth has to be accepted before MbmCompressionFor and MbmStride are called with it.
  if (!IsReadableMbmDepth(bpp)) return BadBitmap(reason, index, Tr("unsupported depth {1}", {std::to_string(bpp)}));
  if (colour > 1) return BadBitmap(reason, index, Tr("unsupported colour flag {1}", {std::to_string(colour)}));
  if (bm.palette_entries != 0) return BadBitmap(reason, index, Tr("bitmaps with a palette are not supported"));
  if (bm.compression != kMbmNoCompression && bm.compression != MbmCompressionFor(bpp))
    return BadBitmap(reason, index, Tr("unsupported compression {1} at {2} bits per pixel",
                                           {std::to_string(bm.compression), std::to_string(bpp)}));
  bm.width = width;
  bm.height = height;
  bm.mode = MbmMode{bpp, colour == 1};
  const std::uint64_t expected = std::uint64_t{MbmStride(bpp, width)} * static_cast<std::uint64_t>(height);
  const std::string too_large = Tr("bitmap of {1} x {2} pixels is too large",
                                   {std::to_string(width), std::to_string(height)});
  if (expected > kMbmMaxDataBytes)
    return BadBitmap(reason, index, too_large);
  const std::size_t payload_size = bm.bitmap_size - kMbmHeaderSize;
  if (bm.compression == kMbmNoCompression && payload_size < expected)
    return BadBitmap(reason, index, Tr("pixel data are truncated"));
  // Ten payload bytes, for example, may claim at most 1920 bytes of pixels.
  if (bm.compression != kMbmNoCompression && expected > payload_size * kMaxExpansion)
    return BadBitmap(reason, index, Tr("compressed data are too short for the bitmap"));
  // Decoded, each pixel takes four bytes whatever the depth.
  if (std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height) > kMbmMaxPixels)
    return BadBitmap(reason, index, too_large);
  *out = std::move(bm);
  return true;
}

// bm must come from ReadMbmHeader for the same file and offset, as the bounds are not checked
// again. The unpacked buffer stays in bm->data; the image is made only if picture is set.
bool DecodeMbmBitmap(const Bytes& file, std::uint32_t offset, std::size_t index, bool picture,
                     MbmBitmap* bm, std::string* reason) {
  const std::size_t expected = MbmStride(bm->mode.bits_per_pixel, bm->width) *
                               static_cast<std::size_t>(bm->height);
  const std::uint8_t* payload = file.data() + offset + kMbmHeaderSize;
  const std::size_t payload_size = bm->bitmap_size - kMbmHeaderSize;
  if (bm->compression == kMbmNoCompression) {
    // The header check allows a payload longer than the pixels need; the surplus bytes are left
    // out.
    bm->data.assign(payload, payload + expected);
  } else {
    std::string why;
    if (!DecompressMbmPixels(payload, payload_size, bm->compression, expected, &bm->data, &why))
      return BadBitmap(reason, index, why);
  }
  if (picture) bm->image = UnpackMbmPixels(bm->data.data(), bm->width, bm->height, bm->mode);
  return true;
}

// Passes a null output to the decompressor, so the data are tested without keeping the pixels.
bool CheckMbmBitmap(const Bytes& file, std::uint32_t offset, std::size_t index,
                    const MbmBitmap& bm, std::string* reason) {
  if (bm.compression == kMbmNoCompression) return true;  // its size was checked with the header
  const std::size_t expected = MbmStride(bm.mode.bits_per_pixel, bm.width) *
                               static_cast<std::size_t>(bm.height);
  std::string why;
  if (!DecompressMbmPixels(file.data() + offset + kMbmHeaderSize, bm.bitmap_size - kMbmHeaderSize,
                           bm.compression, expected, nullptr, &why))
    return BadBitmap(reason, index, why);
  return true;
}

bool ReadMbm(const Bytes& file, std::vector<MbmBitmap>* bitmaps, std::string* reason,
             bool pictures) {
  std::vector<std::uint32_t> offsets;
  if (!ReadMbmTrailer(file, &offsets, reason)) return false;
  // Every header first: a file listing one bitmap many times is refused
  // before any buffer is allocated.
  std::vector<MbmBitmap> result(offsets.size());
  std::uint64_t total = 0, pixels = 0;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (!ReadMbmHeader(file, offsets[i], i, &result[i], reason)) return false;
    total += MbmStride(result[i].mode.bits_per_pixel, result[i].width) *
             static_cast<std::uint64_t>(result[i].height);
    pixels += static_cast<std::uint64_t>(result[i].width) * static_cast<std::uint64_t>(result[i].height);
    // Sums are tested after each header, and a bitmap listed twice counts twice because it would
    // get two buffers. The pixel limit applies even when no pictures are asked for.
    if (total > kMbmMaxDataBytes || pixels > kMbmMaxTotalPixels)
      return *reason = Tr("its bitmaps add up to more than {1} bytes or {2} pixels",
                          {std::to_string(kMbmMaxDataBytes), std::to_string(kMbmMaxTotalPixels)}),
             false;
  }
  for (std::size_t i = 0; i < offsets.size(); ++i)
    if (!DecodeMbmBitmap(file, offsets[i], i, pictures, &result[i], reason)) return false;
  *bitmaps = std::move(result);
  return true;
}

}  // namespace sz
