// What unitd has for one client and could not send yet, in order, with the bounds that cut off
// a client that does not read: the memory its messages hold, and the descriptors that travel
// with them (each is one of unitd's own until it leaves).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "oz/unit/protocol.h"
#include "oz/unit/unique_fd.h"

namespace oz::unitd {

class OutQueue {
public:
    struct Packet {
        std::vector<uint8_t> bytes;
        unit::UniqueFd fd;
        uint64_t key = 0;     // Replace's
        size_t cost = 0;      // the memory it holds while queued, as the bound counts it
        bool answer = false;  // a reply to one of the client's own requests
    };

    // A client that leaves this much of unitd's memory queued is not reading at all.
    static constexpr size_t kMaxBytes = 64 * unit::kMaxMessageSize;
    // Descriptors waiting for one client (surfaces, the overlay, screenshots).
    static constexpr size_t kMaxFds = 128;
    // What other programs' posts and sends may fill of it: beyond this they are refused to their
    // senders, so that a flood never gets a client cut off that is busy for a while, and its own
    // answers keep the other half.
    static constexpr size_t kOthersShare = kMaxBytes / 2;

    // Both return what the client has now left beyond its bounds (empty while within them); the
    // packet is queued either way.
    std::string Push(std::vector<uint8_t> bytes, unit::UniqueFd fd, uint64_t key = 0);
    // Replaces the last packet when it was queued with the same key (a move of a finger that
    // has not left yet), else queues it as Push does.
    std::string Replace(uint64_t key, std::vector<uint8_t> bytes);

    bool Empty() const { return m_packets.empty(); }
    const Packet& Front() const { return m_packets.front(); }
    const Packet& Back() const { return m_packets.back(); }
    void Pop();
    size_t Bytes() const { return m_bytes; }
    size_t Fds() const { return m_fds; }
    // What the replies to the client's own requests hold of Bytes().
    size_t AnswerBytes() const { return m_answerBytes; }
    bool Crowded() const { return m_bytes >= kOthersShare; }

    // What a queued packet holds of unitd's memory: the packet in the queue and the heap block
    // of its bytes (a header word, rounded up to the heap's 16-byte blocks of at least 32). For
    // small messages this is several times their size, so the bound must count it.
    static size_t Cost(const std::vector<uint8_t>& bytes);

private:
    std::string Overflow() const;

    void Count(const Packet& packet, bool in);

    std::deque<Packet> m_packets;
    size_t m_bytes = 0;
    size_t m_answerBytes = 0;
    size_t m_fds = 0;
};

}  // namespace oz::unitd
