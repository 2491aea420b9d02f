// Window objects by handle: the permanent ones of this process and the thread's temporary ones.
#include <mutex>

#include "wnd_state.h"

namespace oz::afx {
namespace {

// Never destroyed: a window object that a static object destroys at exit still finds its entry.
std::mutex& MapLock()
{
    static std::mutex* const lock = new std::mutex();
    return *lock;
}
std::unordered_map<HWND, CWnd*>& Permanent()
{
    static auto* const map = new std::unordered_map<HWND, CWnd*>();
    return *map;
}

}  // namespace

CWnd* FindPermanent(HWND window)
{
    std::lock_guard guard(MapLock());
    const auto it = Permanent().find(window);
    return it == Permanent().end() ? nullptr : it->second;
}

void AddPermanent(HWND window, CWnd* object)
{
    std::lock_guard guard(MapLock());
    Permanent()[window] = object;
}

void RemovePermanent(HWND window)
{
    std::lock_guard guard(MapLock());
    Permanent().erase(window);
}

ThreadState& Thread()
{
    thread_local ThreadState state;
    return state;
}

CWnd* WndFromHandle(HWND window) { return CWnd::FromHandle(window); }
CDC* DcFromHandle(HDC dc) { return CDC::FromHandle(dc); }

}  // namespace oz::afx

using namespace oz::afx;

CWnd* CWnd::FromHandlePermanent(HWND window) { return window ? FindPermanent(window) : nullptr; }

CWnd* CWnd::FromHandle(HWND window)
{
    if (!window) return nullptr;
    if (CWnd* permanent = FindPermanent(window)) return permanent;
    auto& temps = Thread().tempWindows;
    auto& slot = temps[window];
    if (!slot) {
        slot = std::make_unique<CWnd>(window);
        AfxWndAccess::SetTemporary(slot.get());
    }
    return slot.get();
}

void AfxDeleteTempObjects()
{
    auto& state = Thread();
    state.tempWindows.clear();
    state.tempDcs.clear();
    state.tempObjects.clear();
}
