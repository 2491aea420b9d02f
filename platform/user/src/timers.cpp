// Window timers, on the unit clock. They belong to the thread that set them and fire through its
// message loop (any loop: a modal one too), after everything else.
#include "oz/kernel/threads.h"
#include "oz/user/errors.h"
#include "oz/user/messages.h"
#include "procedures.h"
#include "thread_context.h"
#include "unit_time.h"

using namespace oz::user;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC callback)
{
    if (window && !OwnedByCallingThread(window)) {
        SetLastError(window && LocalThreadOf(window) ? ERROR_WINDOW_OF_OTHER_THREAD : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return 0;
    const UINT_PTR set = context->Timers().Set(window, id, elapseMs, callback, UnitNow());
    // A window timer answers with its own id; 0 would read as failure.
    return window ? (set ? set : 1) : set;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    ThreadContext* context = ThreadContext::Existing();
    if (!context || !context->Timers().Kill(window, id)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
