/*
 * Applies a window state received from unitd to one of the calling thread's own windows. TakeStale
 * first filters out states older than the mirror, keeping from them only a surface newer than the
 * one drawn into. Otherwise ApplyWindowState works under the table lock: it replaces the mirror,
 * re-links siblings, swaps or drops the surface, and invalidates what the change exposed. Windows
 * of other threads that became invalid are gathered and woken by WakeOwners once the lock is
 * released. The window's own messages are sent last, also without the lock.
 */
#include "window_sync.h"

#include <algorithm>
#include <set>

#include "handles.h"
#include "invalidation.h"
#include "oz/kernel/threads.h"
#include "oz/user/message_ids.h"
#include "oz/user/messages.h"
#include "procedures.h"
#include "thread_context.h"
#include "window_dc.h"

namespace oz::user {

namespace {

// std::equal with four iterators also compares lengths, and it compares position by position. The
// same area listed in another order or split differently therefore counts as reshaped.
bool SameRects(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RECT& x, const RECT& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    });
}

// The window's outer shape in its parent's coordinates. The region is kept in window coordinates,
// so it is moved by the rect's top-left before cutting. E.g. rect (10,20)-(110,70) with region
// (0,0)-(50,50) gives (10,20)-(60,70).
Region ShapeOf(const WindowState& state)
{
    Region shape(state.rect);
    if (state.hasRegion) {
        Region region = Region::FromRects(state.region);
        region.Translate(state.rect.left, state.rect.top);
        shape.Intersect(region);
    }
    return shape;
}

// The parent repaints where a child was; siblings that overlapped it repaint too, since the
// parent's own painting leaves them out when it clips its children.
void ExposeInParent(WindowTable& table, HWND parentHandle, HWND child, const WindowState& where,
                    std::vector<HWND>& wake)
{
    LocalWindow* parent = table.Find(parentHandle);
    if (!parent) return;
    // `where` is the state from before the change, so this is the area the child used to cover, in
    // the parent's client coordinates.
    const Region area = ShapeOf(where);
    Invalidate(table, *parent, area, true, Spread::Painted, wake);
    InvalidateChildren(table, *parent, area, true, Spread::All, wake, child);
}

// Maps the surface a state brought; false when it was unusable (the window has none now).
bool TakeSurface(LocalWindow& w, unit::UniqueFd fd, const unit::WindowState& s)
{
    SetSurfaceLocked(w, std::move(fd), s.surfaceWidth, s.surfaceHeight, s.surfaceStride);
    // Mapping can fail and leave the window with no surface. The version is recorded only for a
    // mapped surface, and TakeStale compares against it.
    if (!w.surface) return false;
    w.surface->version = s.version;
    return true;
}

// A state older than the one the window has: set aside while this thread waited for an answer
// that brought a newer one. True for such a state, of which only a surface newer than the one
// drawn into still counts (the newer state did not carry it).
bool TakeStale(const unit::WindowState& s, std::vector<unit::UniqueFd>& fds)
{
    std::vector<HWND> wake;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        LocalWindow* w = table.Find(FromWire(s.hwnd));
        // A window that is missing or belongs to another thread is not treated as stale. Returning
        // false lets ApplyWindowState make the same check and return. A state with the current
        // version is applied again, not set aside.
        if (!w || w->thread != GetCurrentThreadId() || s.version >= w->state.version) return false;
        // E.g. a window at version 7 drawing into a surface from version 4. A stale state 5
        // carrying a surface is taken; state 3 is ignored. The window is then repainted whole into
        // the new surface.
        if (s.surfaceStride > 0 && !fds.empty() && w->surface && s.version > w->surface->version &&
            TakeSurface(*w, std::move(fds.front()), s))
            InvalidateAll(table, *w, wake);
    }
    WakeOwners(wake);
    return true;
}

}  // namespace

// The wire carries origin and size, while RECT holds the far edges. E.g. x=10 with cx=100 gives
// left 10 and right 110. Region rectangles are converted the same way and stay in window
// coordinates.
WindowState ToLocalState(const unit::WindowState& s)
{
    WindowState state;
    state.parent = FromWire(s.parent);
    state.owner = FromWire(s.owner);
    state.style = s.style;
    state.exStyle = s.exStyle;
    state.id = s.id;
    state.rect = RECT{s.x, s.y, s.x + s.cx, s.y + s.cy};
    state.visible = s.visible != 0;
    state.enabled = s.enabled != 0;
    state.hasRegion = s.hasRegion != 0;
    for (const unit::Rect& r : s.region) state.region.push_back(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
    state.zAbove = FromWire(s.zAbove);
    state.version = s.version;
    return state;
}

void ApplyWindowState(const unit::WindowState& s, std::vector<unit::UniqueFd>& fds)
{
    // A stale state ends here whether or not its surface was taken.
    if (TakeStale(s, fds)) return;
    const HWND h = FromWire(s.hwnd);
    WindowState before;
    WindowState after;
    std::vector<HWND> wake;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        LocalWindow* w = table.Find(h);
        if (!w || w->thread != GetCurrentThreadId()) return;
        // Both copies are kept so the comparisons after the lock is released see consistent
        // values.
        before = w->state;
        w->state = ToLocalState(s);
        after = w->state;
        // Recomputes IsChild on the old state, because w->IsChild() now reads the new one.
        const bool wasChild = (before.style & WS_CHILD) && before.parent;
        if (before.parent != after.parent || before.zAbove != after.zAbove || wasChild != w->IsChild()) table.Link(*w);

        bool newSurface = false;
        // Stride 0 while a surface is mapped means the window no longer has one of its own.
        if (s.surfaceStride > 0 && !fds.empty()) {
            TakeSurface(*w, std::move(fds.front()), s);
            newSurface = true;
        } else if (s.surfaceStride == 0 && w->surface) {
            w->surface.reset();  // it draws into its top-level's surface from now on
            newSurface = true;
        }

        // A move keeps the size. E.g. left 10→20 with right 110→120 counts as moved but not sized.
        const bool moved = before.rect.left != after.rect.left || before.rect.top != after.rect.top;
        const bool sized = (before.rect.right - before.rect.left) != (after.rect.right - after.rect.left) ||
                           (before.rect.bottom - before.rect.top) != (after.rect.bottom - after.rect.top);
        const bool shown = !before.visible && after.visible;
        const bool hidden = before.visible && !after.visible;
        const bool reshaped = before.hasRegion != after.hasRegion || !SameRects(before.region, after.region);
        const bool restacked = before.zAbove != after.zAbove;
        const bool reparented = before.parent != after.parent;

        // A top-level window that only moved keeps its pixels: unitd moves the surface.
        const bool child = w->IsChild();
        // A child draws into an ancestor's surface, so moving or restacking it changes its pixels
        // there.
        if (newSurface || shown || sized || reshaped || reparented || (child && (moved || restacked)))
            InvalidateAll(table, *w, wake);
        // Only a child that was visible uncovers anything in its parent, and the old state gives
        // the area that was uncovered.
        if (wasChild && before.visible && (hidden || moved || sized || reshaped || restacked || reparented))
            ExposeInParent(table, before.parent, h, before, wake);
    }
    WakeOwners(wake);

    // Procedures run after the lock is gone, in the order show, position, enable. moved, sized and
    // restacked are recomputed because the earlier ones lived inside the locked block.
    if (before.visible != after.visible) CallProcedure(h, WM_SHOWWINDOW, after.visible ? TRUE : FALSE, 0);
    const bool moved = before.rect.left != after.rect.left || before.rect.top != after.rect.top;
    const bool sized = (before.rect.right - before.rect.left) != (after.rect.right - after.rect.left) ||
                       (before.rect.bottom - before.rect.top) != (after.rect.bottom - after.rect.top);
    const bool restacked = before.zAbove != after.zAbove;
    if (moved || sized || restacked) {
        // The flags name only what changed. E.g. a pure resize sends SWP_NOMOVE | SWP_NOZORDER.
        WINDOWPOS pos{h,
                      after.zAbove,
                      static_cast<int>(after.rect.left),
                      static_cast<int>(after.rect.top),
                      static_cast<int>(after.rect.right - after.rect.left),
                      static_cast<int>(after.rect.bottom - after.rect.top),
                      (moved ? 0u : SWP_NOMOVE) | (sized ? 0u : SWP_NOSIZE) | (restacked ? 0u : SWP_NOZORDER)};
        CallProcedure(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }
    if (before.enabled != after.enabled) CallProcedure(h, WM_ENABLE, after.enabled ? TRUE : FALSE, 0);
}

void WakeOwners(const std::vector<HWND>& windows)
{
    if (windows.empty()) return;
    std::set<DWORD> threads;
    for (HWND h : windows) {
        const auto thread = LocalThreadOf(h);
        // Skips windows with no local thread and those of the calling thread. A thread already in
        // the set is also skipped, so each other thread gets one message, posted to its first
        // window in the list.
        if (!thread || *thread == GetCurrentThreadId() || !threads.insert(*thread).second) continue;
        PostMessage(h, kInternalWake, 0, 0);
    }
}

}  // namespace oz::user
