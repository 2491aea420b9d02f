// The framework's per-process and per-thread window state: the permanent window objects, the
// temporary ones, the object being created, and the message being handled.
#pragma once

#include <memory>
#include <unordered_map>

#include "oz/afx/dc.h"
#include "oz/afx/wnd.h"

namespace oz::afx {

// Permanent objects of this process's windows (any thread).
CWnd* FindPermanent(HWND window);
void AddPermanent(HWND window, CWnd* object);
void RemovePermanent(HWND window);

struct ThreadState {
    CWnd* creating = nullptr;  // attached to the next hooked window that gets its first message
    MSG current{};             // the message being handled
    std::unordered_map<HWND, std::unique_ptr<CWnd>> tempWindows;
    std::unordered_map<HDC, std::unique_ptr<CDC>> tempDcs;
    std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> tempObjects;
};
ThreadState& Thread();

// The class procedures the framework registers: each attaches the object being created to its
// window on the window's first message, then hands the window to AfxWndProc.
LRESULT HookFirstMessage(WNDPROC classProcedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
template <WNDPROC Procedure>
LRESULT Hooked(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HookFirstMessage(Procedure, window, message, wParam, lParam);
}

// The system classes' own procedures.
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A notification to the window's parent: WM_COMMAND with the window's id and `code`.
LRESULT NotifyParent(HWND control, int code);
// The font a control was given (WM_SETFONT), else the platform's default.
HFONT ControlFont(HFONT given);

}  // namespace oz::afx

struct AfxWndAccess {
    static void Attach(CWnd* object, HWND window, WNDPROC super)
    {
        object->m_hWnd = window;
        object->m_pfnSuper = super;
    }
    static bool Temporary(const CWnd* object) { return object->m_bTemporary; }
    static void SetTemporary(CWnd* object) { object->m_bTemporary = true; }
};
