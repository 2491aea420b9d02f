// Questions about windows, answered by unitd (or, for what only this process knows, here).
#include <cstring>

#include "class_registry.h"
#include "handles.h"
#include "oz/base/utf.h"
#include "oz/user/errors.h"
#include "oz/user/messages.h"
#include "oz/user/windows.h"
#include "procedures.h"
#include "thread_context.h"
#include "window_info.h"
#include "window_table.h"

namespace oz::user {

namespace {

HWND Relation(HWND window, UINT command)
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return nullptr;
    unit::WindowRelation request;
    // The desktop goes as 0, since QueryWindow-style handles for it are not sent.
    request.hwnd = IsDesktop(window) ? 0 : ToWire(window);
    request.command = command;
    unit::WindowRelationReply reply;
    if (!context->Call(request, reply)) return nullptr;
    if (reply.error) {
        SetLastError(reply.error);
        return nullptr;
    }
    return FromWire(reply.hwnd);
}

// Copies text into a caller's buffer of maxCount units, cut and terminated.
int CopyOut(std::u16string_view text, LPWSTR buffer, int maxCount)
{
    // Cut to leave room for the terminator: 10 units into a buffer of 5 copies 4, writes 0 at
    // index 4 and returns 4.
    if (!buffer || maxCount <= 0) return 0;
    const size_t units = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    if (units) std::memcpy(buffer, text.data(), units * sizeof(WCHAR));
    buffer[units] = 0;
    return static_cast<int>(units);
}

}  // namespace

std::optional<unit::WindowInfoReply> QueryWindow(HWND window)
{
    // The desktop is refused here, so callers that accept it answer for it themselves.
    if (!window || IsBroadcast(window) || IsDesktop(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return std::nullopt;
    }
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return std::nullopt;
    unit::WindowInfo request;
    request.hwnd = ToWire(window);
    unit::WindowInfoReply reply;
    if (!context->Call(request, reply)) return std::nullopt;
    if (reply.error) {
        SetLastError(reply.error);
        return std::nullopt;
    }
    return reply;
}

namespace {

DWORD StyleWithFlags(DWORD style, bool visible, bool enabled)
{
    // The stored style bits are replaced by the separate visible and enabled flags, so a stale
    // WS_VISIBLE or WS_DISABLED bit never shows through.
    style &= ~(WS_VISIBLE | WS_DISABLED);
    if (visible) style |= WS_VISIBLE;
    if (!enabled) style |= WS_DISABLED;
    return style;
}

}  // namespace

DWORD CurrentStyle(const unit::WindowInfoReply& info)
{
    return StyleWithFlags(info.state.style, info.state.visible != 0, info.state.enabled != 0);
}

DWORD CurrentStyle(const WindowState& state) { return StyleWithFlags(state.style, state.visible, state.enabled); }

namespace {

// One of the calling thread's windows in the mirror, or null.
const LocalWindow* OwnWindow(WindowTable& table, HWND window)
{
    const LocalWindow* w = table.Find(window);
    return w && w->thread == GetCurrentThreadId() ? w : nullptr;
}

// Whether the mirror of the calling thread's window is unitd's word: the thread is still
// connected to the unit the window lives in, and no notice of a change waits unread in the
// thread's queue (a notice is applied only when the thread gets to its queue; until then unitd
// knows better). The connection is read only when another thread of this process heard an
// answer since the thread last read it: unitd writes the notice before it answers whoever made
// the change, so such a change that is over is seen here. Another process's change is seen
// with the thread's next look at its connection (its next message or call of unitd), as its
// window procedure sees it; reading the connection at every question would cost a list of
// thousands of rows several reads per row.
bool MirrorCurrent(HWND window)
{
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        if (!OwnWindow(table, window)) return false;
    }
    ThreadContext* context = ThreadContext::Connected();
    // Without a connection, or when neither reading others' changes nor looking at the connection
    // succeeds, the mirror is not trusted.
    if (!context || (!context->ReadOthersChanges() && !context->Look())) return false;
    // Any waiting change notice, for whichever window, makes the mirror untrusted, not just one
    // about this window.
    for (const Incoming& in : context->IncomingQueue())
        if (in.kind == Incoming::Kind::Changed) return false;
    return true;
}

}  // namespace

std::optional<WindowState> OwnState(HWND window)
{
    if (!MirrorCurrent(window)) return std::nullopt;
    auto& table = WindowTable::Instance();
    std::lock_guard guard(table.Lock());
    // The lock was released after the check, so the window is looked up again and may be gone.
    const LocalWindow* w = OwnWindow(table, window);
    if (!w) return std::nullopt;
    return w->state;
}

std::optional<HWND> OwnChild(HWND parent, int id)
{
    if (!MirrorCurrent(parent)) return std::nullopt;
    auto& table = WindowTable::Instance();
    std::lock_guard guard(table.Lock());
    const LocalWindow* p = OwnWindow(table, parent);
    if (!p) return std::nullopt;
    // The first child with the id decides: when it is another thread's, nothing is returned so
    // that unitd is asked instead of a later match being used.
    for (HWND c : p->children) {
        const LocalWindow* child = table.Find(c);
        if (!child || child->state.id != id) continue;
        // Another thread's child is mirrored by that thread, in its own time.
        if (child->thread != GetCurrentThreadId()) return std::nullopt;
        return c;
    }
    return std::nullopt;
}

std::optional<POINT> ScreenOrigin(HWND window)
{
    // A null handle counts as the desktop, so mapping from or to null uses the screen's origin.
    if (!window || IsDesktop(window)) return POINT{0, 0};
    const auto info = QueryWindow(window);
    if (!info) return std::nullopt;
    return POINT{info->state.screenX, info->state.screenY};
}

}  // namespace oz::user

using namespace oz::user;
namespace unit = oz::unit;

int GetClassName(HWND window, LPWSTR className, int maxCount)
{
    // The class name always comes from unitd, even for this process's windows.
    const auto info = QueryWindow(window);
    if (!info) return 0;
    return CopyOut(oz::ToUtf16(info->className), className, maxCount);
}

BOOL SetWindowText(HWND window, LPCWSTR text)
{
    // This process's windows hear of it (an edit control keeps its text, and tells its parent).
    if (LocalThreadOf(window)) return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return FALSE;
    unit::WindowSetText request;
    request.hwnd = ToWire(window);
    request.title = oz::ToUtf8(oz::WideView(text));
    unit::WindowSetTextReply reply;
    if (!context->Call(request, reply)) return FALSE;
    if (reply.error) {
        SetLastError(reply.error);
        return FALSE;
    }
    return TRUE;
}

int GetWindowText(HWND window, LPWSTR text, int maxCount)
{
    // The buffer is emptied first, so a failed query leaves an empty string.
    if (text && maxCount > 0) text[0] = 0;
    if (LocalThreadOf(window))
        return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(maxCount > 0 ? maxCount : 0),
                                            reinterpret_cast<LPARAM>(text)));
    const auto info = QueryWindow(window);
    if (!info) return 0;
    return CopyOut(oz::ToUtf16(info->title), text, maxCount);
}

int GetWindowTextLength(HWND window)
{
    // A local window reports what its WM_GETTEXTLENGTH handler says; any other, the title's length
    // in UTF-16 units.
    if (LocalThreadOf(window)) return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
    const auto info = QueryWindow(window);
    return info ? static_cast<int>(oz::ToUtf16(info->title).size()) : 0;
}

std::vector<TitledWindow> oz::user::FindWindowsByTitle(std::span<const std::u16string_view> titles)
{
    // Each answer sits at its title's position; when there is no connection, the call fails or the
    // count of answers differs, every slot stays empty.
    std::vector<TitledWindow> found(titles.size());
    unit::WindowFindTitles request;
    request.titles.reserve(titles.size());
    for (const auto title : titles) request.titles.push_back({oz::ToUtf8(title)});
    ThreadContext* context = ThreadContext::Connected();
    unit::WindowFindTitlesReply reply;
    if (!context || !context->Call(request, reply) || reply.found.size() != found.size()) return found;
    for (size_t i = 0; i < found.size(); ++i)
        found[i] = {FromWire(reply.found[i].hwnd), reply.found[i].reallyVisible != 0};
    return found;
}

HWND FindWindow(LPCWSTR className, LPCWSTR windowName)
{
    unit::WindowFind request;
    if (className) {
        std::u16string name;
        // An atom is resolved through this process's registry; one not registered here returns
        // null without asking unitd.
        if (IsAtomName(className)) {
            const auto c = ClassRegistry::Instance().Find(className);
            if (!c) return nullptr;
            name = c->name;
        } else {
            name = std::u16string(oz::WideView(className));
        }
        request.hasClass = 1;
        request.className = oz::ToUtf8(name);
    }
    if (windowName) {
        request.hasTitle = 1;
        request.title = oz::ToUtf8(oz::WideView(windowName));
    }
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return nullptr;
    unit::WindowFindReply reply;
    if (!context->Call(request, reply)) return nullptr;
    return FromWire(reply.hwnd);
}

HWND WindowFromPoint(POINT point)
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return nullptr;
    unit::WindowAtPoint request;
    request.x = point.x;
    request.y = point.y;
    unit::WindowAtPointReply reply;
    if (!context->Call(request, reply)) return nullptr;
    return FromWire(reply.hwnd);
}

HWND GetDesktopWindow() { return DesktopWindow(); }

HWND GetParent(HWND window)
{
    // A child gives its parent, a popup its owner, any other window null.
    if (const auto own = OwnState(window)) {
        if (own->style & WS_CHILD) return own->parent;
        return own->style & WS_POPUP ? own->owner : nullptr;
    }
    const auto info = QueryWindow(window);
    if (!info) return nullptr;
    if (info->state.style & WS_CHILD) return FromWire(info->state.parent);
    if (info->state.style & WS_POPUP) return FromWire(info->state.owner);
    return nullptr;
}

HWND GetWindow(HWND window, UINT command)
{
    // Commands beyond GW_CHILD fail before unitd is asked.
    if (command > GW_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Relation(window, command);
}

// Null stands for the desktop, whose first child is the top window of the screen.
HWND GetTopWindow(HWND window) { return Relation(window ? window : DesktopWindow(), GW_CHILD); }

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    const auto info = QueryWindow(window);
    // On failure the process id, when asked for, is 0 and the thread id returned is 0.
    if (processId) *processId = info ? info->pid : 0;
    return info ? info->tid : 0;
}

BOOL IsChild(HWND parent, HWND window)
{
    if (!parent || !window) return FALSE;
    // The chain of parents is short; a loop in it would be unitd's fault, and stops here.
    for (int depth = 0; depth < 64; ++depth) {
        const auto info = QueryWindow(window);
        if (!info || !(info->state.style & WS_CHILD) || !info->state.parent) return FALSE;
        window = FromWire(info->state.parent);
        if (window == parent) return TRUE;
    }
    return FALSE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    // The mirror is tried first; unitd is asked otherwise.
    if (const auto own = OwnChild(dialog, id)) return *own;
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return nullptr;
    unit::WindowChildById request;
    request.parent = ToWire(dialog);
    request.id = id;
    unit::WindowChildByIdReply reply;
    if (!context->Call(request, reply)) return nullptr;
    // A zero answer sets ERROR_INVALID_WINDOW_HANDLE as well as returning null.
    if (!reply.hwnd) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FromWire(reply.hwnd);
}

int GetDlgCtrlID(HWND window)
{
    if (const auto own = OwnState(window)) return own->id;
    const auto info = QueryWindow(window);
    return info ? info->state.id : 0;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    if (!rect) return FALSE;
    if (IsDesktop(window)) {
        *rect = RECT{0, 0, kScreenWidth, kScreenHeight};
        return TRUE;
    }
    // The window rect always comes from unitd, in screen coordinates.
    const auto info = QueryWindow(window);
    if (!info) return FALSE;
    *rect = RECT{info->state.screenX, info->state.screenY, info->state.screenX + info->state.cx,
                 info->state.screenY + info->state.cy};
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    if (!rect) return FALSE;
    if (IsDesktop(window)) {
        *rect = RECT{0, 0, kScreenWidth, kScreenHeight};
        return TRUE;
    }
    // The client rect is the window's width and height from origin 0, 0, with negative sizes
    // clamped to 0.
    if (const auto own = OwnState(window)) {
        *rect = RECT{0, 0, std::max(LONG{0}, own->rect.right - own->rect.left),
                     std::max(LONG{0}, own->rect.bottom - own->rect.top)};
        return TRUE;
    }
    const auto info = QueryWindow(window);
    if (!info) return FALSE;
    *rect = RECT{0, 0, std::max(0, info->state.cx), std::max(0, info->state.cy)};
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    const auto origin = ScreenOrigin(window);
    if (!origin || !point) return FALSE;
    point->x += origin->x;
    point->y += origin->y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    const auto origin = ScreenOrigin(window);
    if (!origin || !point) return FALSE;
    point->x -= origin->x;
    point->y -= origin->y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    const auto a = ScreenOrigin(from);
    const auto b = ScreenOrigin(to);
    if (!a || !b) return 0;
    // The offset is the source origin less the target's: from at 100, 50 and to at 30, 20 give dx
    // 70 and dy 30, added to each point.
    const LONG dx = a->x - b->x;
    const LONG dy = a->y - b->y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Cleared so a zero result from two windows at the same origin can be told from failure; the
    // return packs dx and dy as 16-bit halves.
    SetLastError(0);
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL IsWindowVisible(HWND window)
{
    if (IsDesktop(window)) return TRUE;
    const auto info = QueryWindow(window);
    // Uses unitd's reallyVisible, not the window's own WS_VISIBLE bit.
    return info && info->reallyVisible ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    if (const auto own = OwnState(window)) return own->enabled ? TRUE : FALSE;
    const auto info = QueryWindow(window);
    return info && info->state.enabled ? TRUE : FALSE;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return kScreenWidth;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN: return kScreenHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    // The double-click box is twice the distance unitd allows either way; any index not listed
    // gives 0.
    case SM_CYDOUBLECLK: return 2 * static_cast<int>(oz::unit::kDoubleClickDistance);
    default: return 0;
    }
}

BOOL SipShowIM(DWORD flags)
{
    // The keyboard is found by class name; TRUE is returned once it is found, whatever ShowWindow
    // reports.
    const HWND keyboard = FindWindow(u"SipWndClass", nullptr);
    if (!keyboard) return FALSE;
    ShowWindow(keyboard, (flags & SIPF_ON) ? SW_SHOWNOACTIVATE : SW_HIDE);
    return TRUE;
}
