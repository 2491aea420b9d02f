// Creating and destroying windows.
#pragma once

#include "oz/base/types.h"

namespace oz::user {

// Destroys one of the calling thread's windows: owned windows first, then WM_DESTROY to the
// window and its children (parent first), WM_NCDESTROY (children first), then unitd forgets
// them. Harmless for a window already being destroyed. False for a window that is not the
// calling thread's.
bool DestroyOwnWindow(HWND window);
// Forgets a thread's windows without a word to anyone (the thread or its unit is gone).
void ForgetThreadWindows(DWORD thread);
// Destroys the calling thread's windows once its unit went away: every procedure still gets
// WM_DESTROY and WM_NCDESTROY, where the objects behind the windows are freed; unitd, gone, is
// not told.
void EndThreadWindows();
bool ThreadHasWindows(DWORD thread);

}  // namespace oz::user
