// How the shell reaches other programs: their windows by name, their files, and sends that a
// hung program cannot hold up.
#pragma once

#include "ShellCommon.h"
#include "ozafx.h"

namespace ozmain {

// A hung program cannot hold the shell longer than this (unit time).
inline constexpr UINT kSendLimitMs = 5000;

// The main window of a program id, or null (also for an id outside the table).
HWND FindAppWindow(AppId id);
HWND FindNamedWindow(LPCTSTR name);
// A top-level window of this title that one of the unit's own programs (a program of the flash)
// made; a window of the same title that some other process made is passed over.
HWND FindUnitWindow(LPCTSTR name);
// The main window of a shell already running: a window "OzMain" of another process that runs
// this same program file.
HWND FindRunningShell();
BOOL FileExists(std::u16string_view path);

// A synchronous send that gives up on a program that stopped reading its queue, and after
// kSendLimitMs in any case; 0 then, as for a window that is gone.
LRESULT BoundedSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The same to every top-level window.
void BoundedBroadcast(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ozmain
