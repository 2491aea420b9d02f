// Where unitd's messages to its clients go. The poll loop keeps one queue per connection and
// sends in order; nothing here ever waits for a client.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "oz/unit/protocol.h"
#include "oz/unit/unique_fd.h"

namespace oz::unitd {

class Outbox {
public:
    virtual ~Outbox() = default;

    // Queues a message (and a descriptor to travel with it) for a connection; a connection that
    // is gone takes nothing.
    virtual void Send(uint64_t connection, std::vector<uint8_t> bytes, unit::UniqueFd fd) = 0;
    // Replaces the last message queued for the connection when it was queued with the same key
    // and has not left yet; otherwise queues it as Send does. For moves of a finger.
    virtual void SendReplacing(uint64_t connection, uint64_t key, std::vector<uint8_t> bytes) = 0;
    // Since when (RealMs) the connection has left something unread; nothing when it has read all.
    virtual std::optional<uint64_t> UnreadSince(uint64_t connection) = 0;
    // How many messages were queued for the connection since it came (a move that replaced one
    // still waiting counts once): the number the client has read once it has read them all.
    virtual uint64_t Written(uint64_t connection) = 0;
    // The connection has left so much unread that what other programs post or send it is refused
    // to them instead.
    virtual bool Crowded(uint64_t connection) = 0;

    template <class M>
    void Message(uint64_t connection, const M& message, uint32_t id = 0, unit::UniqueFd fd = {})
    {
        const uint16_t flags = fd ? unit::kFlagDescriptors : 0;
        Send(connection, unit::Encode(message, id, flags), std::move(fd));
    }
};

}  // namespace oz::unitd
