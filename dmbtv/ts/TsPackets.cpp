/*
 * Passes whole 188-byte packets from one producer thread to one consumer thread through a fixed
 * ring, and cuts a byte stream into sync-checked packets grouped in blocks. The ring's two
 * counters only grow: their difference is how much the ring holds, and each one modulo the
 * capacity is where its side copies. Each side locks only to read or advance a counter and does
 * its copying outside the lock. Cancel ends both sides' waits, while Finish lets the consumer
 * drain what is left.
 */
#include "TsPackets.h"

#include <algorithm>
#include <cstring>

namespace oz::dmb::ts {

// A request for zero packets still gives a one-packet ring, so the modulo in Put and Take never
// divides by zero.
PacketRing::PacketRing(size_t packets) : m_capacity(std::max<size_t>(packets, 1)), m_bytes(m_capacity * kPacketBytes) {}

bool PacketRing::Put(const uint8_t* data, size_t packets)
{
    while (packets > 0) {
        size_t at = 0;
        size_t room = 0;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [&] { return m_cancelled || m_written - m_read < m_capacity; });
            if (m_cancelled) return false;
            at = static_cast<size_t>(m_written % m_capacity);
            // Up to the ring's end or the consumer's packets, whichever comes first.
            room = std::min(m_capacity - at, m_capacity - static_cast<size_t>(m_written - m_read));
        }
        // Example: capacity 8, written 10, read 5 gives at 2 and room min(6, 3) = 3, so a Put of 5
        // copies 3 now and loops back for the other 2 after the consumer's next wake.
        const size_t now = std::min(room, packets);
        std::memcpy(m_bytes.data() + at * kPacketBytes, data, now * kPacketBytes);
        data += now * kPacketBytes;
        packets -= now;
        {
            std::lock_guard lock(m_lock);
            m_written += now;
        }
        m_changed.notify_all();
    }
    return true;
}

void PacketRing::Finish()
{
    {
        std::lock_guard lock(m_lock);
        m_finished = true;
    }
    m_changed.notify_all();
}

size_t PacketRing::Take(uint8_t* out, size_t want)
{
    size_t taken = 0;
    while (taken < want) {
        size_t at = 0;
        size_t ready = 0;
        {
            std::unique_lock lock(m_lock);
            // A wish beyond the ring's size is met a ringful at a time.
            const size_t enough = std::min(want - taken, m_capacity);
            m_changed.wait(lock, [&] { return m_cancelled || m_finished || m_written - m_read >= enough; });
            // A finished ring that holds fewer than enough packets falls through and hands over
            // what it has; an empty one returns what was taken so far, 0 on the first pass.
            if (m_cancelled || m_written == m_read) return taken;
            at = static_cast<size_t>(m_read % m_capacity);
            ready = std::min(m_capacity - at, static_cast<size_t>(m_written - m_read));
        }
        const size_t now = std::min(ready, want - taken);
        std::memcpy(out + taken * kPacketBytes, m_bytes.data() + at * kPacketBytes, now * kPacketBytes);
        taken += now;
        {
            std::lock_guard lock(m_lock);
            m_read += now;
        }
        m_changed.notify_all();
    }
    return taken;
}

void PacketRing::Cancel()
{
    {
        std::lock_guard lock(m_lock);
        m_cancelled = true;
    }
    m_changed.notify_all();
}

void ReplayFilter::Feed(std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        // Takes only what completes the pending packet, so a packet split across Feed calls is put
        // back together.
        const size_t part = std::min(kPacketBytes - m_packet.size(), bytes.size());
        m_packet.insert(m_packet.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(part));
        bytes = bytes.subspan(part);
        if (m_packet.size() == kPacketBytes) EndPacket();
    }
}

void ReplayFilter::EndPacket()
{
    if (m_packet.size() == kPacketBytes && m_packet[0] == kSyncByte) {
        m_block.insert(m_block.end(), m_packet.begin(), m_packet.end());
        ++m_delivered;
        if (m_block.size() == kPacketsPerBlock * kPacketBytes) {
            m_ready.push_back(std::move(m_block));
            m_block.clear();
        }
    } else {
        ++m_skipped;
    }
    m_packet.clear();
}

void ReplayFilter::Finish()
{
    // A trailing fragment shorter than a packet goes through EndPacket and is counted as skipped.
    if (!m_packet.empty()) EndPacket();
    if (!m_block.empty()) {
        m_ready.push_back(std::move(m_block));
        m_block.clear();
    }
}

bool ReplayFilter::TakeBlock(std::vector<uint8_t>& block)
{
    if (m_ready.empty()) return false;
    block = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

}  // namespace oz::dmb::ts
