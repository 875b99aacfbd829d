// One PNG chunk built by hand (length, type, data, CRC), for crafted files
// no honest writer makes. Header only, no test framework: bench/ uses it too.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "os/file_util.h"

namespace sz::test {

inline Bytes PngChunk(const char* type, const Bytes& data) {
  Bytes out;
  const std::uint32_t n = static_cast<std::uint32_t>(data.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(crc >> shift));
  return out;
}

}  // namespace sz::test
