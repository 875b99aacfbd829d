#include "tools/common/epoc_checksum.h"

#include <array>

namespace sz {

std::uint16_t Crc16(const std::uint8_t* p, std::size_t n, std::uint16_t crc) {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      std::uint16_t c = static_cast<std::uint16_t>(i << 8);
      for (int k = 0; k < 8; ++k)
        c = (c & 0x8000) ? static_cast<std::uint16_t>((c << 1) ^ 0x1021)
                         : static_cast<std::uint16_t>(c << 1);
      t[i] = c;
    }
    return t;
  }();
  while (n--) crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ *p++) & 0xFF]);
  return crc;
}

std::uint32_t UidChecksum(std::uint32_t uid1, std::uint32_t uid2, std::uint32_t uid3) {
  const std::uint32_t uids[3] = {uid1, uid2, uid3};
  std::uint8_t even[6], odd[6];
  for (int i = 0; i < 12; ++i) {
    const auto b = static_cast<std::uint8_t>(uids[i / 4] >> (8 * (i % 4)));
    (i % 2 ? odd : even)[i / 2] = b;
  }
  return static_cast<std::uint32_t>(Crc16(odd, 6)) << 16 | Crc16(even, 6);
}

}  // namespace sz
