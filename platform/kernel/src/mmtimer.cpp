// The multimedia-timer thread. It connects to unitd like a thread with a message queue, so the
// idle barrier counts it: after a manual clock advance unitd tells it the new time, and it
// says idle again only once every callback that came due has run.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "oz/kernel/mmtimer.h"
#include "oz/kernel/threads.h"
#include "oz/kernel/time.h"
#include "oz/kernel/unit.h"
#include "oz/unit/protocol.h"
#include "oz/unit/transport.h"

namespace {

using oz::kernel::UnitClock;

constexpr uint64_t kNoTimerDue = ~uint64_t{0};
constexpr int kHelloTimeoutMs = 5000;

struct Timer {
    UINT period;  // 0 for a one-shot timer
    uint64_t due;
    LPTIMECALLBACK callback;
    DWORD_PTR user;
};

class TimerThread {
public:
    static TimerThread& Instance()
    {
        // Never destroyed: a callback may still be running while the process exits.
        static auto* instance = new TimerThread();
        return *instance;
    }

    UINT Add(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, bool periodic)
    {
        std::lock_guard lock(m_lock);
        if (!Started()) return 0;
        UINT id = m_nextId++;
        if (m_nextId == 0) m_nextId = 1;
        m_timers[id] = Timer{periodic ? delay : 0, UnitClock::Instance().Milliseconds() + delay, callback, user};
        Wake();
        return id;
    }

    bool Kill(UINT id)
    {
        std::unique_lock lock(m_lock);
        if (m_timers.erase(id) == 0) return false;
        // The callback under way finishes first, unless it is the one asking.
        if (std::this_thread::get_id() != m_threadId) m_idle.wait(lock, [&] { return m_running != id; });
        Wake();
        return true;
    }

private:
    TimerThread() = default;

    bool Started()
    {
        if (m_started) return true;
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0) return false;
        // Known to unitd, and idle, before the first timer is set: unitd tells clock moves only to
        // threads that have said idle once, and its idle barrier passes over a thread still
        // starting, so a move made before the thread's own first notice would reach no one.
        Connect();
        SayIdle(kNoTimerDue);
        std::thread thread([this] { Run(); });
        m_threadId = thread.get_id();
        thread.detach();
        m_started = true;
        return true;
    }

    void Wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
    }

    // Connects to the unit the process belongs to now (a test moves from one unit to the next).
    void Connect()
    {
        const auto socket = oz::kernel::UnitSocketPath();
        if (m_unit && socket == m_socket) return;
        m_socket = socket;
        m_unit.Reset();
        int error = 0;
        m_unit = oz::unit::ConnectTo(socket, error);
        if (!m_unit) return;
        oz::unit::Hello hello;
        hello.version = oz::unit::kProtocolVersion;
        hello.pid = static_cast<uint32_t>(::getpid());
        hello.clientKind = static_cast<uint32_t>(oz::unit::ClientKind::UiThread);
        hello.tid = GetCurrentThreadId();
        oz::unit::Packet reply;
        if (oz::unit::SendPacket(m_unit.Get(), oz::unit::Encode(hello, 1), {}, true, kHelloTimeoutMs) !=
                oz::unit::IoResult::Ok ||
            oz::unit::ReceivePacket(m_unit.Get(), reply, true, kHelloTimeoutMs) != oz::unit::IoResult::Ok ||
            !oz::unit::Decode<oz::unit::HelloReply>(reply.bytes)) {
            m_unit.Reset();
            return;
        }
        m_received = 1;
        m_messageId = 1;
    }

    void SayIdle(uint64_t nextDue)
    {
        if (!m_unit) return;
        const oz::unit::ThreadIdle idle{nextDue, m_received};
        if (oz::unit::SendPacket(m_unit.Get(), oz::unit::Encode(idle, ++m_messageId), {}, true, kHelloTimeoutMs) !=
            oz::unit::IoResult::Ok)
            m_unit.Reset();
    }

    // Runs what came due (a periodic timer once per period passed) and returns the next due time.
    uint64_t RunDue()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            const uint64_t now = UnitClock::Instance().Milliseconds();
            auto next = std::min_element(m_timers.begin(), m_timers.end(),
                                         [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
            if (next == m_timers.end()) return kNoTimerDue;
            if (next->second.due > now) return next->second.due;
            const UINT id = next->first;
            const Timer timer = next->second;
            if (timer.period)
                next->second.due += timer.period;
            else
                m_timers.erase(next);
            m_running = id;
            lock.unlock();
            timer.callback(id, 0, timer.user, 0, 0);
            lock.lock();
            m_running = 0;
            m_idle.notify_all();
        }
    }

    void Run()
    {
        for (;;) {
            Connect();
            const uint64_t due = RunDue();
            SayIdle(due);
            // Under a manual clock unitd tells each move; otherwise wait on the real clock.
            int timeoutMs = -1;
            if (due != kNoTimerDue && !(m_unit && UnitClock::Instance().Manual())) {
                const uint64_t now = UnitClock::Instance().Milliseconds();
                timeoutMs = static_cast<int>(std::min<uint64_t>(due > now ? due - now : 0, 1000));
            }
            pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_unit ? m_unit.Get() : -1, POLLIN, 0}};
            ::poll(fds, 2, timeoutMs);
            if (fds[0].revents & POLLIN) {
                uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(m_wake, &count, sizeof count);
            }
            if (m_unit && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                // The only news unitd sends this thread is the clock's, each counted so that the
                // idle notice is believed, and its questions for that notice (not counted).
                while (oz::unit::ReceivePacket(m_unit.Get(), m_packet, false) == oz::unit::IoResult::Ok) {
                    if (oz::unit::CountsAsRead(m_packet.bytes)) ++m_received;
                }
                if (fds[1].revents & (POLLHUP | POLLERR)) m_unit.Reset();
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_idle;
    std::map<UINT, Timer> m_timers;
    UINT m_nextId = 1;
    UINT m_running = 0;
    bool m_started = false;
    std::thread::id m_threadId;
    int m_wake = -1;
    oz::unit::UniqueFd m_unit;
    std::filesystem::path m_socket;
    uint64_t m_received = 0;
    uint32_t m_messageId = 1;  // the hello was 1
    oz::unit::Packet m_packet;
};

}  // namespace

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (delay == 0 || !callback) return 0;
    return TimerThread::Instance().Add(delay, callback, user, (flags & TIME_PERIODIC) != 0);
}

MMRESULT timeKillEvent(UINT timerId)
{
    return TimerThread::Instance().Kill(timerId) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}
