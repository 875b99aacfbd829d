/*
 * Walks a JPEG's marker segments up to the frame header and parses APP1 payloads as TIFF data
 * until one yields an orientation from 1 to 8. Every failure on the way ends as 1, with no error
 * reported. Turning the picture is a separate step that shares only the orientation number and
 * builds a new image pixel by pixel.
 */
#include "pictures/exif.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "pictures/jpeg_markers.h"

namespace sz {
namespace {

// The TIFF structure inside APP1, after "Exif\0\0": a byte-order mark
// ("II" little-endian, "MM" big-endian), 42, and the offset of IFD0; IFD0
// holds a count and 12-byte entries (tag, type, count, value).
constexpr char kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;

// Offsets count from the byte-order mark, as TIFF's own do, so an offset read from the data can be
// passed straight back in. A read past the end returns false and leaves the output unset.
class TiffReader {
 public:
  TiffReader(const std::uint8_t* data, std::size_t size, bool big_endian)
      : data_(data), size_(size), big_(big_endian) {}
  bool U16(std::size_t at, std::uint16_t* v) const {
    if (at + 2 > size_) return false;
    *v = big_ ? static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1])
              : static_cast<std::uint16_t>(data_[at + 1] << 8 | data_[at]);
    return true;
  }
  bool U32(std::size_t at, std::uint32_t* v) const {
    std::uint16_t a, b;
    if (!U16(at, &a) || !U16(at + 2, &b)) return false;
    *v = big_ ? (std::uint32_t{a} << 16 | b) : (std::uint32_t{b} << 16 | a);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  bool big_;
};

// The orientation in one APP1 payload, or 0.
int OrientationIn(const std::vector<std::uint8_t>& app1) {
  // 14 bytes are the identifier and the 8-byte TIFF header, so the byte-order mark below can be
  // read unchecked.
  if (app1.size() < 14 || std::memcmp(app1.data(), kExifId, 6) != 0) return 0;
  const std::uint8_t* tiff = app1.data() + 6;
  const std::size_t size = app1.size() - 6;
  bool big;
  if (tiff[0] == 'I' && tiff[1] == 'I') big = false;
  else if (tiff[0] == 'M' && tiff[1] == 'M') big = true;
  else return 0;
  const TiffReader r(tiff, size, big);
  std::uint16_t magic, count;
  std::uint32_t ifd;
  if (!r.U16(2, &magic) || magic != kTiffMagic || !r.U32(4, &ifd) || !r.U16(ifd, &count)) return 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // With the IFD at 8, entry 1 starts at 8 + 2 + 12 = 22.
    const std::size_t entry = ifd + 2 + std::size_t{12} * i;
    std::uint16_t tag, type, value;
    std::uint32_t n;
    if (!r.U16(entry, &tag) || !r.U16(entry + 2, &type) || !r.U32(entry + 4, &n)) return 0;
    if (tag != kOrientationTag) continue;
    // A single short sits in the first two bytes of the value field.
    if (type != kTypeShort || n != 1 || !r.U16(entry + 8, &value)) return 0;
    return value >= 1 && value <= 8 ? value : 0;
  }
  return 0;
}

}  // namespace

int ReadJpegOrientation(const ByteSource& src) {
  std::string ignored;
  JpegMarkerWalk walk(src);
  JpegSegment segment;
  // The frame ends the metadata.
  while (walk.Next(&segment) && !IsJpegFrameHeader(segment.marker)) {
    if (segment.marker != kJpegApp1) continue;
    std::vector<std::uint8_t> payload(segment.payload_size());
    if (!src.ReadAt(segment.payload(), payload.data(), payload.size(), &ignored)) return 1;
    // 0 covers an APP1 that isn't EXIF as well as a damaged one, so a later APP1 can still supply
    // the value.
    if (const int o = OrientationIn(payload)) return o;
  }
  return 1;
}

Image Upright(const Image& stored, int orientation) {
  const int w = stored.width, h = stored.height;
  if (orientation < 2 || orientation > 8) return stored;
  const bool swap = SwapsSides(orientation);
  Image out = Image::Make(swap ? h : w, swap ? w : h);
  for (int y = 0; y < out.height; ++y) {
    Colour* o = out.Row(y);
    for (int x = 0; x < out.width; ++x) {
      // For orientation 6 and a 4 x 3 picture, the output is 3 x 4 and its (0, 0) comes from
      // stored (0, 2).
      const StoredPoint s = StoredPointOf(orientation, x, y, w, h);
      o[x] = stored.At(s.x, s.y);
    }
  }
  return out;
}

}  // namespace sz
