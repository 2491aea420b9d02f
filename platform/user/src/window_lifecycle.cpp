/*
 * Creates windows through unitd and destroys them, keeping the process's window table, class
 * counts and queued messages in step. CreateWindowEx asks unitd for the window, enters it in the
 * table with its surface when one came, counts it in its class, then runs WM_NCCREATE, WM_CREATE,
 * WM_SIZE and WM_MOVE and shows it last. DestroyOwnWindow marks a subtree Destroying under the
 * table's lock, sends WM_DESTROY parent first and WM_NCDESTROY children first, tells unitd, and
 * only then lets Drop remove the entries, class counts and queued messages. In this file every
 * procedure call runs with the table unlocked. EndThreadWindows and ForgetThreadWindows end a
 * thread's windows with and without their procedures being called.
 */
#include "window_lifecycle.h"

#include <algorithm>

#include "class_registry.h"
#include "handles.h"
#include "oz/base/utf.h"
#include "oz/kernel/threads.h"
#include "oz/user/errors.h"
#include "oz/user/message_ids.h"
#include "oz/user/messages.h"
#include "oz/user/windows.h"
#include "procedures.h"
#include "sending.h"
#include "thread_context.h"
#include "window_dc.h"
#include "window_sync.h"
#include "window_table.h"

namespace oz::user {

namespace {

// Removes windows from the table (and their classes' counts); queued messages for them go too.
void Drop(const std::vector<HWND>& windows, ThreadContext* context)
{
    // Classes are gathered under the table's lock and their counts lowered only after it is
    // released, so the registry is called with the table unlocked. A handle not in the table is
    // skipped, so dropping an unknown handle or one already dropped changes nothing.
    std::vector<std::shared_ptr<WindowClass>> classes;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        for (HWND h : windows) {
            if (LocalWindow* w = table.Find(h)) {
                if (w->windowClass) classes.push_back(w->windowClass);
                table.Remove(h);
            }
        }
    }
    for (const auto& c : classes) ClassRegistry::Instance().RemoveWindow(c);
    // Without a context only the table and class counts change: the queues reached through a
    // context are the calling thread's, not those of the thread whose windows are forgotten.
    if (!context) return;
    const auto gone = [&](const QueuedMessage& m) {
        return std::find(windows.begin(), windows.end(), m.window) != windows.end();
    };
    // Every posted and input message whose window is in the list goes; each message is checked
    // against the whole list.
    std::erase_if(context->Posted(), gone);
    std::erase_if(context->Input(), gone);
}

// The window and its children of the calling thread, parent first.
void CollectSubtree(WindowTable& table, HWND window, DWORD thread, std::vector<HWND>& out)
{
    // Preorder walk that stops at a window of another thread, so that window's own children are
    // left out even when they are this thread's: A (ours) over B (another thread's) over C (ours)
    // yields just A.
    LocalWindow* w = table.Find(window);
    if (!w || w->thread != thread) return;
    out.push_back(window);
    for (HWND child : w->children) CollectSubtree(table, child, thread, out);
}

}  // namespace

bool DestroyOwnWindow(HWND window)
{
    const DWORD me = GetCurrentThreadId();
    std::vector<HWND> owned;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        LocalWindow* w = table.Find(window);
        if (!w || w->thread != me) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        // Returning at once for a window already Destroying keeps a WM_DESTROY or WM_NCDESTROY
        // handler that destroys its own window, or an ancestor, from starting the sequence again.
        if (w->life == Life::Destroying) return true;
        // Only this thread's top-level windows owned by this one and not already going are picked;
        // they are destroyed below with the lock released, each with its own owned windows first.
        table.ForEach([&](LocalWindow& o) {
            if (o.thread == me && !o.IsChild() && o.state.owner == window && o.life != Life::Destroying)
                owned.push_back(o.handle);
        });
    }
    // Owned windows go before their owner.
    for (HWND o : owned) DestroyOwnWindow(o);

    // The whole subtree is marked Destroying in one locked pass before any message, so a handler
    // that destroys a window of it returns at once instead of sending its messages twice.
    std::vector<HWND> subtree;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        CollectSubtree(table, window, me, subtree);
        for (HWND h : subtree)
            if (LocalWindow* w = table.Find(h)) w->life = Life::Destroying;
    }
    // Example: subtree A, B, C, with B and C children of A, gets WM_DESTROY for A, B, C, then
    // WM_NCDESTROY for C, B, A, each window's timers killed right after its WM_NCDESTROY.
    for (HWND h : subtree) CallProcedure(h, WM_DESTROY, 0, 0);
    ThreadContext* context = ThreadContext::Existing();
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        CallProcedure(*it, WM_NCDESTROY, 0, 0);
        if (context) context->Timers().KillAll(*it);
    }
    // unitd is told only while the connection is alive, and only of the root handle; the reply is
    // not checked.
    if (context && context->Alive()) {
        unit::WindowDestroyed request;
        request.hwnd = ToWire(window);
        unit::WindowDestroyedReply reply;
        context->Call(request, reply);  // a window unitd already dropped is no error here
    }
    // The entries go last, so every procedure still finds its window in the table during
    // WM_DESTROY and WM_NCDESTROY.
    Drop(subtree, context);
    return true;
}

void EndThreadWindows()
{
    const DWORD me = GetCurrentThreadId();
    // One tree at a time, in the order they were made, picked again after each: a procedure may
    // destroy other windows. Windows already being destroyed end as their destruction unwinds.
    for (;;) {
        HWND next = nullptr;
        {
            auto& table = WindowTable::Instance();
            std::lock_guard guard(table.Lock());
            // A root here is a window not being destroyed whose parent is missing from the table
            // (top-level, or a child of another process's window) or belongs to another thread; a
            // tree is picked again after each destruction because its procedures may have changed
            // the table.
            for (HWND h : table.ThreadWindows(me)) {
                const LocalWindow* w = table.Find(h);
                if (w->life == Life::Destroying) continue;
                const LocalWindow* parent = w->IsChild() ? table.Find(w->state.parent) : nullptr;
                if (!parent || parent->thread != me) {
                    next = h;
                    break;
                }
            }
        }
        if (!next) return;
        DestroyOwnWindow(next);
    }
}

bool ThreadHasWindows(DWORD thread)
{
    // Windows still being destroyed count too.
    auto& table = WindowTable::Instance();
    std::lock_guard guard(table.Lock());
    return !table.ThreadWindows(thread).empty();
}

void ForgetThreadWindows(DWORD thread)
{
    std::vector<HWND> windows;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        // Handles are copied under the lock, then dropped with no procedure called, no word to
        // unitd and no queue touched.
        windows = table.ThreadWindows(thread);
    }
    Drop(windows, nullptr);
}

}  // namespace oz::user

using namespace oz::user;
namespace unit = oz::unit;

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    // An unknown class fails before unitd is contacted.
    const auto windowClass = ClassRegistry::Instance().Find(className);
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // The desktop as parent counts as none, so a WS_CHILD window asked for on the desktop fails
    // with ERROR_TLW_WITH_WSCHILD.
    if (IsDesktop(parent)) parent = nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    ThreadContext* context = ThreadContext::Connected();
    // Without a connection this returns null without setting an error here.
    if (!context) return nullptr;
    InstallDcProvider();

    // A default x sets y to 0 as well, whatever y held; a default width replaces the height too,
    // giving a child 0 by 0 and a top-level window the whole screen.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : kScreenWidth;
        height = child ? 0 : kScreenHeight;
    }
    unit::WindowCreate request;
    request.className = oz::ToUtf8(windowClass->name);
    request.title = oz::ToUtf8(oz::WideView(windowName));
    // Shown only once WM_CREATE accepted it, as the device does.
    request.style = style & ~WS_VISIBLE;
    request.exStyle = exStyle;
    request.classStyle = windowClass->style;
    // Only a child's menuOrId is an id, cut to 32 bits; for a top-level window it is a menu and 0
    // is sent.
    request.id = child ? static_cast<int32_t>(reinterpret_cast<intptr_t>(menuOrId)) : 0;
    request.parent = ToWire(parent);
    request.x = x;
    request.y = y;
    request.cx = width;
    request.cy = height;
    unit::WindowCreateReply reply;
    std::vector<unit::UniqueFd> fds;
    if (!context->Call(request, reply, &fds)) return nullptr;
    if (reply.error) {
        SetLastError(reply.error);
        return nullptr;
    }
    const HWND window = FromWire(reply.state.hwnd);
    // A handle unitd just gave out is nobody's here unless it is a window of a unit that went
    // away, not yet forgotten by its thread: that one is dropped now, or it would stay counted
    // in its class for good.
    Drop({window}, nullptr);
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        LocalWindow& w = table.Add(window, context->Thread());
        w.windowClass = windowClass;
        w.procedure = windowClass->procedure;
        // Extra bytes start zeroed, as many as the class asks for; GetWindowLong and SetWindowLong
        // check their indexes against this size.
        w.extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
        w.state = ToLocalState(reply.state);
        table.Link(w);
        // A surface is set only when the reply has a positive stride and a descriptor came with
        // it; otherwise the window starts without one.
        if (reply.state.surfaceStride > 0 && !fds.empty())
            SetSurfaceLocked(w, std::move(fds.front()), reply.state.surfaceWidth, reply.state.surfaceHeight,
                             reply.state.surfaceStride);
    }
    // Counted after the lock is released; Drop lowers the count again when the window goes.
    ClassRegistry::Instance().AddWindow(windowClass);

    // The structure holds the values after the defaults above were applied and the desktop parent
    // cleared, and the style still with WS_VISIBLE when the caller asked for it.
    CREATESTRUCT create{param,      instance,  menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                        windowName, className, exStyle};
    // A zero from WM_NCCREATE undoes the window; the error is set after DestroyOwnWindow so that
    // nothing it sets replaces it.
    if (!CallProcedure(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        DestroyOwnWindow(window);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only -1 from WM_CREATE fails creation; any other value goes on.
    if (CallProcedure(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyOwnWindow(window);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT rect{};
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        LocalWindow* w = table.Find(window);
        // A procedure that destroyed its window during WM_CREATE has had it dropped from the
        // table, so null is returned.
        if (!w) return nullptr;  // WM_CREATE destroyed it
        // The window counts as alive only once WM_CREATE accepted it.
        w->life = Life::Alive;
        rect = w->state.rect;
    }
    // Each value is cut to 16 bits: a rect of 10, 20, 250, 180 gives WM_SIZE 240 by 160 and
    // WM_MOVE 10, 20.
    CallProcedure(window, WM_SIZE, SIZE_RESTORED,
                  MAKELPARAM(static_cast<WORD>(rect.right - rect.left), static_cast<WORD>(rect.bottom - rect.top)));
    CallProcedure(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rect.left), static_cast<WORD>(rect.top)));
    // WS_VISIBLE was kept out of the request, so the window is shown only now.
    if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
    // Checked again because WM_SIZE, WM_MOVE or the show may have destroyed the window.
    return IsWindow(window) ? window : nullptr;
}

HWND CreateWindow(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}

BOOL DestroyWindow(HWND window)
{
    // Null, the desktop and the broadcast handle are never destroyed.
    if (!window || IsDesktop(window) || IsBroadcast(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (OwnedByCallingThread(window)) return DestroyOwnWindow(window) ? TRUE : FALSE;
    // Another thread's window: its own thread destroys it, so that its handlers run there.
    bool ok = false;
    // Waits with no timeout; success needs both a delivered message and a non-zero answer from the
    // other thread.
    const LRESULT result = SendAny(window, kInternalDestroy, 0, 0, SMTO_NORMAL, oz::unit::kNoTimeout, ok);
    return ok && result ? TRUE : FALSE;
}

BOOL IsWindow(HWND window)
{
    // The desktop always exists; a window known to a thread of this process is taken as existing
    // without asking unitd.
    if (!window || IsBroadcast(window)) return FALSE;
    if (IsDesktop(window)) return TRUE;
    if (LocalThreadOf(window)) return TRUE;
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return FALSE;
    unit::WindowInfo request;
    request.hwnd = ToWire(window);
    unit::WindowInfoReply reply;
    // Any other handle exists only when unitd answers its info request without an error.
    return context->Call(request, reply) && reply.error == 0 ? TRUE : FALSE;
}
