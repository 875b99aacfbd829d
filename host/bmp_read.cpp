#include "host/bmp_read.h"

namespace sz {

// Placeholder until the reader lands; the interface above is final.
bool ParseBmpInfo(const std::uint8_t*, std::size_t, BmpInfo*, std::string* reason) {
  *reason = "BMP reading is not available yet";
  return false;
}
bool DecodeBmp(const std::uint8_t*, std::size_t, int, int, Image*, std::string* reason) {
  *reason = "BMP reading is not available yet";
  return false;
}
bool ReadBmpInfo(const ByteSource&, BmpInfo*, std::string* reason) {
  *reason = "BMP reading is not available yet";
  return false;
}
bool DecodeBmpFrom(const ByteSource&, const BmpInfo&, int, int, Image*, std::string* reason) {
  *reason = "BMP reading is not available yet";
  return false;
}

}  // namespace sz
