// A thread of the window system as unitd sees it, speaking the protocol directly: for tests of
// unitd itself. It sends requests and takes their replies in order, keeping the events that
// arrive meanwhile for the test to take by type.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "oz/unit/protocol.h"
#include "oz/unit/transport.h"

namespace oz::test {

class RawClient {
public:
    // Connects and says hello as thread `tid` of this process.
    RawClient(const std::filesystem::path& socket, uint32_t tid, unit::ClientKind kind = unit::ClientKind::UiThread);
    // The same, but the connection is made by a short-lived child process, so that unitd takes
    // it for a thread of another process (its pid is the child's).
    static RawClient OfAnotherProcess(const std::filesystem::path& socket, uint32_t tid);

    pid_t Pid() const { return m_pid; }
    uint32_t Tid() const { return m_tid; }
    int Fd() const { return m_fd.Get(); }

    // Sends a request and returns its reply; the descriptor that came with it, if any, goes to
    // `fd`. Throws std::runtime_error when the unit does not answer.
    template <class ReplyMessage, class RequestMessage>
    ReplyMessage Call(const RequestMessage& request, unit::UniqueFd* fd = nullptr)
    {
        const uint32_t id = m_nextId++;
        Post(unit::Encode(request, id));
        unit::Packet packet = AwaitReply(id);
        auto reply = unit::Decode<ReplyMessage>(packet.bytes);
        if (!reply) throw std::runtime_error("unitd answered with something else");
        if (fd) *fd = packet.fds.empty() ? unit::UniqueFd() : std::move(packet.fds.front());
        return *reply;
    }
    // Sends a message that has no reply (an event); returns the id it went with.
    template <class M>
    uint32_t Send(const M& message)
    {
        const uint32_t id = m_nextId++;
        Post(unit::Encode(message, id));
        return id;
    }
    // Sends raw bytes, as a client that breaks the protocol would.
    void Post(const std::vector<uint8_t>& bytes);

    // The first event of type M (that `match` accepts) that came or comes, taken out of the
    // events kept; nothing when none comes within `timeoutMs`.
    template <class M>
    std::optional<M> Take(const std::function<bool(const M&)>& match = {}, int timeoutMs = 30000)
    {
        unit::UniqueFd ignored;
        return TakeWithFd<M>(ignored, match, timeoutMs);
    }
    template <class M>
    std::optional<M> TakeWithFd(unit::UniqueFd& fd, const std::function<bool(const M&)>& match = {},
                                int timeoutMs = 30000)
    {
        size_t checked = 0;
        for (;;) {
            for (; checked < m_events.size(); ++checked) {
                auto event = unit::Decode<M>(m_events[checked].bytes);
                if (!event || (match && !match(*event))) continue;
                fd = m_events[checked].fds.empty() ? unit::UniqueFd() : std::move(m_events[checked].fds.front());
                m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(checked));
                return event;
            }
            if (!ReadEvent(timeoutMs)) return std::nullopt;
        }
    }
    // Every event of type M that has come by now (after a round trip to unitd, so that all it
    // sent before has arrived), taken out in order.
    template <class M>
    std::vector<M> Drain()
    {
        Sync();
        std::vector<M> found;
        for (auto it = m_events.begin(); it != m_events.end();) {
            if (auto event = unit::Decode<M>(it->bytes)) {
                found.push_back(std::move(*event));
                it = m_events.erase(it);
            } else {
                ++it;
            }
        }
        return found;
    }
    // A round trip: everything unitd queued for this connection before it has arrived.
    void Sync();
    // Sync, then forget every event kept: the thread has read all it was sent.
    void DropEvents()
    {
        Sync();
        m_events.clear();
    }
    // What a thread tells unitd before it blocks in its message loop (with its next timer due,
    // none by default), counting what it has read by now: sent at once, or later to play a
    // notice that arrives late.
    unit::ThreadIdle IdleNotice(uint64_t nextTimerDue = ~uint64_t{0}) const
    {
        return unit::ThreadIdle{nextTimerDue, m_received};
    }
    // DropEvents, then tell unitd the thread waits for messages with no timer due, as a thread
    // does before it blocks.
    void Rest()
    {
        DropEvents();
        Send(IdleNotice());
    }
    // True once unitd has closed the connection.
    bool Closed(int timeoutMs = 30000);

private:
    RawClient(unit::UniqueFd fd, pid_t pid, uint32_t tid, unit::ClientKind kind);
    void Greet(unit::ClientKind kind);
    unit::Packet AwaitReply(uint32_t id);
    bool ReadEvent(int timeoutMs);
    // Every read of the connection, counted as a thread of a program counts them.
    unit::IoResult Receive(unit::Packet& packet, int timeoutMs);

    unit::UniqueFd m_fd;
    pid_t m_pid = 0;
    uint32_t m_tid = 0;
    uint32_t m_nextId = 1;
    uint64_t m_received = 0;
    std::deque<unit::Packet> m_events;
};

}  // namespace oz::test
