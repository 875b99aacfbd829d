// Multi-bitmap files (.mbm): the phone's bitmap container, in the file-store
// form its SDK's bitmap converter writes.
//
// Layout, all integers little-endian:
//   0    uid1 0x10000037, uid2 0x10000042, uid3 0, uid checksum 0x47396439
//   16   u32 file offset of the trailer
//   20   the bitmaps back to back, no alignment: a 40-byte header, then the
//        pixel data (compressed or not, any byte count)
//   ...  trailer: u32 count, then count u32 file offsets of the bitmaps
// The bitmap header is ten int32: bitmap size (header + data), header size
// (40), width, height, width and height in twips, bits per pixel, colour flag
// (0 grey, 1 colour), palette entries (0) and compression (mbm_codec.h).
// Pixel data are described in mbm_codec.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/file_util.h"
#include "raster/image.h"
#include "tools/bmconv/mbm_codec.h"

namespace sz {

constexpr std::uint32_t kMbmFileStoreUid = 0x10000037;
constexpr std::uint32_t kMbmMultiBitmapUid = 0x10000042;
constexpr std::uint32_t kMbmRomImageUid = 0x10000041;
constexpr std::uint32_t kMbmHeaderSize = 40;
constexpr std::size_t kMbmFileHeaderSize = 20;

// Largest uncompressed pixel buffer of one bitmap this code writes or reads,
// and the most ReadMbm keeps for a whole file.
constexpr std::size_t kMbmMaxDataBytes = std::size_t{1} << 28;
// Most pixels of one bitmap read or written (4096 x 4096, far beyond any
// phone's screen): decoded, each pixel takes four bytes.
constexpr std::uint64_t kMbmMaxPixels = std::uint64_t{1} << 24;
// Most pixels ReadMbm decodes for a whole file.
constexpr std::uint64_t kMbmMaxTotalPixels = 4 * kMbmMaxPixels;

struct MbmBitmap {
  int width = 0;
  int height = 0;
  int twips_width = 0;
  int twips_height = 0;
  MbmMode mode;
  // The header fields as stored. ReadMbm fills them; EncodeMbm works them out
  // itself and ignores these.
  std::uint32_t bitmap_size = 0;
  std::uint32_t header_size = 0;
  std::uint32_t palette_entries = 0;
  std::uint32_t compression = kMbmNoCompression;
  // The uncompressed stored buffer, MbmStride * height bytes, padding
  // included (mbm_codec.h).
  Bytes data;
  // The pixels as colours (ReadMbm only; see UnpackMbmPixels).
  Image image;
};


// A size in twips from a size in pixels and a resolution; 0 when the
// resolution is not positive.
int TwipsFromResolution(int pixels, std::int32_t pixels_per_metre);

// One bitmap from a picture: packed at `mode` (grey remap included), twips
// from the resolution. `map256` maps 8-bit colour (null: fixed palette).
MbmBitmap MakeMbmBitmap(const Image& image, MbmMode mode, std::int32_t x_pixels_per_metre,
                        std::int32_t y_pixels_per_metre, const Colour256Map* map256 = nullptr);

// The whole file, bitmaps in order. With `compress` each bitmap gets its
// depth's compressor and is stored plain when that gives up. Fails (bare
// reason) when a bitmap's buffer does not match its size and depth or the
// file would pass 4 GiB.
bool EncodeMbm(const std::vector<MbmBitmap>& bitmaps, bool compress, Bytes* out,
               std::string* reason);

// Reads every bitmap of a file-store MBM: header fields, uncompressed buffer
// and pixels. Refuses (bare reason) anything it does not fully understand:
// other UIDs (ROM images included), bad offsets or sizes, unknown depths or
// compressions, palettes, data that do not decode to exactly the buffer, a
// bitmap of more than kMbmMaxPixels, and bitmaps whose buffers add up to
// more than kMbmMaxDataBytes or kMbmMaxTotalPixels (a file listing one
// bitmap many times).
// Without `pictures`, `image` stays empty.
bool ReadMbm(const Bytes& file, std::vector<MbmBitmap>* bitmaps, std::string* reason,
             bool pictures = true);

// The pieces of ReadMbm, for readers that need only some bitmaps or only
// their headers; memory then follows what is asked for, not what the file
// claims.
//
// The file's UIDs and trailer: the file offset of each bitmap's header, in
// order (at most one per four bytes of the file).
bool ReadMbmTrailer(const Bytes& file, std::vector<std::uint32_t>* offsets, std::string* reason);
// Bitmap `index` (counted from 0; reasons name it from 1), whose header is at
// `offset`: its header fields checked against the file and the limits above,
// `data` and `image` left empty.
bool ReadMbmHeader(const Bytes& file, std::uint32_t offset, std::size_t index, MbmBitmap* bm,
                   std::string* reason);
// Then its uncompressed buffer, and with `picture` its pixels as colours.
bool DecodeMbmBitmap(const Bytes& file, std::uint32_t offset, std::size_t index, bool picture,
                     MbmBitmap* bm, std::string* reason);
// Or only whether its data decode to exactly its buffer, allocating nothing.
bool CheckMbmBitmap(const Bytes& file, std::uint32_t offset, std::size_t index,
                    const MbmBitmap& bm, std::string* reason);

}  // namespace sz
