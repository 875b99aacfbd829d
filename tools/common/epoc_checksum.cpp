#include "tools/common/epoc_checksum.h"

#include <array>

namespace sz {

namespace {

// Table k, entry x: the CRC of byte x followed by k zero bytes, from a zero
// register. A CRC is linear, so eight bytes at a time are the XOR of eight
// lookups (the register's two bytes folded into the first two). Whole SIS
// files are checked; this is several times faster than a byte a step.
using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;

CrcTables MakeCrcTables() {
  CrcTables t{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t c = static_cast<std::uint16_t>(i << 8);
    for (int k = 0; k < 8; ++k)
      c = (c & 0x8000) ? static_cast<std::uint16_t>((c << 1) ^ 0x1021)
                       : static_cast<std::uint16_t>(c << 1);
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < t.size(); ++k)
    for (unsigned i = 0; i < 256; ++i)
      t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
  return t;
}

}  // namespace

std::uint16_t Crc16(const std::uint8_t* p, std::size_t n, std::uint16_t crc) {
  static const CrcTables t = MakeCrcTables();
  for (; n >= 8; n -= 8, p += 8) {
    crc = static_cast<std::uint16_t>(t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^
                                     t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
                                     t[1][p[6]] ^ t[0][p[7]]);
  }
  while (n--) crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][((crc >> 8) ^ *p++) & 0xFF]);
  return crc;
}

std::uint32_t UidChecksum(std::uint32_t uid1, std::uint32_t uid2, std::uint32_t uid3) {
  const std::uint32_t uids[3] = {uid1, uid2, uid3};
  std::uint8_t even[6], odd[6];
  for (int i = 0; i < 12; ++i) {
    const auto b = static_cast<std::uint8_t>(uids[i / 4] >> (8 * (i % 4)));
    if (i % 2 == 0) {
      even[i / 2] = b;
    } else {
      odd[i / 2] = b;
    }
  }
  return static_cast<std::uint32_t>(Crc16(odd, 6)) << 16 | Crc16(even, 6);
}

}  // namespace sz
