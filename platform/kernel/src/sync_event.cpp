#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "host_errors.h"
#include "object.h"
#include "oz/kernel/sync.h"
#include "time_wait.h"

namespace oz::kernel::sync {

namespace {

class EventObject final : public KernelObject {
public:
    EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    DWORD Wait(DWORD milliseconds) override
    {
        const Deadline deadline(milliseconds);
        std::unique_lock lock(m_lock);
        const uint64_t pulses = m_pulses;
        WaiterCount counted(m_waiters);
        const bool released =
            WaitUntil(m_changed, lock, deadline, [&] { return m_signalled || (m_manualReset && m_pulses != pulses); });
        if (!released) return WAIT_TIMEOUT;
        if (!m_manualReset) m_signalled = false;
        return WAIT_OBJECT_0;
    }

    bool WakesWatchers() const override { return true; }

    void Set()
    {
        std::lock_guard guard(m_lock);
        m_signalled = true;
        Wake();
    }

    void Reset()
    {
        std::lock_guard guard(m_lock);
        m_signalled = false;
    }

    void Pulse()
    {
        std::lock_guard guard(m_lock);
        if (m_manualReset) {
            // The waiters of this moment see the pulse count move; later ones do not.
            ++m_pulses;
            m_signalled = false;
            m_changed.notify_all();
            PulseWatchers(true);
        } else if (m_waiters > 0) {
            // One of them takes the signal and resets the event.
            m_signalled = true;
            m_changed.notify_one();
        } else {
            // With no waiter on this event alone, a wait on several objects takes the pulse.
            m_signalled = false;
            PulseWatchers(false);
        }
    }

private:
    // Counts a waiter for as long as it waits, also when its thread is cancelled in the wait.
    class WaiterCount {
    public:
        explicit WaiterCount(unsigned& count) : m_count(count) { ++m_count; }
        WaiterCount(const WaiterCount&) = delete;
        WaiterCount& operator=(const WaiterCount&) = delete;
        ~WaiterCount() { --m_count; }

    private:
        unsigned& m_count;
    };

    void Wake()
    {
        WakeWatchers();
        if (m_manualReset)
            m_changed.notify_all();
        else
            m_changed.notify_one();
    }

    const bool m_manualReset;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_signalled;
    uint64_t m_pulses = 0;
    unsigned m_waiters = 0;
};

template <class Action>
BOOL WithEvent(HANDLE event, Action action)
{
    auto object = FindObjectAs<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    action(*object);
    return TRUE;
}

}  // namespace

}  // namespace oz::kernel::sync

using namespace oz::kernel;
using oz::kernel::sync::EventObject;

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    // No program shares an event by name; refusing says so instead of handing out an event that
    // another process would never see.
    if (name && *name) return FailHandle(ERROR_NOT_SUPPORTED);
    HANDLE handle = RegisterObject(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
    if (handle) SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE event)
{
    return sync::WithEvent(event, [](EventObject& e) { e.Set(); });
}

BOOL ResetEvent(HANDLE event)
{
    return sync::WithEvent(event, [](EventObject& e) { e.Reset(); });
}

BOOL PulseEvent(HANDLE event)
{
    return sync::WithEvent(event, [](EventObject& e) { e.Pulse(); });
}
