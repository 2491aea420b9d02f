// Values stored with a window: what unitd keeps (styles, id, owner) and what only the owning
// process has (procedure, user data, extra bytes).
#include <cstring>

#include "handles.h"
#include "oz/user/errors.h"
#include "oz/user/windows.h"
#include "thread_context.h"
#include "window_info.h"
#include "window_sync.h"
#include "window_table.h"

namespace oz::user {

namespace {

// Reads or writes `size` bytes of the process's part; nothing for other processes' windows.
std::optional<LONG_PTR> LocalValue(HWND window, int index, size_t size, const LONG_PTR* newValue)
{
    // The lock is held from lookup to write, so a read and its replacement happen as one step
    // against other users of the table.
    auto& table = WindowTable::Instance();
    std::lock_guard guard(table.Lock());
    LocalWindow* w = table.Find(window);
    // Unknown handles and other processes' windows both fail with ERROR_ACCESS_DENIED.
    if (!w) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    LONG_PTR old = 0;
    // The procedure and user data are kept at full LONG_PTR width whatever the size; through
    // SetWindowLong the value arrives already cut to LONG. GWL_HINSTANCE is read-only: a new value
    // is ignored.
    switch (index) {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->procedure);
        if (newValue) w->procedure = reinterpret_cast<WNDPROC>(*newValue);
        return old;
    case GWL_USERDATA:
        old = w->userData;
        if (newValue) w->userData = *newValue;
        return old;
    case GWL_HINSTANCE: return w->windowClass ? reinterpret_cast<LONG_PTR>(w->windowClass->instance) : 0;
    default: break;
    }
    // Any other index reads the extra bytes: with 8 extra bytes a LONG at index 4 fits, one at
    // index 6 fails with ERROR_INVALID_INDEX, and so does every negative index not named above.
    if (index < 0 || static_cast<size_t>(index) + size > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return std::nullopt;
    }
    uint8_t* at = w->extra.data() + index;
    // memcpy allows an index that is not aligned; a LONG read is sign-extended into the result and
    // a LONG write keeps only the value's low 32 bits.
    if (size == sizeof(LONG)) {
        LONG v = 0;
        std::memcpy(&v, at, sizeof v);
        old = v;
        if (newValue) {
            const LONG n = static_cast<LONG>(*newValue);
            std::memcpy(at, &n, sizeof n);
        }
    } else {
        std::memcpy(&old, at, sizeof old);
        if (newValue) std::memcpy(at, newValue, sizeof *newValue);
    }
    return old;
}

bool IsUnitField(int index)
{
    return index == GWL_STYLE || index == GWL_EXSTYLE || index == GWL_ID || index == GWL_HWNDPARENT;
}

std::optional<LONG_PTR> UnitValue(HWND window, int index)
{
    // The mirror answers when it holds unitd's word on one of the calling thread's windows; any
    // other window is asked of unitd.
    if (const auto own = OwnState(window)) {
        switch (index) {
        case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(CurrentStyle(*own)));
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(own->exStyle));
        case GWL_ID: return own->id;
        default:  // GWL_HWNDPARENT
            // GWL_HWNDPARENT gives the parent of a child window and the owner of any other.
            return static_cast<LONG_PTR>(ToWire(own->style & WS_CHILD ? own->parent : own->owner));
        }
    }
    const auto info = QueryWindow(window);
    if (!info) return std::nullopt;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(CurrentStyle(*info)));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(info->state.exStyle));
    case GWL_ID: return info->state.id;
    default:  // GWL_HWNDPARENT
        return static_cast<LONG_PTR>(info->state.style & WS_CHILD ? info->state.parent : info->state.owner);
    }
}

std::optional<LONG_PTR> SetUnitValue(HWND window, int index, LONG_PTR value)
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return std::nullopt;
    unit::WindowSetLong request;
    request.hwnd = ToWire(window);
    // Values are sent as 32 bits; for GWL_HWNDPARENT the value is a handle and goes as its wire
    // form, setting the owner.
    request.value = static_cast<uint32_t>(value);
    switch (index) {
    case GWL_STYLE: request.field = unit::kFieldStyle; break;
    case GWL_EXSTYLE: request.field = unit::kFieldExStyle; break;
    case GWL_ID: request.field = unit::kFieldId; break;
    default:
        request.field = unit::kFieldOwner;
        request.value = ToWire(reinterpret_cast<HWND>(value));
        break;
    }
    unit::WindowSetLongReply reply;
    std::vector<unit::UniqueFd> fds;
    if (!context->Call(request, reply, &fds)) return std::nullopt;
    if (reply.error) {
        SetLastError(reply.error);
        return std::nullopt;
    }
    // The returned state goes into the mirror at once, so this thread's next read sees the change.
    ApplyWindowState(reply.state, fds);
    // Only the id's old value is sign-extended: 0xFFFFFFFF comes back as -1 for GWL_ID and as
    // 4294967295 for a style.
    if (index == GWL_ID) return static_cast<LONG_PTR>(static_cast<int32_t>(reply.oldValue));
    return static_cast<LONG_PTR>(reply.oldValue);
}

LONG_PTR Get(HWND window, int index, size_t size)
{
    // A failed read returns 0, the same as a stored 0.
    const auto value = IsUnitField(index) ? UnitValue(window, index) : LocalValue(window, index, size, nullptr);
    return value.value_or(0);
}

LONG_PTR Set(HWND window, int index, LONG_PTR value, size_t size)
{
    // The error is cleared first so a caller can tell a zero old value from a failure, which sets
    // one.
    SetLastError(0);
    const auto old = IsUnitField(index) ? SetUnitValue(window, index, value) : LocalValue(window, index, size, &value);
    return old.value_or(0);
}

}  // namespace

}  // namespace oz::user

using namespace oz::user;
namespace unit = oz::unit;

LONG GetWindowLong(HWND window, int index) { return static_cast<LONG>(Get(window, index, sizeof(LONG))); }

LONG SetWindowLong(HWND window, int index, LONG value)
{
    return static_cast<LONG>(Set(window, index, value, sizeof(LONG)));
}

LONG_PTR GetWindowLongPtr(HWND window, int index) { return Get(window, index, sizeof(LONG_PTR)); }

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value)
{
    return Set(window, index, value, sizeof(LONG_PTR));
}
