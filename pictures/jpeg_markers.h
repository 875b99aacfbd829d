// The marker segments at the head of a JPEG stream, walked the way libjpeg
// reads them, for the readers that look at the header without libjpeg: the
// frame header (where the picture's height sits) and the EXIF block.
//
// After SOI, libjpeg skips any bytes before a 0xFF, any run of 0xFF fill
// bytes, a stuffed 0xFF 0x00, and the markers that carry no segment (TEM,
// RST0..7); every other marker is followed by a two-byte big-endian length
// that counts itself and the payload. So does this walk: a stray byte
// between two segments, which libjpeg merely warns about, hides nothing
// that follows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/byte_source.h"

namespace sz {

struct JpegSegment {
  std::uint8_t marker = 0;   // the byte after 0xFF: 0xE1 for APP1, 0xC0 for a baseline frame
  std::uint64_t offset = 0;  // of the marker's 0xFF in the file
  std::size_t length = 0;    // the length field: its own two bytes and the payload
  std::uint64_t payload() const { return offset + 4; }
  std::size_t payload_size() const { return length - 2; }
};

constexpr std::uint8_t kJpegApp1 = 0xE1;

// A frame header (SOF0..SOF15; 0xC4, 0xC8 and 0xCC are other markers).
constexpr bool IsJpegFrameHeader(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

class JpegMarkerWalk {
 public:
  // Starts after the SOI of the stream that begins `src`.
  explicit JpegMarkerWalk(const ByteSource& src);

  // The next segment, in file order, up to the first scan. False at SOS,
  // EOI or a second SOI (libjpeg's header ends there, or fails), at a
  // length below two, and at the end of the file. A frame header is
  // returned like any segment: the caller decides whether to go on.
  bool Next(JpegSegment* segment);

 private:
  bool NextByte(std::uint8_t* b);

  ByteCursor cursor_;
  const std::uint8_t* p_ = nullptr;  // the unread rest of the cursor's chunk
  std::size_t left_ = 0;
  std::uint64_t skip_ = 0;  // the payload of the segment returned last
  bool ended_ = false;
};

}  // namespace sz
