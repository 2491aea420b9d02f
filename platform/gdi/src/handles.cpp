#include "handles.h"

#include <mutex>
#include <vector>

namespace oz::gdi {
namespace {

// Handle value: generation in bits 20..31, slot + 1 in bits 0..19, so that it fits the 32-bit
// fields programs sometimes keep handles in and is never 0.
constexpr uintptr_t kSlotBits = 20;
constexpr uintptr_t kSlotMask = (uintptr_t{1} << kSlotBits) - 1;
constexpr uintptr_t kGenerationMask = 0xFFF;

struct Slot {
    std::shared_ptr<GdiObject> object;
    uintptr_t generation = 1;
};

struct Table {
    std::mutex lock;
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
};

// Never destroyed, as the window layer's tables: static objects of a program may delete their
// drawing objects while the program exits, after this file's statics would have gone.
Table& TheTable()
{
    static Table* const table = new Table();
    return *table;
}

bool Decode(const void* handle, std::size_t& slot, uintptr_t& generation)
{
    const auto v = reinterpret_cast<uintptr_t>(handle);
    if (v == 0 || v > 0xFFFFFFFFu) return false;
    const uintptr_t s = v & kSlotMask;
    if (s == 0) return false;
    slot = s - 1;
    generation = (v >> kSlotBits) & kGenerationMask;
    return true;
}

}  // namespace

std::mutex& SelectionLock()
{
    static std::mutex* const lock = new std::mutex();
    return *lock;
}

std::mutex& RegionLock()
{
    static std::mutex* const lock = new std::mutex();
    return *lock;
}

void* AddHandle(std::shared_ptr<GdiObject> object)
{
    if (!object) return nullptr;
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        if (t.slots.size() >= kSlotMask) return nullptr;
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& s = t.slots[index];
    s.object = std::move(object);
    return reinterpret_cast<void*>(((s.generation & kGenerationMask) << kSlotBits) | (index + 1));
}

std::shared_ptr<GdiObject> FindHandle(const void* handle)
{
    std::size_t slot;
    uintptr_t generation;
    if (!Decode(handle, slot, generation)) return nullptr;
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    if (slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[slot];
    if (!s.object || (s.generation & kGenerationMask) != generation) return nullptr;
    return s.object;
}

bool RemoveHandle(const void* handle)
{
    std::size_t slot;
    uintptr_t generation;
    if (!Decode(handle, slot, generation)) return false;
    std::shared_ptr<GdiObject> dying;
    {
        Table& t = TheTable();
        std::lock_guard guard(t.lock);
        if (slot >= t.slots.size()) return false;
        Slot& s = t.slots[slot];
        if (!s.object || (s.generation & kGenerationMask) != generation) return false;
        dying = std::move(s.object);
        s.object.reset();
        // Generation 0 is skipped so that no handle value repeats a freshly freed one soon.
        s.generation = (s.generation + 1) & kGenerationMask;
        if (s.generation == 0) s.generation = 1;
        t.free.push_back(static_cast<uint32_t>(slot));
    }
    return true;  // `dying` is released outside the table lock
}

}  // namespace oz::gdi
