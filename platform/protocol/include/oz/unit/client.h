// A client's connection to unitd for requests that wait for their reply: connect, introduce
// itself (hello), then one request at a time, each matched to its reply by id.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "oz/unit/protocol.h"
#include "oz/unit/transport.h"

namespace oz::unit {

enum class CallStatus {
    Ok,
    NotRunning,  // nothing listens on the socket
    NotSent,     // the connection was already gone: the request never reached unitd
    NoReply,     // unitd went away after taking the request
    TimedOut,
    Protocol,  // unitd answered something that is not the reply
    Refused,   // unitd would not take the connection
};

const char* CallStatusText(CallStatus status);

class UnitConnection {
public:
    UnitConnection() = default;

    // Connects and exchanges hellos. `timeoutMs` (-1: none) bounds the hello's wait.
    static UnitConnection Open(const std::filesystem::path& socket, ClientKind kind, CallStatus& status,
                               int timeoutMs = -1);

    bool Connected() const { return static_cast<bool>(m_fd); }
    // Whether unitd has closed its end: a look at the socket, without a round trip.
    bool PeerClosed() const;
    pid_t ServerPid() const { return m_serverPid; }
    const std::filesystem::path& SocketPath() const { return m_path; }
    void Close() { m_fd.Reset(); }

    // Sends `request` and waits for its reply. On anything but Ok and TimedOut the connection is
    // closed; after a time-out, a late reply to this request is skipped by the next call.
    template <class Reply, class Request>
    CallStatus Call(const Request& request, Reply& reply, int timeoutMs = -1)
    {
        const uint32_t id = m_nextId++;
        const CallStatus status = Exchange(Encode(request, id), id, static_cast<uint16_t>(Reply::kKind), timeoutMs);
        if (status != CallStatus::Ok) return status;
        if (!DecodePayload(m_packet.bytes, reply)) {
            m_fd.Reset();
            return CallStatus::Protocol;
        }
        return CallStatus::Ok;
    }

    // Sends `message`, which has no reply. NotSent (and the connection closed) when it could not
    // be sent.
    template <class Message>
    CallStatus Send(const Message& message)
    {
        return Post(Encode(message, m_nextId++));
    }

    // The descriptors that travelled with the last reply (a surface, a screenshot), handed over
    // once; a later call drops those not taken.
    std::vector<UniqueFd> TakeDescriptors() { return std::move(m_packet.fds); }

private:
    CallStatus Exchange(const std::vector<uint8_t>& request, uint32_t id, uint16_t replyKind, int timeoutMs);
    CallStatus Post(const std::vector<uint8_t>& message);

    UniqueFd m_fd;
    std::filesystem::path m_path;
    std::string m_side;
    uint32_t m_nextId = 1;
    pid_t m_serverPid = 0;
    Packet m_packet;
};

}  // namespace oz::unit
