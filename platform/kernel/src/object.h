// The kernel's object table. Every HANDLE the kernel gives out names one KernelObject;
// handle values carry a generation so that a closed handle is never mistaken for a new one,
// and they fit in 32 bits because the programs keep handles in 32-bit fields.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "oz/base/types.h"
#include "oz/kernel/handles.h"

namespace oz::kernel {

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
