// Message queues, sending and posting, with the device's names and signatures.
//
// Every thread that calls into the window layer has its own queue in unitd (its connection).
// GetMessage and PeekMessage retrieve in the device's order: messages sent by other threads,
// posted messages, input, WM_PAINT (while a window of the thread is invalid), then WM_TIMER.
#pragma once

#include "oz/base/types.h"
#include "oz/user/message_ids.h"
#include "oz/user/user_types.h"

// Blocks until a message arrives; 0 for WM_QUIT, -1 for a window filter that is not one of the
// thread's windows. Without a unit (none ran, or it went away) the thread gets WM_QUIT (0, last
// error ERROR_DEVICE_NOT_CONNECTED), so that its message loop ends. A window filter takes the
// window's and its children's messages, (HWND)-1 the thread's own; a range filter messages in
// [min, max] (both 0: all).
BOOL GetMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Posts WM_CHAR for a key press of a character key.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessage(const MSG* message);
// Waits until something arrives for the calling thread.
BOOL WaitMessage();
// The time and screen point of the last message retrieved by the calling thread.
LONG GetMessageTime();
DWORD GetMessagePos();

// FALSE for a window that does not exist. HWND_BROADCAST reaches every top-level window of every
// process, whatever the message number. A NULL window posts to the calling thread. Messages whose
// parameters point to data (WM_COPYDATA, ...) cannot be posted (ERROR_MESSAGE_SYNC_ONLY).
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// The calling thread's window: a direct call. Another thread's or process's: waits for the
// result while handling messages sent to the calling thread; 0 when the receiver does not
// exist or dies meanwhile. HWND_BROADCAST sends to every top-level window in turn and returns 0.
// WM_COPYDATA copies its block into the receiver (valid during its handler); WM_SETTEXT and
// WM_GETTEXT carry their text.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The bounded send: 0 with ERROR_TIMEOUT after `timeoutMs` (on the unit clock), at once with
// SMTO_ABORTIFHUNG when the receiver has stopped reading its queue. SMTO_BLOCK handles no
// incoming sends while waiting.
LRESULT SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           PDWORD_PTR result);
// Answers the message being handled now so that its sender goes on; TRUE when there was a sender
// waiting in another thread.
BOOL ReplyMessage(LRESULT result);
// TRUE while the calling thread handles a message sent by another thread.
BOOL InSendMessage();
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The same id for the same name (compared without regard to case) in every process of the
// unit, in 0xC000..0xFFFF; 0 when no unit runs. Usable from static initialisers.
UINT RegisterWindowMessage(LPCWSTR name);

// ---- Timers (on the unit clock) -------------------------------------------------------------
// Re-arming an id of the same window replaces the timer. Without a window the id is chosen and
// returned. Timers fire as WM_TIMER (or call `callback`) when the thread's queue is otherwise
// empty, also inside nested message loops.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC callback);
// FALSE for an id that is not pending (never set, or already killed).
BOOL KillTimer(HWND window, UINT_PTR id);
