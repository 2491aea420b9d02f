// The one CRC of the packet chain: packet mode and MSC data groups (EN 300 401) and TPEG
// transport frames all use the 16-bit CCITT polynomial x^16 + x^12 + x^5 + 1, started at all
// ones and sent inverted, most significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace oz::tpeg {

uint16_t Crc16(std::span<const uint8_t> bytes);
// The CRC of two pieces as if they were one.
uint16_t Crc16(std::span<const uint8_t> first, std::span<const uint8_t> second);

// Big-endian 16-bit fields, as every header of the chain is written.
inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void PutBe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

}  // namespace oz::tpeg
