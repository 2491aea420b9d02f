// Per-window state of the system classes, kept behind the first pointer-sized slot of the
// window's extra bytes: made at WM_NCCREATE, freed at WM_NCDESTROY.
#pragma once

#include <memory>

#include "ozgdi.h"
#include "ozuser.h"

namespace oz::afx {

// The class's extra bytes: one pointer.
inline constexpr int kControlExtraBytes = static_cast<int>(sizeof(void*));

template <class State>
State* StateOf(HWND window)
{
    return reinterpret_cast<State*>(::GetWindowLongPtr(window, 0));
}

// Handles the state's life around the class procedure's messages; null when the window has
// none (a message before WM_NCCREATE or after WM_NCDESTROY).
template <class State>
State* ManageState(HWND window, UINT message)
{
    if (message == WM_NCCREATE) {
        auto state = std::make_unique<State>();
        ::SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(state.get()));
        return state.release();
    }
    State* state = StateOf<State>(window);
    if (message == WM_NCDESTROY && state) {
        ::SetWindowLongPtr(window, 0, 0);
        std::unique_ptr<State> owned(state);
        return nullptr;
    }
    return state;
}

// The parent's brush for a control (WM_CTLCOLOR*), else a solid brush of `fallback`; the
// returned brush is owned by the caller only when `owned` is set.
HBRUSH ControlBrush(HWND window, HDC dc, UINT ctlColorMessage, COLORREF fallback, bool& owned);
// The rectangle's frame in black.
void FrameBlack(HDC dc, const RECT& rect);

// WM_SETFONT and WM_GETFONT, which every system control answers alike. True when `message` was
// one of them, with its answer in `result`.
template <class State>
bool HandleFontMessage(HWND window, State& state, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_SETFONT) {
        state.font = reinterpret_cast<HFONT>(wParam);
        if (lParam) ::InvalidateRect(window, nullptr, TRUE);
        result = 0;
        return true;
    }
    if (message == WM_GETFONT) {
        result = reinterpret_cast<LRESULT>(state.font);
        return true;
    }
    return false;
}

}  // namespace oz::afx
