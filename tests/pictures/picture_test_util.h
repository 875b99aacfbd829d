// Helpers shared by the picture-file tests: small reference pictures, test
// encoders for every BMP variant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/byte_source.h"
#include "os/file_util.h"
#include "raster/image.h"
#include "tests/support/test_kit.h"

namespace sz::test {

// A distinct colour for each index below 65536.
constexpr Colour IndexColour(int i) { return Rgb(i * 37 + 11, (i >> 8) * 50 + i % 7, i * 13 + 5); }

// Picture of w x h where pixel (x, y) is colours[index(x, y) % colours.size()].
// The left part changes at every pixel, the right part in runs of five, so
// run-length encoders get both kinds of run.
Image IndexedPicture(int w, int h, const std::vector<Colour>& colours);
std::vector<Colour> DistinctColours(int n);

// One way of storing a bitmap.
struct BmpVariant {
  const char* name;
  int bpp;
  std::uint32_t compression;
  std::uint32_t header_size;  // 12, 40, 52, 56, 64, 108, 124
  bool top_down;
  std::uint32_t masks[3];  // red, green, blue for BITFIELDS; zero for the defaults
};

// The colours a variant can store exactly: 2^bpp palette entries, colours
// quantised to the channel masks, or any colour.
std::vector<Colour> ColoursFor(const BmpVariant& v, int n);

// Encodes `img` (whose colours must be storable, see ColoursFor) as `v`.
Bytes EncodeBmpVariant(const Image& img, const BmpVariant& v);

// The top-left w x h of `img`.
Image Corner(const Image& img, int w, int h);


// Serves `data` (kept alive by the caller) and counts the bytes read.
class CountingSource final : public ByteSource {
 public:
  CountingSource(const Bytes& data, std::uint64_t* bytes_read)
      : inner_(data.data(), data.size()), bytes_read_(bytes_read) {}
  std::uint64_t size() const override { return inner_.size(); }
  bool ReadAt(std::uint64_t offset, void* dst, std::size_t n, std::string* reason) const override {
    *bytes_read_ += n;
    return inner_.ReadAt(offset, dst, n, reason);
  }

 private:
  MemoryByteSource inner_;
  std::uint64_t* bytes_read_;
};

// A smooth picture (gradients and soft blobs) that survives JPEG well.
Image SmoothPicture(int w, int h);

// kPlainCmyk: ink amounts as they are (255 = full ink), no Adobe marker.
enum class JpegColour { kYCbCr, kRgb, kGrey, kCmyk, kYcck, kPlainCmyk };
struct JpegOptions {
  JpegColour colour = JpegColour::kYCbCr;
  int h_samp = 2, v_samp = 2;  // luma sampling: 2 x 2 is 4:2:0, 1 x 1 is 4:4:4
  bool progressive = false;
  int quality = 100;
  int restart_rows = 0;
  int dropped_scans = 0;  // progressive: leave out the last refinement scans
};
// Encodes with libjpeg's compressor. CMYK and YCCK are written the way Adobe
// does (inverted, with an Adobe marker).
Bytes EncodeJpeg(const Image& img, const JpegOptions& options);
// A full decode of the same bytes straight through libjpeg (grey, YCbCr and
// RGB files only), as the reference for our decoder.
Image FullJpegDecode(const Bytes& jpeg);

// An APP1 EXIF block whose IFD0 holds the orientation `o` (1..8), in either
// byte order; `type` and `count` can be made wrong.
Bytes ExifBlock(int o, bool big_endian, std::uint16_t type = 3, std::uint32_t count = 1);
// `jpeg` with an EXIF block of `orientation` right after its SOI.
Bytes WithExifOrientation(Bytes jpeg, int orientation);

struct GifOptions {
  bool interlaced = false;
  int transparent_index = -1;
  int screen_width = 0, screen_height = 0;  // 0: the frame's size
  int left = 0, top = 0;                     // the frame's place on the screen
};
// Encodes `img` (at most 256 colours) as the first frame of a GIF. The colour
// table lists the colours in order of first appearance.
Bytes EncodeGif(const Image& img, const GifOptions& options);

}  // namespace sz::test
