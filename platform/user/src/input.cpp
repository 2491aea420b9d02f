// Touch and key state, hot keys and injected keys: all routed by unitd.
#include <algorithm>

#include "handles.h"
#include "oz/user/errors.h"
#include "oz/user/input.h"
#include "thread_context.h"

using namespace oz::user;

namespace {

// Asks unitd about one key. The reply also carries the cursor position, which is why
// `GetCursorPos` asks about VK_LBUTTON only to read the point.
std::optional<oz::unit::InputStateReply> State(int virtualKey)
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return std::nullopt;
    oz::unit::InputState request;
    request.vk = static_cast<uint32_t>(virtualKey);
    oz::unit::InputStateReply reply;
    if (!context->Call(request, reply)) return std::nullopt;
    return reply;
}

// Reply comes first in the template list so callers name only the reply type and Request is
// deduced. TRUE only when the call went through and unitd reported no error; an error becomes the
// last error.
template <class Reply, class Request>
BOOL Ask(const Request& request)
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return FALSE;
    Reply reply;
    if (!context->Call(request, reply)) return FALSE;
    if (reply.error) {
        SetLastError(reply.error);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL GetCursorPos(LPPOINT point)
{
    if (!point) return FALSE;
    const auto state = State(VK_LBUTTON);
    if (!state) return FALSE;
    *point = POINT{state->cursorX, state->cursorY};
    return TRUE;
}

SHORT GetAsyncKeyState(int virtualKey)
{
    const auto state = State(virtualKey);
    // Only the down bit (0x8000) is reported; a failed query reads as key up.
    return state && state->keyDown ? static_cast<SHORT>(0x8000) : 0;
}

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey)
{
    oz::unit::HotKeyRegister request;
    request.hwnd = ToWire(window);
    request.id = id;
    request.modifiers = modifiers;
    request.vk = virtualKey;
    return Ask<oz::unit::HotKeyRegisterReply>(request);
}

UINT RegisterHotKeyList(HWND window, const HOTKEYREG* keys, UINT count, BOOL* results)
{
    // All results are cleared first, so entries never sent, or those left after an early stop,
    // read FALSE.
    if (results) std::fill(results, results + count, FALSE);
    ThreadContext* context = ThreadContext::Connected();
    if (!context || !keys) return 0;
    // Well inside one message, and as many as one connection may hold.
    constexpr UINT kPerRequest = 256;
    UINT registered = 0;
    // Keys go in batches of 256: a count of 600 sends three requests of 256, 256 and 88 keys, and
    // `first + i` maps each reply entry back to its place in `keys`.
    for (UINT first = 0; first < count; first += kPerRequest) {
        oz::unit::HotKeyRegisterList request;
        request.hwnd = ToWire(window);
        for (UINT i = first; i < std::min(count, first + kPerRequest); ++i)
            request.keys.push_back({keys[i].id, keys[i].modifiers, keys[i].virtualKey});
        oz::unit::HotKeyRegisterListReply reply;
        // A failed call or a reply with the wrong number of entries stops here, returning the
        // count so far; keys of earlier batches stay registered.
        if (!context->Call(request, reply) || reply.errors.size() != request.keys.size()) return registered;
        for (size_t i = 0; i < reply.errors.size(); ++i) {
            if (reply.errors[i]) {
                // With several failing keys, the last one's error is the one left as the last
                // error.
                SetLastError(reply.errors[i]);
                continue;
            }
            ++registered;
            if (results) results[first + i] = TRUE;
        }
    }
    return registered;
}

BOOL UnregisterHotKey(HWND window, int id)
{
    oz::unit::HotKeyUnregister request;
    request.hwnd = ToWire(window);
    request.id = id;
    return Ask<oz::unit::HotKeyUnregisterReply>(request);
}

void keybd_event(BYTE virtualKey, BYTE, DWORD flags, ULONG_PTR)
{
    oz::unit::KeyInject request;
    request.vk = virtualKey;
    // Only the key-up and silent flags are passed on; the scan code and extra info are ignored,
    // and so is unitd's answer.
    request.flags = flags & (KEYEVENTF_KEYUP | KEYEVENTF_SILENT);
    Ask<oz::unit::KeyInjectReply>(request);
}
