#include "object.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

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

HANDLE Encode(uint32_t index, uint32_t generation)
{
    const uintptr_t v = ((static_cast<uintptr_t>(generation & kGenerationMask) << kIndexBits) | index) << 2;
    return reinterpret_cast<HANDLE>(v);
}

bool Decode(HANDLE handle, uint32_t& index, uint32_t& generation)
{
    const auto v = reinterpret_cast<uintptr_t>(handle);
    if (v == 0 || handle == INVALID_HANDLE_VALUE || (v & 3) != 0 || v > 0xFFFFFFFFu) return false;
    index = static_cast<uint32_t>((v >> 2) & kMaxIndex);
    generation = static_cast<uint32_t>((v >> (2 + kIndexBits)) & kGenerationMask);
    return index != 0;
}

}  // namespace

DWORD KernelObject::Wait(DWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE RegisterObject(std::shared_ptr<KernelObject> object)
{
    if (!object) return nullptr;
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    if (t.slots.empty()) t.slots.resize(1);
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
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
        if (!s.object || (s.generation & kGenerationMask) != generation) return false;
        dying = std::move(s.object);
        s.object.reset();
        s.generation = (s.generation + 1) & kGenerationMask;
        if (s.generation == 0) s.generation = 1;
        t.free.push_back(index);
    }
    // `dying` is released here, outside the table's lock: destructors may close other handles.
    dying->Closed();
    return true;
}

Deadline::Deadline(DWORD milliseconds)
    : m_infinite(milliseconds == INFINITE),
      m_manual(!m_infinite && UnitClock::Instance().Manual()),
      m_at(Clock::now() + std::chrono::milliseconds(m_infinite ? 0 : milliseconds)),
      m_unitAt(m_infinite ? 0 : UnitClock::Instance().Milliseconds() + milliseconds)
{
}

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
        return now >= m_unitAt ? 0 : static_cast<DWORD>(std::min<uint64_t>(m_unitAt - now, kManualSliceMs));
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_at - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<DWORD>(left);
}

}  // namespace oz::kernel

using namespace oz::kernel;

BOOL CloseHandle(HANDLE handle)
{
    // The current thread's pseudo handle is not in the table; closing it is harmless, as on the device.
    if (handle == reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2))) return TRUE;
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
    return object->Wait(milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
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
    // The kernel's objects each wait in their own way (condition, futex, poll); looking at each
    // in turns keeps them as they are.
    constexpr DWORD kTurnMs = 2;
    const Deadline deadline(milliseconds);
    for (;;) {
        for (DWORD i = 0; i < count; ++i) {
            const DWORD result = objects[i]->Wait(0);
            if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return result + i;
            if (result == WAIT_FAILED) return WAIT_FAILED;
        }
        if (deadline.Expired()) return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(deadline.Remaining(), kTurnMs)));
    }
}
