/*
 * Decodes a stream of packet-mode bytes into data-group payloads for one address. `Feed` appends
 * to `m_pending` and scans from `m_start`; each place where the length code and the CRC agree
 * makes a packet for `TakePacket`, which drops padding and other addresses, checks the two-bit
 * continuity index and collects the first-to-last packets in `m_group`. `TakeGroup` checks the
 * group header, its optional CRC and its type, skips repeats and hands the data field to the sink.
 * Every outcome is counted in `m_counts`.
 */
#include "packet_decoder.h"

#include "oz/tpeg/crc.h"

namespace oz::rorude {
namespace {

constexpr size_t kGroupHeaderBytes = 2;
constexpr size_t kGroupCrcBytes = 2;

}  // namespace

PacketDecoder::PacketDecoder(uint16_t address, size_t largestGroup, GroupSink sink)
    : m_address(address), m_largestGroup(largestGroup), m_sink(std::move(sink))
{}

void PacketDecoder::Feed(std::span<const uint8_t> bytes)
{
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    while (m_pending.size() - m_start >= kPacketHeaderBytes) {
        const uint8_t* p = m_pending.data() + m_start;
        // The top two bits pick the length: code 0 gives 24 bytes, code 3 gives 96. A header that
        // claims more than is buffered waits for the next call.
        const size_t length = PacketBytes(p[0] >> 6);
        if (m_pending.size() - m_start < length) break;
        const std::span<const uint8_t> packet(p, length);
        const size_t useful = p[2] & 0x7F;
        // The useful length must fit the packet: a 24-byte packet takes at most 24-3-2 = 19. The
        // CRC covers everything before the last two bytes, which hold it big-endian.
        const bool good = useful <= length - kPacketHeaderBytes - kPacketCrcBytes &&
                          tpeg::Crc16(packet.first(length - kPacketCrcBytes)) == tpeg::Be16(p + length - 2);
        if (!good) {
            // Only the first failure of a run is counted; the scan then moves one byte and tries
            // again.
            if (!m_resyncing) ++m_counts.badPackets;
            m_resyncing = true;
            ++m_start;
            continue;
        }
        m_resyncing = false;
        m_start += length;
        TakePacket(packet);
    }
    // Keep the buffer from growing: what was looked at goes once it is most of it.
    if (m_start > 4096 && m_start * 2 > m_pending.size()) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
}

void PacketDecoder::TakePacket(std::span<const uint8_t> packet)
{
    ++m_counts.packets;
    // The first byte holds the index (bits 5-4), the first and last flags (bits 3 and 2) and the
    // top two address bits; the second byte holds the other eight.
    const unsigned index = (packet[0] >> 4) & 0x3;
    const bool first = packet[0] & 0x08;
    const bool last = packet[0] & 0x04;
    const uint16_t address = static_cast<uint16_t>((packet[0] & 0x03) << 8 | packet[1]);
    const bool command = packet[2] & 0x80;
    const size_t useful = packet[2] & 0x7F;
    if (address == kPaddingAddress) {
        ++m_counts.padding;
        return;
    }
    if (address != m_address || command) {
        ++m_counts.foreign;
        return;
    }
    // Checked only between packets of the chosen address, wrapping after 3 to 0; the index is
    // taken even after a break, so one loss counts once.
    const bool broken = m_packetIndex && index != ((*m_packetIndex + 1) & 0x3);
    m_packetIndex = index;
    if (broken) {
        ++m_counts.lostPackets;
        if (m_inGroup) DropGroup();
    }
    const auto data = packet.subspan(kPacketHeaderBytes, useful);
    if (first) {
        if (m_inGroup) DropGroup();
        m_group.clear();
        m_inGroup = true;
    } else if (!m_inGroup) {
        return;  // the rest of a group whose start was lost, already counted
    }
    // With largestGroup 0x4000, the group is abandoned once it would pass 16448 bytes; its later
    // packets are then skipped at the `!m_inGroup` return until the next first packet.
    if (m_group.size() + data.size() > m_largestGroup + 64) {
        ++m_counts.badGroups;
        m_inGroup = false;
        return;
    }
    m_group.insert(m_group.end(), data.begin(), data.end());
    // A packet with both flags set is a whole group by itself.
    if (last) {
        m_inGroup = false;
        TakeGroup(m_group);
    }
}

void PacketDecoder::DropGroup()
{
    ++m_counts.truncatedGroups;
    m_inGroup = false;
}

void PacketDecoder::TakeGroup(std::span<const uint8_t> group)
{
    if (group.size() < kGroupHeaderBytes) {
        ++m_counts.badGroups;
        return;
    }
    const bool extension = group[0] & 0x80;
    const bool hasCrc = group[0] & 0x40;
    const bool segment = group[0] & 0x20;
    const bool userAccess = group[0] & 0x10;
    const unsigned type = group[0] & 0x0F;
    const unsigned index = group[1] >> 4;
    size_t end = group.size();
    if (hasCrc) {
        if (end < kGroupHeaderBytes + kGroupCrcBytes ||
            tpeg::Crc16(group.first(end - kGroupCrcBytes)) != tpeg::Be16(group.data() + end - kGroupCrcBytes)) {
            ++m_counts.badGroups;
            return;
        }
        end -= kGroupCrcBytes;
    }
    // The data field follows the header, two bytes for the extension and two for the segment
    // field; with user access, one length byte plus its low nibble. For example all three with
    // nibble 3 give 2+2+2+1+3 = 10.
    size_t at = kGroupHeaderBytes + (extension ? 2 : 0) + (segment ? 2 : 0);
    if (userAccess && at < end) at += 1 + (group[at] & 0x0F);
    // TDC payloads travel in groups of the general data type.
    if (at > end || type != 0 || end - at > m_largestGroup) {
        ++m_counts.badGroups;
        return;
    }
    // A repetition keeps its group's continuity index.
    if (m_groupIndex && index == *m_groupIndex) {
        ++m_counts.repeatedGroups;
        return;
    }
    // A gap is counted, but the group is still handed on. Only good groups move `m_groupIndex`, so
    // the first one is never checked.
    if (m_groupIndex && index != ((*m_groupIndex + 1) & 0xF)) ++m_counts.groupGaps;
    m_groupIndex = index;
    ++m_counts.groups;
    // The span points into `m_group`, so it is valid only during the sink's call.
    m_sink(group.subspan(at, end - at));
}

}  // namespace oz::rorude
