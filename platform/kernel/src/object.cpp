/*
 * Keeps the process-wide table that maps handles to shared KernelObjects, and implements the waits
 * on them. RegisterObject fills a free or new slot and encodes its index and generation into the
 * handle. FindObject decodes a handle and checks its generation, and UnregisterObject bumps that
 * generation so an old handle value no longer matches once the slot is reused. WaitForSingleObject
 * hands off to the object's own Wait, while WaitForMultipleObjects has the thread's Waiter watch
 * every object, looks at each in turn, and blocks on the Waiter's eventfd and the objects'
 * descriptors between looks. Every time-out goes through Deadline, which follows the unit clock
 * when that clock is manual.
 */
#include "object.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <vector>

#include "host_errors.h"
#include "oz/kernel/time.h"

namespace oz::kernel {

namespace {

constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kMaxIndex = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationMask = 0x3FF;  // 10 bits; with the 2-bit shift the value fits 32 bits

struct Slot {
    std::shared_ptr<KernelObject> object;
    uint32_t generation = 1;
};

struct Table {
    std::mutex lock;
    std::vector<Slot> slots;  // index 0 unused so that no handle is null
    std::vector<uint32_t> free;
};

Table& TheTable()
{
    static Table* table = new Table();  // never destroyed: handles may be closed during exit
    return *table;
}

// Puts the generation above the 20 index bits and shifts left by two, so the low two bits are
// zero; index 5 with generation 1 gives ((1 << 20) | 5) << 2 = 0x400014, and the largest value,
// 2^32 - 4, still fits in 32 bits.
HANDLE Encode(uint32_t index, uint32_t generation)
{
    const uintptr_t v = ((static_cast<uintptr_t>(generation & kGenerationMask) << kIndexBits) | index) << 2;
    return reinterpret_cast<HANDLE>(v);
}

bool Decode(HANDLE handle, uint32_t& index, uint32_t& generation)
{
    const auto v = reinterpret_cast<uintptr_t>(handle);
    // Encode never produces a value with either low bit set or above 32 bits, so such values are
    // refused before the table is touched; index 0 is refused too, because slot 0 never holds an
    // object.
    if (v == 0 || handle == INVALID_HANDLE_VALUE || (v & 3) != 0 || v > 0xFFFFFFFFu) return false;
    index = static_cast<uint32_t>((v >> 2) & kMaxIndex);
    generation = static_cast<uint32_t>((v >> (2 + kIndexBits)) & kGenerationMask);
    return index != 0;
}

}  // namespace

DWORD KernelObject::Wait(DWORD)
{
    // A wait on an object that keeps this default fails as if the handle were invalid.
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE RegisterObject(std::shared_ptr<KernelObject> object)
{
    if (!object) return nullptr;
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    // Slot 0 is created on first use and is never handed out, so new indexes start at 1.
    if (t.slots.empty()) t.slots.resize(1);
    uint32_t index;
    // Freed indexes are reused last-in first-out; the slot's generation was bumped when it was
    // freed, so the new handle differs from the closed one.
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        // Only indexes 1 through kMaxIndex (1048575) fit in the 20 index bits, so the table is
        // full once the vector holds one slot past that.
        if (t.slots.size() > kMaxIndex) {
            SetLastError(ERROR_TOO_MANY_OPEN_FILES);
            return nullptr;
        }
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& s = t.slots[index];
    s.object = std::move(object);
    return Encode(index, s.generation);
}

std::shared_ptr<KernelObject> FindObject(HANDLE handle)
{
    uint32_t index, generation;
    if (!Decode(handle, index, generation)) return nullptr;
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    if (index >= t.slots.size()) return nullptr;
    Slot& s = t.slots[index];
    // A handle closed earlier still carries its old generation, so it gets null even though its
    // slot is in use again.
    if ((s.generation & kGenerationMask) != generation) return nullptr;
    return s.object;
}

bool UnregisterObject(HANDLE handle)
{
    uint32_t index, generation;
    if (!Decode(handle, index, generation)) return false;
    std::shared_ptr<KernelObject> dying;
    {
        Table& t = TheTable();
        std::lock_guard guard(t.lock);
        if (index >= t.slots.size()) return false;
        Slot& s = t.slots[index];
        // A second close of the same handle fails here, because the slot is empty or its
        // generation has moved on.
        if (!s.object || (s.generation & kGenerationMask) != generation) return false;
        dying = std::move(s.object);
        s.object.reset();
        // The generation runs from 1 to 1023 and wraps from 1023 back to 1, skipping 0; after 1023
        // reuses of one slot, a handle value repeats.
        s.generation = (s.generation + 1) & kGenerationMask;
        if (s.generation == 0) s.generation = 1;
        t.free.push_back(index);
    }
    // `dying` is released here, outside the table's lock: destructors may close other handles.
    dying->Closed();
    return true;
}

Waiter* Waiter::OfThread()
{
    thread_local Waiter waiter;
    // The eventfd is made on the thread's first wait; if that fails, the next call tries again
    // instead of keeping a broken waiter.
    if (!waiter.m_wake.Valid()) {
        waiter.m_wake = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if (!waiter.m_wake.Valid()) {
            FailWithErrno();
            return nullptr;
        }
    }
    return &waiter;
}

void Waiter::Wake()
{
    const uint64_t one = 1;
    // A full counter (never reached) or any other refusal still leaves the eventfd readable.
    [[maybe_unused]] const ssize_t written = ::write(m_wake.Get(), &one, sizeof one);
}

void Waiter::Pulse(DWORD index)
{
    // Each watched index gets one bit, so an index must stay below 64; the bit stays set until
    // TakePulse or ForgetPulses clears it.
    m_pulses.fetch_or(uint64_t{1} << index);
    Wake();
}

bool Waiter::TakePulse(DWORD index)
{
    const uint64_t bit = uint64_t{1} << index;
    // fetch_and reads and clears the bit in one step, so each pulse is taken by one look only.
    return (m_pulses.fetch_and(~bit) & bit) != 0;
}

bool Waiter::Block(const std::vector<int>& descriptors, DWORD milliseconds)
{
    std::vector<pollfd> ready;
    ready.reserve(descriptors.size() + 1);
    ready.push_back(pollfd{m_wake.Get(), POLLIN, 0});
    for (const int fd : descriptors) ready.push_back(pollfd{fd, POLLIN, 0});
    const int timeout = milliseconds == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(milliseconds, INT_MAX));
    if (::poll(ready.data(), ready.size(), timeout) < 0) {
        if (errno == EINTR) return true;  // looked at again like any other wake
        FailWithErrno();
        return false;
    }
    if (ready[0].revents & POLLIN) {
        uint64_t count;
        // Reading an eventfd returns its counter and resets it to zero, so several Wake calls
        // before this read cause only one extra pass.
        [[maybe_unused]] const ssize_t read = ::read(m_wake.Get(), &count, sizeof count);
    }
    return true;
}

void KernelObject::Watch(Waiter& waiter, DWORD index)
{
    std::lock_guard guard(m_watchLock);
    m_watchers.emplace_back(&waiter, index);
}

void KernelObject::Unwatch(Waiter& waiter)
{
    std::lock_guard guard(m_watchLock);
    // Removes every entry for this waiter, whatever index it was watching under.
    std::erase_if(m_watchers, [&](const auto& watcher) { return watcher.first == &waiter; });
}

void KernelObject::WakeWatchers()
{
    std::lock_guard guard(m_watchLock);
    for (const auto& [waiter, index] : m_watchers) waiter->Wake();
}

bool KernelObject::PulseWatchers(bool all)
{
    std::lock_guard guard(m_watchLock);
    for (const auto& [waiter, index] : m_watchers) {
        waiter->Pulse(index);
        // When all is false, only the first watcher in registration order gets the pulse.
        if (!all) break;
    }
    return !m_watchers.empty();
}

// Members are initialized in declaration order, and m_manual and both end points read m_infinite,
// so m_infinite must stay declared first.
Deadline::Deadline(DWORD milliseconds)
    : m_infinite(milliseconds == INFINITE),
      m_manual(!m_infinite && UnitClock::Instance().Manual()),
      m_at(Clock::now() + std::chrono::milliseconds(m_infinite ? 0 : milliseconds)),
      m_unitAt(m_infinite ? 0 : UnitClock::Instance().Milliseconds() + milliseconds)
{}

bool Deadline::Expired() const
{
    if (m_infinite) return false;
    if (m_manual) return UnitClock::Instance().Milliseconds() >= m_unitAt;
    return Clock::now() >= m_at;
}

DWORD Deadline::Remaining() const
{
    if (m_infinite) return INFINITE;
    if (m_manual) {
        const uint64_t now = UnitClock::Instance().Milliseconds();
        // With m_unitAt 1500 and the clock at 1200, this returns min(300, 10) = 10, so the caller
        // looks again soon; at 1500 or later it returns 0.
        return now >= m_unitAt ? 0 : static_cast<DWORD>(std::min<uint64_t>(m_unitAt - now, kManualSliceMs));
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_at - Clock::now()).count();
    // A deadline already past yields 0 instead of a negative count cast to a huge DWORD.
    return left <= 0 ? 0 : static_cast<DWORD>(left);
}

}  // namespace oz::kernel

using namespace oz::kernel;

BOOL CloseHandle(HANDLE handle)
{
    // The current thread's pseudo handle is not in the table; closing it is harmless, as on the device.
    if (handle == reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2))) return TRUE;
    // A failed decode, a bounds or generation mismatch, or a second close all end here with
    // ERROR_INVALID_HANDLE.
    if (!UnregisterObject(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    auto object = FindObject(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // The shared pointer held here keeps the object alive for the whole wait, even if another
    // thread closes the handle.
    return object->Wait(milliseconds);
}

namespace {

// How often a wait on several objects looks again at objects that can change unseen.
constexpr DWORD kUnseenLookMs = 10;

// The first signalled object (or pulse for this wait): its WAIT_ value, or none yet.
std::optional<DWORD> LookAtEach(const std::vector<std::shared_ptr<KernelObject>>& objects, Waiter* waiter)
{
    for (DWORD i = 0; i < objects.size(); ++i) {
        // The pulse is taken before the object's state is read, so a pulse given between two looks
        // still counts; the lowest ready index wins.
        if (waiter && waiter->TakePulse(i)) return WAIT_OBJECT_0 + i;
        const DWORD result = objects[i]->Wait(0);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return result + i;
        // A failing object ends the whole wait, even if a later object is signalled.
        if (result == WAIT_FAILED) return WAIT_FAILED;
    }
    return std::nullopt;
}

// Watches every object for as long as the wait lasts, also when its thread is cancelled in it.
class Watching {
public:
    Watching(const std::vector<std::shared_ptr<KernelObject>>& objects, Waiter& waiter)
        : m_objects(objects), m_waiter(waiter)
    {
        // Pulses left over from an earlier wait on this thread are dropped, so they cannot release
        // this wait under different indexes.
        m_waiter.ForgetPulses();
        for (DWORD i = 0; i < objects.size(); ++i) {
            objects[i]->Watch(waiter, i);
            const int fd = objects[i]->ReadyDescriptor();
            if (fd >= 0) m_descriptors.push_back(fd);
            // An object with neither a descriptor nor wakes to its watchers can only be noticed by
            // looking again, which the wait loop does at least every kUnseenLookMs.
            if (fd < 0 && !objects[i]->WakesWatchers()) m_unseen = true;
        }
    }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;
    ~Watching()
    {
        for (const auto& object : m_objects) object->Unwatch(m_waiter);
        m_waiter.ForgetPulses();
    }

    const std::vector<int>& Descriptors() const { return m_descriptors; }
    bool Unseen() const { return m_unseen; }

private:
    // Holds a reference to the caller's vector, so that vector must outlive this guard.
    const std::vector<std::shared_ptr<KernelObject>>& m_objects;
    Waiter& m_waiter;
    std::vector<int> m_descriptors;
    bool m_unseen = false;
};

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    // A wait for all objects is refused with ERROR_NOT_SUPPORTED, even when the other arguments
    // are also bad.
    if (waitAll || count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(waitAll ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objects;
    for (DWORD i = 0; i < count; ++i) {
        objects.push_back(FindObject(handles[i]));
        if (!objects.back()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    // A zero time-out looks once without a Waiter, so no eventfd is made and no pulses are
    // consulted.
    if (milliseconds == 0) return LookAtEach(objects, nullptr).value_or(WAIT_TIMEOUT);
    Waiter* waiter = Waiter::OfThread();
    if (!waiter) return WAIT_FAILED;
    const Deadline deadline(milliseconds);
    // Watched before the first look, so that a change after that look wakes the wait.
    const Watching watching(objects, *waiter);
    for (;;) {
        if (const auto result = LookAtEach(objects, waiter)) return *result;
        if (deadline.Expired()) return WAIT_TIMEOUT;
        DWORD left = deadline.Remaining();
        // For example, 500 ms left with an unseen object blocks for at most 10 ms before the next
        // look.
        if (watching.Unseen()) left = std::min(left, kUnseenLookMs);
        // Block returns true alike for a wake, a ready descriptor, a time-out or EINTR; the loop
        // tells these apart only by looking at the objects again.
        if (!waiter->Block(watching.Descriptors(), left)) return WAIT_FAILED;
    }
}
