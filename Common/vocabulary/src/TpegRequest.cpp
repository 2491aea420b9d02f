// The TPEG requests of the navigation program and the service window's replies.
#include "TpegRequest.h"

namespace {

void PutInt16(std::span<std::byte> out, size_t offset, int16_t value)
{
    // Through uint16_t, -1 becomes 0xFFFF and is written as FF FF.
    const auto bits = static_cast<uint16_t>(value);
    out[offset] = static_cast<std::byte>(bits & 0xFF);
    out[offset + 1] = static_cast<std::byte>(bits >> 8);
}

int16_t GetInt16(std::span<const std::byte> in, size_t offset)
{
    // Low byte first; FF FF gives 0xFFFF, which the cast turns back into -1.
    return static_cast<int16_t>(std::to_integer<uint16_t>(in[offset]) | std::to_integer<uint16_t>(in[offset + 1]) << 8);
}

}  // namespace

std::optional<TpegRequest> DecodeTpegRequest(uint64_t dwData)
{
    // The case labels widen to 64 bits, so a dwData with any upper bit set, such as 0x100010000,
    // matches none of them.
    switch (dwData) {
    case static_cast<uint32_t>(TpegRequest::Open):
    case static_cast<uint32_t>(TpegRequest::Close):
    case static_cast<uint32_t>(TpegRequest::ReqTpegInfo):
    case static_cast<uint32_t>(TpegRequest::ReqTpegStatus): return static_cast<TpegRequest>(dwData);
    default: return std::nullopt;
    }
}

std::array<std::byte, kTpegInfoSize> EncodeTpegInfo()
{
    // Only the first 8 of the 20 bytes are written: 100, 130, 1, 1 become 64 00 82 00 01 00 01 00,
    // and the other 12 stay zero.
    std::array<std::byte, kTpegInfoSize> block{};
    const TpegInfo info;
    for (size_t i = 0; i < 4; ++i) PutInt16(block, 2 * i, info.values[i]);
    return block;
}

std::array<std::byte, kTpegStatusSize> EncodeTpegStatus(TpegStatus status)
{
    std::array<std::byte, kTpegStatusSize> block{};
    PutInt16(block, 0, static_cast<int16_t>(status));
    return block;
}

std::optional<TpegInfo> DecodeTpegInfo(uint64_t dwData, std::span<const std::byte> block)
{
    // A longer block is accepted; only its first 8 bytes are read.
    if (dwData != RES_TPEGINFO || block.size() < kTpegInfoSize) return std::nullopt;
    TpegInfo info;
    for (size_t i = 0; i < 4; ++i) info.values[i] = GetInt16(block, 2 * i);
    return info;
}

std::optional<TpegStatus> DecodeTpegStatus(uint64_t dwData, std::span<const std::byte> block)
{
    if (dwData != RES_TPEGSTATUS || block.size() < kTpegStatusSize) return std::nullopt;
    const int16_t value = GetInt16(block, 0);
    // Only 0, 1 and 2 are named values of TpegStatus, so anything else is refused before the cast.
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<TpegStatus>(value);
}
