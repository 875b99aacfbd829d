// The two checksums the phone's file formats share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sz {

// The phone OS's Mem::Crc: CRC-16, polynomial 0x1021, initial value `crc`,
// most significant bit first, no final XOR ("XMODEM"). "123456789" gives
// 0x31C3.
std::uint16_t Crc16(const std::uint8_t* p, std::size_t n, std::uint16_t crc = 0);

// The checksum word of a UID triple (TCheckedUid): CRC-16 of the even bytes
// of UID1..3 in the low half and of the odd bytes in the high half, the UIDs
// taken little-endian as stored.
std::uint32_t UidChecksum(std::uint32_t uid1, std::uint32_t uid2, std::uint32_t uid3);

}  // namespace sz
