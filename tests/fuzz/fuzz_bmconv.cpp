// Fuzzes bmconv's readers and checks its codecs against them. The first byte
// picks a depth; the rest is read both as a source BMP and as an MBM.
//   BMP:  read as bmconv reads it; a picture that is accepted is packed at
//         the depth, written compressed, read back: the stored buffer must
//         come back unchanged.
//   MBM:  read; an accepted file is read again piece by piece (the same
//         buffers), written again, compressed and plain, and read back: the
//         pixels must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/bmconv/bmp_source.h"
#include "tools/bmconv/mbm.h"

namespace {

constexpr sz::MbmMode kModes[] = {{1, false}, {2, false}, {4, false}, {8, false}, {4, true},
                                  {8, true},  {12, true}, {16, true}, {24, true}};

void Check(bool ok) {
  if (!ok) std::abort();
}

void FuzzBmp(const sz::Bytes& file, sz::MbmMode mode) {
  sz::SourceBmp bmp;
  std::string why;
  // Sides are kept small so RLE pictures stay within the fuzzer's memory.
  if (sz::ReadSourceBmp(file, &bmp, &why, 512) != sz::SourceBmpStatus::kOk) return;
  const sz::MbmBitmap bm = sz::MakeMbmBitmap(bmp.image, mode, bmp.x_pixels_per_metre, bmp.y_pixels_per_metre);
  sz::Bytes mbm;
  Check(sz::EncodeMbm({bm}, true, &mbm, &why));
  std::vector<sz::MbmBitmap> back;
  Check(sz::ReadMbm(mbm, &back, &why));
  Check(back.size() == 1 && back[0].width == bm.width && back[0].height == bm.height);
  // 12-bit padding words come back as 0x0FFF; everything else exactly.
  if (mode.bits_per_pixel != 12) Check(back[0].data == bm.data);
  else Check(sz::SamePixels(back[0].image, sz::UnpackMbmPixels(bm.data.data(), bm.width, bm.height, mode)));
}

void FuzzMbm(const sz::Bytes& file) {
  std::vector<sz::MbmBitmap> bitmaps;
  std::string why;
  if (!sz::ReadMbm(file, &bitmaps, &why)) return;
  // Read piece by piece, as bmconv /v and /u and the theme reader do, the
  // same bitmaps come out.
  std::vector<std::uint32_t> offsets;
  Check(sz::ReadMbmTrailer(file, &offsets, &why) && offsets.size() == bitmaps.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    sz::MbmBitmap bm;
    Check(sz::ReadMbmHeader(file, offsets[i], i, &bm, &why));
    Check(sz::CheckMbmBitmap(file, offsets[i], i, bm, &why));
    Check(sz::DecodeMbmBitmap(file, offsets[i], i, false, &bm, &why) && bm.data == bitmaps[i].data);
  }
  for (bool compress : {true, false}) {
    sz::Bytes again;
    Check(sz::EncodeMbm(bitmaps, compress, &again, &why));
    std::vector<sz::MbmBitmap> back;
    Check(sz::ReadMbm(again, &back, &why));
    Check(back.size() == bitmaps.size());
    for (std::size_t i = 0; i < back.size(); ++i) Check(sz::SamePixels(back[i].image, bitmaps[i].image));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const sz::MbmMode mode = kModes[data[0] % (sizeof kModes / sizeof kModes[0])];
  const sz::Bytes file(data + 1, data + size);
  FuzzBmp(file, mode);
  FuzzMbm(file);
  return 0;
}
