/*
 * Keeps a client's connection to the unit's socket. Open connects, makes the socket blocking and
 * sends a Hello whose reply must carry the same protocol version; it then records the server's
 * pid. Post sends one message without waiting for an answer, and Exchange sends a request and
 * waits, with or without a time limit, for the reply with its id and kind. Any failure to send or
 * receive resets the descriptor, after which Post and Exchange return NotSent until a new
 * connection is opened. A refusal packet from the server can arrive on any read and is reported as
 * Refused.
 */
#include "oz/unit/client.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "oz/unit/trace.h"

namespace oz::unit {

const char* CallStatusText(CallStatus status)
{
    switch (status) {
    case CallStatus::Ok: return "ok";
    case CallStatus::NotRunning: return "the unit is not running";
    // NotSent and NoReply share one text, since both mean the connection ended before an answer.
    case CallStatus::NotSent:
    case CallStatus::NoReply: return "the unit went away";
    case CallStatus::TimedOut: return "the unit did not answer in time";
    case CallStatus::Protocol: return "the unit answered something unexpected";
    case CallStatus::Refused: return "the unit refused the connection";
    }
    return "?";
}

UnitConnection UnitConnection::Open(const std::filesystem::path& socket, ClientKind kind, CallStatus& status,
                                    int timeoutMs)
{
    UnitConnection c;
    int error = 0;
    c.m_fd = ConnectTo(socket, error);
    if (!c.m_fd) {
        status = CallStatus::NotRunning;
        return c;
    }
    // Connected without waiting on a server that does not accept; from now on the socket
    // blocks, so that a call without a time limit waits in its receive alone. Every other use of
    // it says itself that it does not wait.
    if (::fcntl(c.m_fd.Get(), F_SETFL, 0) != 0) {
        c.m_fd.Reset();
        status = CallStatus::NotRunning;
        return c;
    }
    c.m_path = socket;
    c.m_side = "pid " + std::to_string(::getpid());
    Hello hello;
    hello.version = kProtocolVersion;
    hello.pid = static_cast<uint32_t>(::getpid());
    hello.clientKind = static_cast<uint32_t>(kind);
    hello.tid = static_cast<uint32_t>(::gettid());
    HelloReply reply;
    status = c.Call(hello, reply, timeoutMs);
    // During the greeting, a lost connection counts as the unit not running rather than as the
    // unit having gone away.
    if (status == CallStatus::NotSent || status == CallStatus::NoReply) status = CallStatus::NotRunning;
    if (status == CallStatus::Ok && reply.version != kProtocolVersion) status = CallStatus::Protocol;
    if (status != CallStatus::Ok) {
        c.m_fd.Reset();
        return c;
    }
    c.m_serverPid = static_cast<pid_t>(reply.serverPid);
    return c;
}

bool UnitConnection::PeerClosed() const
{
    if (!m_fd) return true;
    // A zero timeout only looks at what is already pending and never waits.
    pollfd p{m_fd.Get(), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

CallStatus UnitConnection::Post(const std::vector<uint8_t>& message)
{
    if (!m_fd) return CallStatus::NotSent;
    TracePacket(m_side, "->", message);
    // Any failure drops the connection, so later calls return NotSent without trying the socket.
    if (SendPacket(m_fd.Get(), message, {}, true, -1) == IoResult::Ok) return CallStatus::Ok;
    m_fd.Reset();
    return CallStatus::NotSent;
}

CallStatus UnitConnection::Exchange(const std::vector<uint8_t>& request, uint32_t id, uint16_t replyKind, int timeoutMs)
{
    if (!m_fd) return CallStatus::NotSent;
    using Clock = std::chrono::steady_clock;
    // A negative timeoutMs means no limit, and remaining() then gives -1. Otherwise it gives the
    // milliseconds left, never below 0: with timeoutMs 500, 480 ms spent gives 20 and 520 ms spent
    // gives 0.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const auto remaining = [&]() -> int {
        if (timeoutMs < 0) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left <= 0 ? 0 : static_cast<int>(left);
    };

    const auto refused = [this] {
        const auto header = ReadHeader(m_packet.bytes);
        return header && header->kind == static_cast<uint16_t>(HelloRefused::kKind);
    };
    // A refusal may wait behind the reset that unitd's close caused (it had not read the
    // request): the first read reports the reset, the next one finds the refusal.
    const auto refusalWaits = [&] {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const IoResult r = ReceivePacket(m_fd.Get(), m_packet, false);
            if (r == IoResult::Ok) return refused();
            // WouldBlock means nothing is queued, so there is no refusal to find.
            if (r == IoResult::WouldBlock) return false;
        }
        return false;
    };
    TracePacket(m_side, "->", request);
    IoResult io = SendPacket(m_fd.Get(), request, {}, true, remaining());
    // A timed-out send keeps the connection open.
    if (io == IoResult::TimedOut) return CallStatus::TimedOut;
    if (io != IoResult::Ok) {
        const bool told = refusalWaits();
        m_fd.Reset();
        return told ? CallStatus::Refused : CallStatus::NotSent;
    }
    for (;;) {
        // With no limit, the blocking receive waits alone. With a limit, AwaitPacket gets only the
        // time left.
        io = timeoutMs < 0 ? ReceivePacket(m_fd.Get(), m_packet, true) : AwaitPacket(m_fd.Get(), m_packet, remaining());
        if (io == IoResult::TimedOut) return CallStatus::TimedOut;
        if (io != IoResult::Ok) {
            const bool told = refusalWaits();
            m_fd.Reset();
            return told ? CallStatus::Refused : CallStatus::NoReply;
        }
        TracePacket(m_side, "<-", m_packet.bytes);
        if (refused()) {
            m_fd.Reset();
            return CallStatus::Refused;
        }
        const auto header = ReadHeader(m_packet.bytes);
        if (!header || KindDirection(header->kind) != Direction::Reply) break;
        if (header->id == id && header->kind == replyKind) return CallStatus::Ok;
        // Say the call waits for id 7. A reply with id 5 is skipped. A reply with id 8, or id 7
        // with another kind, cannot answer this request, so the connection is dropped as a
        // protocol error.
        if (header->id >= id) break;
        // The reply to an earlier request that timed out: skipped.
    }
    m_fd.Reset();
    return CallStatus::Protocol;
}

}  // namespace oz::unit
