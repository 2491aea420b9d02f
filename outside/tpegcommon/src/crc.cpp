/*
 * Computes the chain's CRC with a 256-entry table built at compile time, each entry the remainder
 * for one high byte, so Update folds in a whole byte per step; Crc16 starts at 0xFFFF and inverts
 * the result.
 */
#include "oz/tpeg/crc.h"

#include <array>

namespace oz::tpeg {
namespace {

constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}
constexpr auto kTable = MakeTable();

uint16_t Update(uint16_t crc, std::span<const uint8_t> bytes)
{
    for (uint8_t b : bytes) crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ b) & 0xFF]);
    return crc;
}

}  // namespace

uint16_t Crc16(std::span<const uint8_t> bytes) { return static_cast<uint16_t>(~Update(0xFFFF, bytes)); }

// Feeding the second span into the state the first left gives the same value as one span holding
// both.
uint16_t Crc16(std::span<const uint8_t> first, std::span<const uint8_t> second)
{
    return static_cast<uint16_t>(~Update(Update(0xFFFF, first), second));
}

}  // namespace oz::tpeg
