// Packet mode and MSC data groups (ETSI EN 300 401) down to the transparent data channel's
// payload (ETSI TS 101 759): the kit's pure part, tested and fuzzed without its thread.
//
// Packets carry no sync word: a packet is taken where its header's length and its CRC agree, and
// after a bad one the reader slides a byte at a time until they agree again. Each data group of
// the chosen address carries whole TPEG transport frames; its data field is handed on as one
// piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace oz::rorude {

inline constexpr size_t kPacketHeaderBytes = 3;
inline constexpr size_t kPacketCrcBytes = 2;
inline constexpr uint16_t kPaddingAddress = 0;
inline constexpr size_t PacketBytes(unsigned lengthCode) { return 24 * (lengthCode + 1); }

struct KitCounts {
    uint64_t packets = 0;          // good packets of any address
    uint64_t badPackets = 0;       // CRC or header wrong: one per run of bytes skipped to resync
    uint64_t padding = 0;          // address 0
    uint64_t foreign = 0;          // another address (or a command packet)
    uint64_t lostPackets = 0;      // continuity breaks on the chosen address
    uint64_t groups = 0;           // good data groups handed on
    uint64_t badGroups = 0;        // CRC, header or size wrong
    uint64_t truncatedGroups = 0;  // broken off by a lost packet or a new first packet
    uint64_t groupGaps = 0;        // data-group continuity index jumped
    uint64_t repeatedGroups = 0;   // repetitions of the last group, skipped
};

class PacketDecoder {
public:
    using GroupSink = std::function<void(std::span<const uint8_t> data)>;

    PacketDecoder(uint16_t address, size_t largestGroup, GroupSink sink);

    // Any split of the stream: what does not yet make a whole packet waits for the next call.
    void Feed(std::span<const uint8_t> bytes);
    const KitCounts& Counts() const { return m_counts; }

private:
    void TakePacket(std::span<const uint8_t> packet);
    void TakeGroup(std::span<const uint8_t> group);
    void DropGroup();

    uint16_t m_address;
    size_t m_largestGroup;
    GroupSink m_sink;
    std::vector<uint8_t> m_pending;
    size_t m_start = 0;  // first byte of m_pending not yet looked at
    bool m_resyncing = false;
    std::optional<unsigned> m_packetIndex;  // continuity index of the last packet of the address
    std::vector<uint8_t> m_group;
    bool m_inGroup = false;
    std::optional<unsigned> m_groupIndex;  // continuity index of the last good group
    KitCounts m_counts;
};

}  // namespace oz::rorude
