// Touch, keys and hot keys. Touches and keys are routed by unitd: a touch goes to the capture
// window or the window under the point, a key to the owner of a matching hot key first and
// otherwise to the focus window.
#pragma once

#include "oz/base/types.h"
#include "oz/user/user_types.h"

// The capture is unit-wide: moves and the release reach the capturing window wherever they
// happen. Returns the previous capture window of the calling thread.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// The last touch point, in screen coordinates.
BOOL GetCursorPos(LPPOINT point);
// VK_LBUTTON: 0x8000 while the finger is down; other keys: 0x8000 while held.
SHORT GetAsyncKeyState(int virtualKey);

// Unit-wide. Fails when (modifiers without MOD_KEYUP, key) is taken. WM_HOTKEY arrives with
// wParam = id and lParam = MAKELPARAM(modifiers, key) on the press, and with MOD_KEYUP also on
// the release, with 0x1000 in the modifier word.
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
// RegisterHotKey for each key in order, asking unitd once rather than once per key: results[i]
// (when results is given) is what RegisterHotKey would have returned for keys[i], and the last
// error is that of the last key that failed. Returns how many keys were registered.
struct HOTKEYREG {
    int id;
    UINT modifiers;
    UINT virtualKey;
};
UINT RegisterHotKeyList(HWND window, const HOTKEYREG* keys, UINT count, BOOL* results);
BOOL UnregisterHotKey(HWND window, int id);

// Injects a key exactly as the hardware does: hot-key owners first, then the focus.
void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo);
