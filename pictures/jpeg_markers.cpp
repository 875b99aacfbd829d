#include "pictures/jpeg_markers.h"

#include <string>

namespace sz {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kTem = 0x01;
constexpr std::uint8_t kStuffedZero = 0x00;
constexpr bool IsRestart(std::uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Header segments are usually skipped by a seek: a small buffer is enough.
constexpr std::size_t kBufferSize = 4 * 1024;

}  // namespace

JpegMarkerWalk::JpegMarkerWalk(const ByteSource& src) : cursor_(src, 2, kBufferSize) {}

bool JpegMarkerWalk::NextByte(std::uint8_t* b) {
  if (left_ == 0) {
    std::string ignored;  // a read error ends the walk as the end of the file does
    if (!cursor_.Next(&p_, &left_, &ignored) || left_ == 0) return false;
  }
  *b = *p_++;
  --left_;
  return true;
}

bool JpegMarkerWalk::Next(JpegSegment* segment) {
  if (ended_) return false;
  ended_ = true;  // until a segment is found
  if (skip_ <= left_) {
    p_ += skip_;
    left_ -= static_cast<std::size_t>(skip_);
  } else {
    cursor_.Seek(cursor_.position() + (skip_ - left_));
    left_ = 0;
  }
  skip_ = 0;
  std::uint8_t b = 0;
  for (;;) {
    do {
      if (!NextByte(&b)) return false;
    } while (b != 0xFF);
    do {
      if (!NextByte(&b)) return false;
    } while (b == 0xFF);
    if (b != kStuffedZero && b != kTem && !IsRestart(b)) break;
  }
  if (b == kStartOfImage || b == kEndOfImage || b == kStartOfScan) return false;
  std::uint8_t l[2];
  if (!NextByte(&l[0]) || !NextByte(&l[1])) return false;
  const std::size_t length = static_cast<std::size_t>(l[0] << 8 | l[1]);
  if (length < 2) return false;
  segment->marker = b;
  segment->offset = cursor_.position() - left_ - 4;
  segment->length = length;
  skip_ = length - 2;
  ended_ = false;
  return true;
}

}  // namespace sz
