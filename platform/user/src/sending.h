// Sent messages: the sender's wait and the receiver's handling.
#pragma once

#include "thread_context.h"

namespace oz::user {

// Sends through unitd (another thread's or process's window, or HWND_BROADCAST) and waits for
// the result, handling messages sent to the calling thread meanwhile (unless SMTO_BLOCK). False
// with the last error set when the receiver is gone, the time-out passed or the unit went away.
bool SendThroughUnit(ThreadContext& context, HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                     UINT timeoutMs, LRESULT& result);
// Any window: a direct call for the calling thread's own. `ok` false on failure.
LRESULT SendAny(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs, bool& ok);

// Handles everything that waits to be handled at once (sent messages, notifications, unitd's
// messages), in arrival order, until none is left.
void HandleIncoming(ThreadContext& context);
// The same for sent messages and unitd's messages only (a thread waiting in a send); returns
// whether it handled any. Notifications stay queued in their order.
bool HandleIncomingSends(ThreadContext& context);

}  // namespace oz::user
