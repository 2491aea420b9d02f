// One thread's part of the window system: its connection to unitd, which is also its message
// queue, and the local queues that hold what arrived while the thread waited for something else.
//
// Everything here belongs to one thread and is used only by it; other threads reach this
// thread's windows through unitd.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "oz/base/types.h"
#include "oz/unit/protocol.h"
#include "oz/unit/transport.h"
#include "oz/user/user_types.h"
#include "timer_list.h"

namespace oz::user {

// A message waiting in a local queue, as GetMessage hands it out.
struct QueuedMessage {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT point{0, 0};
};

// What arrived to be handled at once, in arrival order: messages sent to the thread's windows,
// unitd's notifications of changes, and unitd's own messages (activation, focus, capture).
struct Incoming {
    enum class Kind { Send, Changed, System };
    Kind kind = Kind::Send;
    unit::MessageIncoming send;
    unit::WindowChanged changed;
    unit::SystemMessage system;
    std::vector<unit::UniqueFd> fds;  // a new surface travelling with a notification
};

// A message this thread is handling for a sender in another thread.
struct ReceiveFrame {
    uint32_t sendId = 0;
    bool replied = false;
};

class ThreadContext {
public:
    // The calling thread's context, connected to the unit (made on first use, made again when
    // the unit changed). Null, with ERROR_DEVICE_NOT_CONNECTED, when no unit answers.
    static ThreadContext* Connected();
    // The calling thread's context if it was ever connected, without connecting.
    static ThreadContext* Existing();

    explicit ThreadContext(DWORD thread);
    ~ThreadContext();
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    DWORD Thread() const { return m_thread; }
    const std::filesystem::path& Socket() const { return m_socket; }
    bool Alive() const { return static_cast<bool>(m_fd); }
    // The connection, for a thread that waits on it beside other things (-1 when none).
    int Descriptor() const { return m_fd.Get(); }
    // The connection broke under the thread: its unit went away. Its windows stay until its
    // message loop ends them (EndThreadWindows); till then the thread does not connect again,
    // so that nothing forgets them on the way.
    bool Broken() const { return m_broken; }
    void ClearBroken() { m_broken = false; }

    // Sends a request and waits for its reply; what else arrives meanwhile is filed in the local
    // queues. False (ERROR_DEVICE_NOT_CONNECTED) when the unit went away. Descriptors that came
    // with the reply go to `fds` when given (else they are closed).
    template <class Reply, class Request>
    bool Call(const Request& request, Reply& reply, std::vector<unit::UniqueFd>* fds = nullptr)
    {
        const uint32_t id = NextId();
        const uint64_t heard = AnswersHeard();
        if (!Write(unit::Encode(request, id))) return false;
        if (!AwaitReply(id, static_cast<uint16_t>(Reply::kKind))) return false;
        HeardAnswer(heard);
        if (!unit::DecodePayload(m_reply.bytes, reply)) return Lost();
        if (fds) *fds = std::move(m_reply.fds);
        m_reply.fds.clear();
        return true;
    }
    // Sends an event (no reply), with the header id given (0: a fresh one).
    template <class Event>
    bool Notify(const Event& event, uint32_t id = 0)
    {
        return Write(unit::Encode(event, id ? id : NextId()));
    }
    uint32_t NextId();

    // Reads what unitd sent: waits at most `timeoutMs` (-1: no limit) for the first packet, then
    // takes whatever else is there without waiting, or (`all` false) leaves it for the next read.
    // False when the unit went away.
    bool Read(int timeoutMs, bool all = true);

    // Whether the thread has read every notice of a change that another thread of this process
    // knows to be over: unitd writes the notice to the window's thread before it answers the
    // thread that made the change. A change made by another process is read with the thread's
    // next look at its connection.
    bool ReadOthersChanges() const { return AnswersHeard() == m_answersRead; }
    // Reads everything waiting in the connection without waiting: every change another thread
    // of this process knows to be over is filed then. False when the unit went away.
    bool Look();

    // The local queues.
    std::deque<Incoming>& IncomingQueue() { return m_incoming; }
    std::deque<QueuedMessage>& Posted() { return m_posted; }
    std::deque<QueuedMessage>& Input() { return m_input; }
    // The result of a send of this thread, once it arrived.
    std::optional<unit::MessageSendResult> TakeResult(uint32_t sendId);

    TimerList& Timers() { return m_timers; }
    const TimerList& Timers() const { return m_timers; }
    std::vector<ReceiveFrame>& Receiving() { return m_receiving; }

    // WM_QUIT, once PostQuitMessage asked for it.
    bool QuitPending() const { return m_quit; }
    int QuitCode() const { return m_quitCode; }
    void SetQuit(int code)
    {
        m_quit = true;
        m_quitCode = code;
    }
    void ClearQuit() { m_quit = false; }

    // The time and point of the last message retrieved.
    DWORD LastTime() const { return m_lastTime; }
    POINT LastPoint() const { return m_lastPoint; }
    void SetLast(DWORD time, POINT point)
    {
        m_lastTime = time;
        m_lastPoint = point;
    }

    // Depth of direct (same-thread) calls of window procedures through SendMessage.
    int& DirectDepth() { return m_directDepth; }

    // Tells unitd the thread is about to block with nothing to do.
    void SayIdle();
    // Whether unitd wants to hear it before the thread blocks: the first time on this
    // connection, and when unitd asked.
    bool IdleWanted() const { return !m_saidIdle || m_idleAsked; }
    // Whether messages were read since the last SayIdle, or unitd asked for a notice.
    bool ReadSinceIdle() const { return m_received != m_receivedWhenIdle || m_idleAsked; }

private:
    bool Connect(const std::filesystem::path& socket);
    bool Write(const std::vector<uint8_t>& bytes);
    bool AwaitReply(uint32_t id, uint16_t kind);
    // How many answers of unitd the threads of this process have heard.
    static uint64_t AnswersHeard();
    // This thread heard an answer to a request it sent when `before` answers were heard: what
    // unitd wrote to it before then has been read.
    void HeardAnswer(uint64_t before);
    // Every read of the connection goes through here, so that the count unitd checks a notice
    // of idleness against is exact.
    unit::IoResult Receive(unit::Packet& packet, bool wait, int timeoutMs);
    // Files one packet that is not an awaited reply.
    void File(unit::Packet& packet);
    bool Lost();
    // Forgets everything that belonged to the unit this thread was connected to.
    void Reset();

    DWORD m_thread;
    pid_t m_process = 0;
    std::filesystem::path m_socket;
    unit::UniqueFd m_fd;
    uint32_t m_nextId = 1;
    unit::Packet m_packet;
    unit::Packet m_reply;
    uint64_t m_received = 0;  // messages read from this connection
    uint64_t m_receivedWhenIdle = 0;
    uint64_t m_answersRead = 0;  // the AnswersHeard of this process as of the thread's last full read
    bool m_saidIdle = false;
    bool m_idleAsked = false;
    bool m_broken = false;

    std::deque<Incoming> m_incoming;
    std::deque<QueuedMessage> m_posted;
    std::deque<QueuedMessage> m_input;
    std::map<uint32_t, unit::MessageSendResult> m_results;
    TimerList m_timers;
    std::vector<ReceiveFrame> m_receiving;
    bool m_quit = false;
    int m_quitCode = 0;
    DWORD m_lastTime = 0;
    POINT m_lastPoint{0, 0};
    int m_directDepth = 0;
};

// Sets ERROR_DEVICE_NOT_CONNECTED and returns `value`: the answer of every call that needs a
// unit when none runs.
template <class T>
T NoUnit(T value)
{
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return value;
}

}  // namespace oz::user
