// The kernel's object table. Every HANDLE the kernel gives out names one KernelObject;
// handle values carry a generation so that a closed handle is never mistaken for a new one,
// and they fit in 32 bits because the programs keep handles in 32-bit fields.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "oz/base/types.h"
#include "oz/kernel/handles.h"
#include "unique_fd.h"

namespace oz::kernel {

// A thread's wait on several objects at once. It watches each of them; an object wakes it
// whenever it may have become signalled, and the wait then looks at every object again. It
// blocks on its own eventfd and on the descriptors of the objects the host signals, so that
// a wait with nothing to do costs nothing.
class Waiter {
public:
    Waiter() = default;
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // The calling thread's waiter (null, with the last error set, when it cannot have one).
    static Waiter* OfThread();

    void Wake();
    // A pulse of the object watched at `index`: it releases this wait as a signal would.
    void Pulse(DWORD index);
    bool TakePulse(DWORD index);
    void ForgetPulses() { m_pulses.store(0); }
    // Blocks until woken, one of `descriptors` is readable or `milliseconds` pass (INFINITE:
    // no limit). False, with the last error set, when the host refuses the wait.
    bool Block(const std::vector<int>& descriptors, DWORD milliseconds);

private:
    UniqueFd m_wake;  // an eventfd, kept for the thread's life
    std::atomic<uint64_t> m_pulses{0};
};

class KernelObject {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;

    // Waits until the object is signalled or the time-out passes. Returns WAIT_OBJECT_0,
    // WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED (with the last error set). Objects that
    // cannot be waited on keep this default.
    virtual DWORD Wait(DWORD milliseconds);
    // The object's handle was closed; another thread may still be inside a call on it.
    virtual void Closed() {}

    // For waits on several objects. An object that wakes its watchers on every change that may
    // signal it says so; one that can also change unseen (a mutex whose owner is in another
    // process or died) is looked at again now and then.
    virtual bool WakesWatchers() const { return false; }
    // A descriptor that becomes readable when the host may have signalled the object, -1 for
    // none.
    virtual int ReadyDescriptor() const { return -1; }
    void Watch(Waiter& waiter, DWORD index);
    void Unwatch(Waiter& waiter);

protected:
    void WakeWatchers();
    // Gives a pulse to every watcher, or to the first one only; false when none watches.
    bool PulseWatchers(bool all);

private:
    std::mutex m_watchLock;
    std::vector<std::pair<Waiter*, DWORD>> m_watchers;
};

// Registers an object and returns its new handle (null when the table is full).
HANDLE RegisterObject(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null for a closed, foreign or invalid handle.
std::shared_ptr<KernelObject> FindObject(HANDLE handle);
template <class T>
std::shared_ptr<T> FindObjectAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(FindObject(handle));
}
// Removes a handle from the table; the object dies with its last reference.
bool UnregisterObject(HANDLE handle);

// A wait's end. Every time-out in the kernel is measured through this one type, on the unit
// clock. Under a manual unit clock the end comes when the clock is advanced past it, so a
// waiter must look again now and then (Remaining gives it short slices); At is then only the
// real-time reading of the same length, for waits that cannot look again.
class Deadline {
public:
    using Clock = std::chrono::steady_clock;
    // The longest slice Remaining gives under a manual clock.
    static constexpr DWORD kManualSliceMs = 10;

    explicit Deadline(DWORD milliseconds);
    bool Infinite() const { return m_infinite; }
    bool Manual() const { return m_manual; }
    bool Expired() const;
    Clock::time_point At() const { return m_at; }
    // Milliseconds left, INFINITE for an infinite wait; under a manual clock at most a slice.
    DWORD Remaining() const;

private:
    bool m_infinite;
    bool m_manual;
    Clock::time_point m_at;
    uint64_t m_unitAt;  // on the unit clock
};

}  // namespace oz::kernel
