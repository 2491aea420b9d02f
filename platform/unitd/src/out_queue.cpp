/*
 * Keeps one client's outgoing packets in a FIFO deque, together with running totals of their cost,
 * their reply bytes and their attached descriptors. Count adjusts these totals whenever a packet
 * enters or leaves. Push and Replace queue the packet even past the bounds and report the breach
 * as a reason string.
 */
#include "out_queue.h"

#include <algorithm>

namespace oz::unitd {

size_t OutQueue::Cost(const std::vector<uint8_t>& bytes)
{
    // Capacity is counted, not size, because capacity is what the heap block holds. Capacity 40
    // gives (40+8+15)/16*16 = 48 with an 8-byte size_t. Capacity 0 gives 16, which is raised to
    // 32.
    const size_t block = std::max<size_t>(32, (bytes.capacity() + sizeof(size_t) + 15) / 16 * 16);
    return sizeof(Packet) + block;
}

void OutQueue::Count(const Packet& packet, bool in)
{
    const size_t answer = packet.answer ? packet.cost : 0;
    if (in) {
        m_bytes += packet.cost;
        m_answerBytes += answer;
        if (packet.fd) ++m_fds;
    } else {
        m_bytes -= packet.cost;
        m_answerBytes -= answer;
        if (packet.fd) --m_fds;
    }
}

std::string OutQueue::Push(std::vector<uint8_t> bytes, unit::UniqueFd fd, uint64_t key)
{
    const auto header = unit::ReadHeader(bytes);
    const bool answer = header && unit::KindDirection(header->kind) == unit::Direction::Reply;
    Packet packet{std::move(bytes), std::move(fd), key, 0, answer};
    packet.cost = Cost(packet.bytes);
    Count(packet, true);
    m_packets.push_back(std::move(packet));
    return Overflow();
}

std::string OutQueue::Replace(uint64_t key, std::vector<uint8_t> bytes)
{
    // Only the tail is matched: an older packet with the same key is left alone, and the new one
    // is queued behind it.
    if (m_packets.empty() || m_packets.back().key != key) return Push(std::move(bytes), {}, key);
    Packet& last = m_packets.back();
    Count(last, false);
    last.bytes = std::move(bytes);
    last.cost = Cost(last.bytes);
    Count(last, true);
    return Overflow();
}

void OutQueue::Pop()
{
    Count(m_packets.front(), false);
    m_packets.pop_front();
}

std::string OutQueue::Overflow() const
{
    if (m_bytes > kMaxBytes) return "it does not read what unitd sends";
    if (m_fds > kMaxFds) return "it leaves more than " + std::to_string(kMaxFds) + " descriptors unread";
    return {};
}

}  // namespace oz::unitd
