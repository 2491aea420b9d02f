// Retrieving messages: sent messages (handled at once), posted, input, WM_PAINT, WM_TIMER, in the
// device's order; waiting for unitd when there is nothing, with a time-out to the next timer.
#include <algorithm>

#include "handles.h"
#include "oz/kernel/threads.h"
#include "oz/user/errors.h"
#include "oz/user/messages.h"
#include "painting_internal.h"
#include "procedures.h"
#include "sending.h"
#include "thread_context.h"
#include "unit_time.h"
#include "window_dc.h"
#include "window_lifecycle.h"
#include "window_table.h"

namespace oz::user {

namespace {

struct Filter {
    HWND window = nullptr;
    UINT first = 0;
    UINT last = 0;

    bool Takes(UINT message) const
    {
        if (first == 0 && last == 0) return true;
        return message >= first && message <= last;
    }
    // The window filter takes the window and everything below it.
    bool TakesWindow(HWND h) const
    {
        if (!window) return true;
        if (ToWire(window) == 0xFFFFFFFF) return h == nullptr;  // (HWND)-1: thread messages only
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        for (const LocalWindow* w = table.Find(h); w;) {
            if (w->handle == window) return true;
            if (!w->IsChild()) return false;
            w = table.Find(w->state.parent);
        }
        return false;
    }
    bool Takes(const QueuedMessage& m) const { return Takes(m.message) && TakesWindow(m.window); }
};

MSG ToMsg(const QueuedMessage& m) { return MSG{m.window, m.message, m.wParam, m.lParam, m.time, m.point}; }

bool TakeFrom(std::deque<QueuedMessage>& queue, const Filter& filter, bool remove, MSG& out)
{
    const auto it = std::find_if(queue.begin(), queue.end(), [&](const QueuedMessage& m) { return filter.Takes(m); });
    if (it == queue.end()) return false;
    out = ToMsg(*it);
    if (remove) queue.erase(it);
    return true;
}

// One pass over the queues in the device's order. True with `out` filled when a message is there.
bool Retrieve(ThreadContext& context, const Filter& filter, bool remove, MSG& out)
{
    HandleIncoming(context);
    HandleInternalPosted(context);
    if (TakeFrom(context.Posted(), filter, remove, out)) return true;
    if (context.QuitPending() && filter.Takes(WM_QUIT)) {
        out = MSG{nullptr,
                  WM_QUIT,
                  static_cast<WPARAM>(context.QuitCode()),
                  0,
                  static_cast<DWORD>(UnitNow()),
                  context.LastPoint()};
        if (remove) context.ClearQuit();
        return true;
    }
    // Input for windows that are gone meanwhile is dropped.
    std::erase_if(context.Input(), [](const QueuedMessage& m) { return m.window && !LocalThreadOf(m.window); });
    if (TakeFrom(context.Input(), filter, remove, out)) return true;
    if (filter.Takes(WM_PAINT)) {
        if (const auto window = NextPaint(context.Thread(), [&](HWND h) { return filter.TakesWindow(h); })) {
            out = MSG{*window, WM_PAINT, 0, 0, static_cast<DWORD>(UnitNow()), context.LastPoint()};
            return true;
        }
    }
    if (filter.Takes(WM_TIMER)) {
        const uint64_t now = UnitNow();
        if (const auto timer = context.Timers().TakeDue(now, remove, [&](HWND h) { return filter.TakesWindow(h); })) {
            out = MSG{timer->window,
                      WM_TIMER,
                      static_cast<WPARAM>(timer->id),
                      reinterpret_cast<LPARAM>(timer->callback),
                      static_cast<DWORD>(now),
                      context.LastPoint()};
            return true;
        }
    }
    return false;
}

// Blocks until unitd sends something or the next timer is due, telling unitd first when it
// wants to know. False when the unit went away.
bool Block(ThreadContext& context)
{
    FlushAll();
    if (context.IdleWanted()) context.SayIdle();
    int timeoutMs = -1;
    if (!ClockManual()) {
        if (const auto due = context.Timers().NextDue()) {
            const uint64_t now = UnitNow();
            timeoutMs = *due <= now ? 0 : static_cast<int>(std::min<uint64_t>(*due - now, 0x7FFFFFFF));
        }
    }
    return context.Read(timeoutMs);
}

bool ValidFilterWindow(HWND window) { return !window || ToWire(window) == 0xFFFFFFFF || OwnedByCallingThread(window); }

void Remember(ThreadContext& context, const MSG& msg) { context.SetLast(msg.time, msg.pt); }

}  // namespace

}  // namespace oz::user

using namespace oz::user;

BOOL GetMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!ValidFilterWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // Without a unit the program has nothing left to do: it gets WM_QUIT rather than an error it
    // would spin on. When the unit went away under it, its windows end first, as they would
    // have before a close, so that the objects behind them are freed.
    const auto quit = [&] {
        if (ThreadContext* lost = ThreadContext::Existing(); lost && lost->Broken()) {
            EndThreadWindows();
            lost->ClearBroken();
        }
        *message = MSG{nullptr, WM_QUIT, 0, 0, 0, POINT{0, 0}};
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    };
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return quit();
    const Filter filter{window, filterMin, filterMax};
    // Right after a wait, the wait's read has taken all there was.
    bool justRead = false;
    for (;;) {
        if (!justRead && !context->Read(0)) return quit();
        if (Retrieve(*context, filter, true, *message)) {
            Remember(*context, *message);
            return message->message == WM_QUIT ? FALSE : TRUE;
        }
        if (!Block(*context)) return quit();
        justRead = true;
    }
}

BOOL PeekMessage(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!message || !ValidFilterWindow(window)) return FALSE;
    ThreadContext* context = ThreadContext::Connected();
    if (!context || !context->Read(0)) return FALSE;
    if (!Retrieve(*context, Filter{window, filterMin, filterMax}, (removeFlags & PM_REMOVE) != 0, *message))
        return FALSE;
    Remember(*context, *message);
    return TRUE;
}

BOOL WaitMessage()
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context || !context->Read(0)) return FALSE;
    HandleIncoming(*context);
    MSG peeked;
    if (Retrieve(*context, Filter{}, false, peeked)) return TRUE;
    return Block(*context) ? TRUE : FALSE;
}

LONG GetMessageTime()
{
    const ThreadContext* context = ThreadContext::Existing();
    return context ? static_cast<LONG>(context->LastTime()) : 0;
}

DWORD GetMessagePos()
{
    const ThreadContext* context = ThreadContext::Existing();
    if (!context) return 0;
    const POINT p = context->LastPoint();
    return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message || message->message != WM_KEYDOWN) return FALSE;
    const UINT key = static_cast<UINT>(message->wParam);
    WCHAR c = 0;
    if (key >= '0' && key <= '9')
        c = static_cast<WCHAR>(key);
    else if (key >= 'A' && key <= 'Z')
        c = static_cast<WCHAR>(key - 'A' + 'a');
    else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        c = static_cast<WCHAR>('0' + key - VK_NUMPAD0);
    else if (key == VK_RETURN || key == VK_BACK || key == VK_TAB || key == VK_ESCAPE || key == VK_SPACE)
        c = static_cast<WCHAR>(key);
    else if (key == VK_MULTIPLY)
        c = u'*';
    else if (key == VK_ADD)
        c = u'+';
    else if (key == VK_SUBTRACT)
        c = u'-';
    else if (key == VK_DECIMAL)
        c = u'.';
    else if (key == VK_DIVIDE)
        c = u'/';
    if (!c) return FALSE;
    ThreadContext* context = ThreadContext::Existing();
    if (!context) return FALSE;
    // The character comes right after its key, before anything posted meanwhile.
    context->Posted().push_front(QueuedMessage{message->hwnd, WM_CHAR, c, message->lParam, message->time, message->pt});
    return TRUE;
}

LRESULT DispatchMessage(const MSG* message)
{
    if (!message) return 0;
    if (message->message == WM_TIMER && message->lParam) {
        // Anyone may post a WM_TIMER: its lParam is called only when it is the procedure of one of
        // this thread's own timers, else the message is an ordinary one for the window.
        const auto callback = reinterpret_cast<TIMERPROC>(message->lParam);
        const ThreadContext* context = ThreadContext::Existing();
        const auto id = static_cast<UINT_PTR>(message->wParam);
        if (context && context->Timers().ProcedureOf(message->hwnd, id) == callback) {
            callback(message->hwnd, WM_TIMER, id, static_cast<DWORD>(UnitNow()));
            return 0;
        }
    }
    if (!message->hwnd) return 0;
    if (!OwnedByCallingThread(message->hwnd)) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    if (message->message == WM_PAINT) {
        DispatchPaint(message->hwnd);
        return 0;
    }
    return CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}
