#include "out_queue.h"

#include <algorithm>

namespace oz::unitd {

size_t OutQueue::Cost(const std::vector<uint8_t>& bytes)
{
    const size_t block = std::max<size_t>(32, (bytes.capacity() + sizeof(size_t) + 15) / 16 * 16);
    return sizeof(Packet) + block;
}

std::string OutQueue::Push(std::vector<uint8_t> bytes, unit::UniqueFd fd, uint64_t key)
{
    Packet packet{std::move(bytes), std::move(fd), key, 0};
    packet.cost = Cost(packet.bytes);
    m_bytes += packet.cost;
    if (packet.fd) ++m_fds;
    m_packets.push_back(std::move(packet));
    return Overflow();
}

std::string OutQueue::Replace(uint64_t key, std::vector<uint8_t> bytes)
{
    if (m_packets.empty() || m_packets.back().key != key) return Push(std::move(bytes), {}, key);
    Packet& last = m_packets.back();
    last.bytes = std::move(bytes);
    m_bytes -= last.cost;
    last.cost = Cost(last.bytes);
    m_bytes += last.cost;
    return Overflow();
}

void OutQueue::Pop()
{
    const Packet& packet = m_packets.front();
    m_bytes -= packet.cost;
    if (packet.fd) --m_fds;
    m_packets.pop_front();
}

std::string OutQueue::Overflow() const
{
    if (m_bytes > kMaxBytes) return "it does not read what unitd sends";
    if (m_fds > kMaxFds) return "it leaves more than " + std::to_string(kMaxFds) + " descriptors unread";
    return {};
}

}  // namespace oz::unitd
