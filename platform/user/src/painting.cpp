// Invalid areas and painting: WM_PAINT comes while a window of the thread is invalid, parents
// before their children; BeginPaint erases and hands out a DC clipped to what needs painting.
#include "painting_internal.h"

#include "handles.h"
#include "invalidation.h"
#include "oz/gdi/gdi.h"
#include "oz/gdi/region_access.h"
#include "oz/kernel/threads.h"
#include "oz/user/errors.h"
#include "oz/user/messages.h"
#include "oz/user/painting.h"
#include "procedures.h"
#include "sending.h"
#include "window_dc.h"
#include "window_sync.h"

namespace oz::user {

namespace {

thread_local uint64_t t_paintsBegun = 0;

Region FromRgn(HRGN region) { return Region::FromRects(gdi::RegionRects(region)); }

// Asks the window's own thread to redraw (the window is not the calling thread's).
BOOL RedrawElsewhere(HWND window, const RECT* rect, UINT flags)
{
    const RECT area = rect ? *rect : RECT{-32768, -32768, 32767, 32767};
    return PostMessage(window, kInternalRedraw, static_cast<WPARAM>(flags), static_cast<LPARAM>(PackRect(area)));
}

// Invalidates or validates one of this process's windows. False when it is not one of them.
bool ChangeLocal(HWND window, const Region* area, UINT flags)
{
    std::vector<HWND> wake;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        LocalWindow* w = table.Find(window);
        if (!w) return false;
        const Spread spread = (flags & RDW_NOCHILDREN)    ? Spread::None
                              : (flags & RDW_ALLCHILDREN) ? Spread::All
                                                          : Spread::Painted;
        if (flags & RDW_INVALIDATE)
            Invalidate(table, *w, area ? *area : Region(w->ClientRect()), (flags & RDW_ERASE) != 0, spread, wake);
        if (flags & RDW_INTERNALPAINT) {
            w->internalPaint = true;
            if (w->thread != GetCurrentThreadId()) wake.push_back(window);
        }
        if (flags & RDW_VALIDATE) Validate(table, *w, area, spread);
        if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
        if (flags & RDW_NOERASE) w->erase = false;
    }
    WakeOwners(wake);
    return true;
}

void CollectForPaint(WindowTable& table, HWND window, DWORD thread, bool children, std::vector<HWND>& out)
{
    const LocalWindow* w = table.Find(window);
    if (!w || w->thread != thread) return;
    out.push_back(window);
    if (!children) return;
    // The lowest sibling first, so that the one above paints over it.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) CollectForPaint(table, *it, thread, true, out);
}

// Sends WM_PAINT to the window (and, unless told not to, its children) while they are invalid.
void PaintNow(HWND window, bool children)
{
    std::vector<HWND> order;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        CollectForPaint(table, window, GetCurrentThreadId(), children, order);
    }
    for (HWND h : order) {
        bool due = false;
        {
            auto& table = WindowTable::Instance();
            std::lock_guard guard(table.Lock());
            const LocalWindow* w = table.Find(h);
            due = w && table.ReallyVisible(*w) && (!w->invalid.Empty() || w->internalPaint);
        }
        if (due) DispatchPaint(h);
    }
}

}  // namespace

std::optional<HWND> NextPaint(DWORD thread, const std::function<bool(HWND)>& accept)
{
    std::vector<HWND> due;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        for (HWND h : table.PaintOrder(thread)) {
            const LocalWindow* w = table.Find(h);
            if (!w || w->life == Life::Destroying || !table.ReallyVisible(*w)) continue;
            if (!w->invalid.Empty() || w->internalPaint) due.push_back(h);
        }
    }
    // The filter looks at the table itself: asked without holding its lock.
    for (HWND h : due)
        if (accept(h)) return h;
    return std::nullopt;
}

void DispatchPaint(HWND window)
{
    const uint64_t before = t_paintsBegun;
    CallProcedure(window, WM_PAINT, 0, 0);
    if (t_paintsBegun != before) return;
    // A handler that never began a paint would be asked again and again.
    auto& table = WindowTable::Instance();
    std::lock_guard guard(table.Lock());
    if (LocalWindow* w = table.Find(window)) Validate(table, *w, nullptr, Spread::None);
}

void HandleInternalPosted(ThreadContext& context)
{
    std::vector<QueuedMessage> internal;
    std::erase_if(context.Posted(), [&](const QueuedMessage& m) {
        if (!IsInternalMessage(m.message)) return false;
        internal.push_back(m);
        return true;
    });
    // kInternalWake only woke the thread; anything unknown is nobody's.
    for (const QueuedMessage& m : internal) {
        if (m.message != kInternalRedraw || !m.window || !OwnedByCallingThread(m.window)) continue;
        const RECT rect = UnpackRect(static_cast<uint64_t>(m.lParam));
        RedrawWindow(m.window, &rect, nullptr, static_cast<UINT>(m.wParam));
    }
}

}  // namespace oz::user

using namespace oz::user;

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    ++t_paintsBegun;
    DrawPlace place;
    Region area;
    bool erase = false;
    std::vector<HWND> wake;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        LocalWindow* w = table.Find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        area = w->invalid;
        area.Intersect(w->ClientRect());
        erase = w->erase;
        w->invalid.Clear();
        w->erase = false;
        w->internalPaint = false;
        const bool clipsChildren = (w->state.style & WS_CLIPCHILDREN) != 0;
        place = table.PlaceOf(*w, clipsChildren);
        // This paint covers the children under it, even one that painted since it was asked
        // for: they paint again, after it.
        if (!clipsChildren) InvalidateChildren(table, *w, area, erase, Spread::Painted, wake);
    }
    WakeOwners(wake);
    Region clip = area;
    clip.Translate(place.origin.x, place.origin.y);
    clip.Intersect(place.visible);
    HDC dc = OpenDc(place, clip);
    if (!dc) return nullptr;
    paint->hdc = dc;
    paint->rcPaint = area.Bounds();
    // fErase says the background still needs erasing: nobody erased it.
    if (erase) paint->fErase = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (!paint || !paint->hdc) return FALSE;
    return CloseDc(paint->hdc) ? TRUE : FALSE;
}

HDC GetWindowDC(HWND window) { return OpenWindowDc(window); }

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    const UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0u);
    if (!window) return RedrawWindow(nullptr, rect, nullptr, flags | RDW_ALLCHILDREN);
    std::optional<Region> area;
    if (rect) area = Region(*rect);
    if (ChangeLocal(window, area ? &*area : nullptr, flags)) return TRUE;
    return RedrawElsewhere(window, rect, flags);
}

BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase)
{
    if (!region) return InvalidateRect(window, nullptr, erase);
    const Region area = FromRgn(region);
    const UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0u);
    if (ChangeLocal(window, &area, flags)) return TRUE;
    const RECT bounds = area.Bounds();
    return RedrawElsewhere(window, &bounds, flags);
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    std::optional<Region> area;
    if (rect) area = Region(*rect);
    return ChangeLocal(window, area ? &*area : nullptr, RDW_VALIDATE | RDW_NOCHILDREN) ? TRUE : FALSE;
}

BOOL ValidateRgn(HWND window, HRGN region)
{
    if (!region) return ValidateRect(window, nullptr);
    const Region area = FromRgn(region);
    return ChangeLocal(window, &area, RDW_VALIDATE | RDW_NOCHILDREN) ? TRUE : FALSE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase)
{
    bool empty = true;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        LocalWindow* w = table.Find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        Region area = w->invalid;
        area.Intersect(w->ClientRect());
        empty = area.Empty();
        if (rect) *rect = area.Bounds();
    }
    if (erase && !empty) {
        // Erasing now, as BeginPaint would.
        bool pending = false;
        {
            auto& table = WindowTable::Instance();
            std::lock_guard guard(table.Lock());
            if (LocalWindow* w = table.Find(window)) pending = std::exchange(w->erase, false);
        }
        if (pending) {
            if (HDC dc = OpenWindowDc(window)) {
                SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
                CloseDc(dc);
            }
        }
    }
    return empty ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND window)
{
    if (!window) return FALSE;
    if (OwnedByCallingThread(window)) {
        PaintNow(window, true);
        return TRUE;
    }
    // Another thread's window paints on its own thread, before the call returns.
    bool ok = false;
    SendAny(window, kInternalUpdate, 0, 0, SMTO_NORMAL, oz::unit::kNoTimeout, ok);
    return ok ? TRUE : FALSE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags)
{
    // No flags: the whole of it again, now, children included.
    if (flags == 0) flags = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW;
    if (!window || IsDesktop(window)) {
        // The desktop: every top-level window of the unit.
        const RECT area = rect ? *rect : RECT{-32768, -32768, 32767, 32767};
        return PostMessage(HWND_BROADCAST, kInternalRedraw, static_cast<WPARAM>(flags | RDW_ALLCHILDREN),
                           static_cast<LPARAM>(PackRect(area)));
    }
    std::optional<Region> area;
    if (region)
        area = FromRgn(region);
    else if (rect)
        area = Region(*rect);
    if (!OwnedByCallingThread(window)) {
        const RECT bounds = area ? area->Bounds() : RECT{-32768, -32768, 32767, 32767};
        return RedrawElsewhere(window, &bounds, flags);
    }
    ChangeLocal(window, area ? &*area : nullptr, flags);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(window, !(flags & RDW_NOCHILDREN));
    return TRUE;
}
