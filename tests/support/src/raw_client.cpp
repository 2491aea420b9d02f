/*
 * Speaks the unitd protocol directly over a socket. Each constructor ends in Greet, whose Hello
 * carries the pid, the client kind and the tid, and whose reply must report kProtocolVersion.
 * Receive counts every packet that CountsAsRead accepts. AwaitReply, ReadEvent and Closed queue
 * every packet they are not looking for in m_events, so no event is lost while waiting.
 * OfAnotherProcess has a forked child make the connection and pass the descriptor back, so the
 * client carries the child's pid.
 */
#include "raw_client.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace oz::test {

namespace {

// This is both the time-out for replies and the send time-out in Post.
constexpr int kReplyTimeoutMs = 30000;

}  // namespace

RawClient::RawClient(const std::filesystem::path& socket, uint32_t tid, unit::ClientKind kind)
    : m_pid(::getpid()), m_tid(tid)
{
    int error = 0;
    // On failure, ConnectTo leaves the fd empty and fills error, which goes into the exception
    // message.
    m_fd = unit::ConnectTo(socket, error);
    if (!m_fd) throw std::runtime_error("cannot connect to unitd: " + std::string(std::strerror(error)));
    Greet(kind);
}

RawClient::RawClient(unit::UniqueFd fd, pid_t pid, uint32_t tid, unit::ClientKind kind)
    : m_fd(std::move(fd)), m_pid(pid), m_tid(tid)
{
    Greet(kind);
}

RawClient RawClient::OfAnotherProcess(const std::filesystem::path& socket, uint32_t tid)
{
    // SEQPACKET keeps the byte and the passed descriptor together as one message.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error("socketpair failed");
    unit::UniqueFd mine(pair[0]), theirs(pair[1]);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    // The child connects, hands over the descriptor and leaves.
    if (child == 0) {
        // Only what is safe after fork in a threaded process: connect, hand over, leave.
        int error = 0;
        unit::UniqueFd connection = unit::ConnectTo(socket, error);
        const int fd = connection.Get();
        // The byte is 1 with the descriptor attached on success, or 0 with no descriptor on
        // failure.
        const uint8_t byte = connection ? 1 : 0;
        unit::SendPacket(theirs.Get(), std::span<const uint8_t>(&byte, 1),
                         connection ? std::span<const int>(&fd, 1) : std::span<const int>(), true);
        ::_exit(0);
    }
    // After this, only the child holds the other end of the pair.
    theirs.Reset();
    unit::Packet packet;
    const auto result = unit::ReceivePacket(mine.Get(), packet, true, kReplyTimeoutMs);
    int status = 0;
    // The child is reaped whatever happened, with waitpid retried when a signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // Exactly one passed descriptor is required; a child that could not connect sends none.
    if (result != unit::IoResult::Ok || packet.fds.size() != 1) throw std::runtime_error("the child could not connect");
    // The client is registered with the child's pid and always as a UI thread.
    return RawClient(std::move(packet.fds.front()), child, tid, unit::ClientKind::UiThread);
}

void RawClient::Greet(unit::ClientKind kind)
{
    // A version mismatch throws, so a constructed client always speaks kProtocolVersion.
    const auto reply = Call<unit::HelloReply>(
        unit::Hello{unit::kProtocolVersion, static_cast<uint32_t>(m_pid), static_cast<uint32_t>(kind), m_tid});
    if (reply.version != unit::kProtocolVersion) throw std::runtime_error("unitd speaks another version");
}

void RawClient::Post(const std::vector<uint8_t>& bytes)
{
    // The bytes are sent without waiting for any reply, and a failed or timed-out send throws.
    if (unit::SendPacket(m_fd.Get(), bytes, {}, true, kReplyTimeoutMs) != unit::IoResult::Ok) {
        throw std::runtime_error("cannot send to unitd");
    }
}

unit::IoResult RawClient::Receive(unit::Packet& packet, int timeoutMs)
{
    const auto result = unit::ReceivePacket(m_fd.Get(), packet, true, timeoutMs);
    // m_received only counts packets that were received successfully and that CountsAsRead
    // accepts.
    if (result == unit::IoResult::Ok && unit::CountsAsRead(packet.bytes)) ++m_received;
    return result;
}

bool RawClient::ReadEvent(int timeoutMs)
{
    unit::Packet packet;
    // On time-out, close or error, nothing is queued and false is returned.
    if (Receive(packet, timeoutMs) != unit::IoResult::Ok) return false;
    m_events.push_back(std::move(packet));
    return true;
}

unit::Packet RawClient::AwaitReply(uint32_t id)
{
    for (;;) {
        unit::Packet packet;
        const auto result = Receive(packet, kReplyTimeoutMs);
        if (result != unit::IoResult::Ok) throw std::runtime_error("unitd did not answer");
        const auto header = unit::ReadHeader(packet.bytes);
        if (!header) throw std::runtime_error("unitd sent a malformed message");
        // Only a reply with the matching id is returned; events and replies to other ids are
        // queued in the order they arrived.
        if (unit::KindDirection(header->kind) == unit::Direction::Reply && header->id == id) return packet;
        m_events.push_back(std::move(packet));
    }
}

// This is a round trip: anything unitd sent before the FocusGet reply ends up in m_events.
void RawClient::Sync() { Call<unit::FocusGetReply>(unit::FocusGet{}); }

bool RawClient::Closed(int timeoutMs)
{
    for (;;) {
        unit::Packet packet;
        const auto result = Receive(packet, timeoutMs);
        // This is true once unitd closes the connection and false on time-out or error; packets
        // read in the meantime are queued.
        if (result == unit::IoResult::Closed) return true;
        if (result != unit::IoResult::Ok) return false;
        m_events.push_back(std::move(packet));
    }
}

}  // namespace oz::test
