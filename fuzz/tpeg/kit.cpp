// Fuzz target: bytes of MSC packet data through the kit's packet and data-group decoding, and
// what it hands on through the decoder's frame reader, as the chain runs them. Input: one byte
// choosing the split (1 + its value bytes per piece) and the packet address (its low bit: 1 or
// 2, the demo air's two services), then the stream. Nothing may crash, every group handed on
// fits the largest group, and the same stream cut otherwise decodes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "frame_reader.h"
#include "packet_decoder.h"

namespace {

constexpr size_t kLargestGroup = 0x4000;

std::vector<std::vector<uint8_t>> Decode(std::span<const uint8_t> stream, size_t split, uint16_t address)
{
    std::vector<std::vector<uint8_t>> groups;
    oz::tpegdec::FrameReader reader;
    std::vector<oz::tpegdec::Message> messages;
    oz::rorude::PacketDecoder decoder(address, kLargestGroup, [&](std::span<const uint8_t> group) {
        if (group.size() > kLargestGroup) std::abort();
        groups.emplace_back(group.begin(), group.end());
        reader.Read(group, messages);
    });
    for (size_t at = 0; at < stream.size(); at += split)
        decoder.Feed(stream.subspan(at, std::min(split, stream.size() - at)));
    return groups;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const size_t split = 1 + data[0];
    const uint16_t address = static_cast<uint16_t>(1 + (data[0] & 1));
    const std::span<const uint8_t> stream(data + 1, size - 1);
    if (Decode(stream, split, address) != Decode(stream, stream.size() + 1, address)) std::abort();
    return 0;
}
