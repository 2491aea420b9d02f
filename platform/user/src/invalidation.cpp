/*
 * Keeps each window's invalid area and erase flag, and spreads invalidation and validation down
 * the window tree. `Invalidate` clips the area to the client rectangle, adds it, notes windows of
 * other threads to wake, and through `InvalidateChildren` recurses into visible children, clipping
 * to each child's shape and moving into its coordinates. `Validate` subtracts or clears the same
 * way, and `Reaches` decides at each level whether to go on.
 */
#include "invalidation.h"

#include "oz/kernel/threads.h"

namespace oz::user {

Region ShapeInParent(const LocalWindow& w)
{
    Region shape(w.state.rect);
    // The window's own region is in its own coordinates, so it is moved by the rectangle's origin
    // before it cuts the rectangle.
    if (w.state.hasRegion) {
        Region region = Region::FromRects(w.state.region);
        region.Translate(w.state.rect.left, w.state.rect.top);
        shape.Intersect(region);
    }
    return shape;
}

namespace {

bool Reaches(const LocalWindow& w, Spread spread)
{
    return spread == Spread::All || (spread == Spread::Painted && !(w.state.style & WS_CLIPCHILDREN));
}

}  // namespace

void Invalidate(WindowTable& table, LocalWindow& w, const Region& area, bool erase, Spread spread,
                std::vector<HWND>& wake)
{
    Region mine = area;
    mine.Intersect(w.ClientRect());
    // Nothing inside the client area: nothing is recorded and children are not visited.
    if (mine.Empty()) return;
    w.invalid.Unite(mine);
    if (erase) w.erase = true;
    // The window is added each time an invalidation reaches it, so `wake` can list a window more
    // than once.
    if (w.thread != GetCurrentThreadId()) wake.push_back(w.handle);
    if (Reaches(w, spread)) InvalidateChildren(table, w, mine, erase, spread, wake);
}

void InvalidateChildren(WindowTable& table, const LocalWindow& parent, const Region& area, bool erase, Spread spread,
                        std::vector<HWND>& wake, HWND except)
{
    for (HWND c : parent.children) {
        if (c == except) continue;
        LocalWindow* child = table.Find(c);
        if (!child || !child->state.visible) continue;
        Region under = area;
        under.Intersect(ShapeInParent(*child));
        if (under.Empty()) continue;
        // The child's rectangle is in the parent's client coordinates, so subtracting its origin
        // gives the child's own client coordinates.
        under.Translate(-child->state.rect.left, -child->state.rect.top);
        Invalidate(table, *child, under, erase, spread, wake);
    }
}

void InvalidateAll(WindowTable& table, LocalWindow& w, std::vector<HWND>& wake)
{
    Invalidate(table, w, Region(w.ClientRect()), true, Spread::All, wake);
}

void Validate(WindowTable& table, LocalWindow& w, const Region* area, Spread spread)
{
    if (area) {
        w.invalid.Subtract(*area);
    } else {
        w.invalid.Clear();
        w.internalPaint = false;
    }
    // The erase flag is dropped only once nothing remains invalid; a partial validation keeps it.
    if (w.invalid.Empty()) w.erase = false;
    if (!Reaches(w, spread)) return;
    for (HWND c : w.children) {
        LocalWindow* child = table.Find(c);
        if (!child) continue;
        if (area) {
            Region under = *area;
            // Validation moves the area into the child's coordinates without clipping it to the
            // child's shape or skipping hidden children.
            under.Translate(-child->state.rect.left, -child->state.rect.top);
            Validate(table, *child, &under, spread);
        } else {
            Validate(table, *child, nullptr, spread);
        }
    }
}

}  // namespace oz::user
