// Window classes, windows and their state, with the device's names and signatures.
//
// Windows live in unitd: any process may find, show, move, raise, close or destroy another's
// window, and state queries about any window are answered there. Every call that needs the unit
// fails cleanly when none runs (FALSE, NULL or 0 with the last error set).
//
// Windows have no non-client area: the client rectangle is the window rectangle moved to (0, 0).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "oz/base/types.h"
#include "oz/user/user_types.h"

// ---- Classes (per process) ------------------------------------------------------------------
// A class name is compared without regard to case. Registering a name twice fails with
// ERROR_CLASS_ALREADY_EXISTS; hInstance is accepted and ignored (classes are process-wide).
ATOM RegisterClass(const WNDCLASS* windowClass);
ATOM RegisterClassEx(const WNDCLASSEX* windowClass);
// Fails with ERROR_CLASS_HAS_WINDOWS while a window of the class exists.
BOOL UnregisterClass(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCWSTR className, LPWNDCLASS windowClass);
// The class name of any window, also of another process's.
int GetClassName(HWND window, LPWSTR className, int maxCount);

// ---- Creation and destruction ---------------------------------------------------------------
// WS_POPUP (or a style without WS_CHILD) with a parent makes a top-level window owned by that
// parent, also when the parent belongs to another process; WS_CHILD makes a child, also inside
// another process's window. WM_NCCREATE returning FALSE or WM_CREATE returning -1 fails the
// creation (the window is destroyed and NULL returned).
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
HWND CreateWindow(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menuOrId, HINSTANCE instance, LPVOID param);
// Children first, then the window: each gets WM_DESTROY, then WM_NCDESTROY. Another thread's or
// process's window is destroyed by its own thread (its handlers run); the call waits for it.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// ---- Text -----------------------------------------------------------------------------------
// Titles live in unitd: FindWindow sees a new title at once and never waits on the owner.
BOOL SetWindowText(HWND window, LPCWSTR text);
// Copies at most maxCount - 1 units and a terminator; returns the units copied.
int GetWindowText(HWND window, LPWSTR text, int maxCount);
int GetWindowTextLength(HWND window);

// ---- Lookup ---------------------------------------------------------------------------------
// Exact title and class (class compared without regard to case), over the top-level windows of
// every process, hidden ones included; either may be NULL. With several matches, the one
// created first.
HWND FindWindow(LPCWSTR className, LPCWSTR windowName);
// The deepest visible, enabled window under a screen point (regions and z-order honoured).
HWND WindowFromPoint(POINT point);
HWND GetDesktopWindow();
HWND GetParent(HWND window);
// A child's parent changes; NULL makes it top-level. Returns the previous parent.
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND window, UINT command);
// The top of the window's children (NULL: of the top-level windows).
HWND GetTopWindow(HWND window);
// The thread that made the window; its process goes to `processId` when that is not NULL. 0
// (and 0 there) for a window that does not exist.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
BOOL IsChild(HWND parent, HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);

// ---- Stored values --------------------------------------------------------------------------
// GWL_STYLE, GWL_EXSTYLE, GWL_ID, GWL_USERDATA, GWL_WNDPROC (subclassing: the previous procedure
// is returned), GWL_HWNDPARENT, and non-negative offsets into the class's cbWndExtra bytes.
// The procedure, the user data and the extra bytes exist only in the owning process. Pointers
// (GWL_WNDPROC, GWL_USERDATA, DWL_DLGPROC) need the Ptr forms: a LONG is 32 bits.
LONG GetWindowLong(HWND window, int index);
LONG SetWindowLong(HWND window, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND window, int index);
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_USERDATA GWL_USERDATA
#define GWLP_ID GWL_ID
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define DWLP_MSGRESULT DWL_MSGRESULT
#define DWLP_DLGPROC DWL_DLGPROC
#define DWLP_USER DWL_USER

// ---- Rectangles and coordinates -------------------------------------------------------------
// Screen coordinates; windows may be larger than the screen or lie outside it.
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// Maps points from one window's client coordinates to another's (NULL: the screen). Returns the
// horizontal offset in the low word and the vertical in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);

// ---- Visibility, enabling, placement --------------------------------------------------------
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
// Visible and every ancestor visible.
BOOL IsWindowVisible(HWND window);
// Returns whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or a window to place it below. On a child,
// HWND_TOPMOST (as HWND_TOP) raises it above its siblings. A NULL insert-after without
// SWP_NOZORDER raises the window to the top of its band.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL BringWindowToTop(HWND window);
// The region is in window coordinates and is owned by the system after success (the caller must
// not delete it); NULL removes the window's region. It clips painting and hit testing.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
// Copies the window's region into `region` (an existing region). Returns its kind, or
// RGN_ERROR when the window has none.
int GetWindowRgn(HWND window, HRGN region);

// ---- Activation and focus -------------------------------------------------------------------
// Any process may bring any top-level window to the front. A change sends WM_ACTIVATE to the
// old (WA_INACTIVE) and new (WA_ACTIVE) window, lParam the other window, and moves the focus.
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND window);
// The active window when it belongs to the calling thread, else NULL.
HWND GetActiveWindow();
HWND SetFocus(HWND window);
// The focus window when it belongs to the calling thread, else NULL.
HWND GetFocus();

// ---- System ---------------------------------------------------------------------------------
// The screen is 800 × 480.
int GetSystemMetrics(int index);
// Shows (SIPF_ON) or hides (SIPF_OFF) the software keyboard: the window of class "SipWndClass",
// whichever process made it. FALSE when there is none.
BOOL SipShowIM(DWORD flags);

namespace oz::user {

// A top-level window found by its title, and whether it and every ancestor are visible.
struct TitledWindow {
    HWND window = nullptr;
    bool visible = false;
};

// For each title, in order, what FindWindow(NULL, title) and IsWindowVisible would answer, all
// in one question to unitd and so as the windows stood at one moment: for a caller that needs
// several windows' facts at once, where a question each would cost a round trip each. Without
// a unit, no window.
std::vector<TitledWindow> FindWindowsByTitle(std::span<const std::u16string_view> titles);

}  // namespace oz::user
