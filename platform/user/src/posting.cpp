// Posted messages: into the receiving thread's queue in unitd, in order, without waiting.
#include "handles.h"
#include "marshal.h"
#include "oz/kernel/threads.h"
#include "oz/user/errors.h"
#include "oz/user/messages.h"
#include "thread_context.h"

using namespace oz::user;

namespace {

BOOL Post(HWND window, DWORD thread, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (oz::unit::OnlyFromTheWindowSystem(message)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A pointer would point into the poster's memory long after it moved on.
    if (IsPointerMessage(message)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return FALSE;
    oz::unit::MessagePost request;
    request.hwnd = ToWire(window);
    request.tid = thread;
    request.msg = message;
    request.wParam = static_cast<uint64_t>(wParam);
    request.lParam = static_cast<int64_t>(lParam);
    oz::unit::MessagePostReply reply;
    if (!context->Call(request, reply)) return FALSE;
    if (reply.error) {
        SetLastError(reply.error);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsDesktop(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // No window: the calling thread's own queue.
    return Post(window, window ? 0 : GetCurrentThreadId(), message, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Post(nullptr, threadId, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    if (ThreadContext* context = ThreadContext::Connected()) context->SetQuit(exitCode);
}
