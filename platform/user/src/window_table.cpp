/*
 * Keeps this process's windows in a handle-keyed map, alongside a creation-order list and
 * per-window child lists ordered top sibling first, all used under the one table lock. Link and
 * Unlink rebuild the child lists from each window's mirrored parent and zAbove. AppendSubtree and
 * PaintOrder walk those lists to order painting. PlaceOf climbs the parent links to the window
 * owning a surface, summing offsets. It then clips by the shapes of ancestors, higher siblings and
 * children to get where the window draws and what it may cover.
 */
#include "window_table.h"

#include <algorithm>

namespace oz::user {

WindowTable& WindowTable::Instance()
{
    // Never destroyed: threads may still release DCs while the process exits.
    static WindowTable* table = new WindowTable();
    return *table;
}

LocalWindow* WindowTable::Find(HWND window)
{
    const auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second.get();
}

// The map owns the window through unique_ptr, so the returned reference stays valid until Remove.
LocalWindow& WindowTable::Add(HWND window, DWORD thread)
{
    auto w = std::make_unique<LocalWindow>();
    w->handle = window;
    w->thread = thread;
    LocalWindow& ref = *w;
    m_windows[window] = std::move(w);
    m_order.push_back(window);
    return ref;
}

void WindowTable::Remove(HWND window)
{
    const auto it = m_windows.find(window);
    if (it == m_windows.end()) return;
    // Unlinking first leaves no parent's child list holding the handle.
    Unlink(*it->second);
    // Children that outlive their parent here (another thread's) lose the link, not the window.
    for (HWND child : it->second->children)
        if (LocalWindow* c = Find(child)) c->state.parent = nullptr;
    m_windows.erase(it);
    std::erase(m_order, window);
}

std::vector<HWND> WindowTable::ThreadWindows(DWORD thread) const
{
    std::vector<HWND> out;
    // Walks m_order rather than the map so the result keeps creation order.
    for (HWND h : m_order) {
        const auto it = m_windows.find(h);
        if (it != m_windows.end() && it->second->thread == thread) out.push_back(h);
    }
    return out;
}

// Preorder traversal. Children are visited in reverse because the list holds the top sibling
// first. E.g. P with children [A, B] yields P, B, A.
void WindowTable::AppendSubtree(HWND window, std::vector<HWND>& out) const
{
    out.push_back(window);
    const auto it = m_windows.find(window);
    if (it == m_windows.end()) return;
    // The lowest sibling first, so that the one above paints over it.
    const auto& children = it->second->children;
    for (auto c = children.rbegin(); c != children.rend(); ++c) AppendSubtree(*c, out);
}

std::vector<HWND> WindowTable::PaintOrder(DWORD thread) const
{
    // Trees are gathered across every thread and only filtered at the end. A window whose parent
    // belongs to another thread of this process therefore still comes after that parent.
    std::vector<HWND> all;
    for (HWND h : m_order) {
        const auto it = m_windows.find(h);
        if (it == m_windows.end()) continue;
        const LocalWindow& w = *it->second;
        // Roots of this process's trees: windows whose parent is not ours.
        if (w.IsChild() && m_windows.count(w.state.parent)) continue;
        AppendSubtree(h, all);
    }
    std::vector<HWND> out;
    for (HWND h : all)
        if (m_windows.at(h)->thread == thread) out.push_back(h);
    return out;
}

bool WindowTable::ReallyVisible(const LocalWindow& w) const
{
    const LocalWindow* p = &w;
    // Stops at the first hidden window, at a top-level window, or at a parent unknown here.
    for (;;) {
        if (!p->state.visible) return false;
        if (!p->IsChild()) return true;
        const auto it = m_windows.find(p->state.parent);
        if (it == m_windows.end()) return true;  // a parent in another process: its own business
        p = it->second.get();
    }
}

void WindowTable::Unlink(LocalWindow& w)
{
    // Any window's list may hold the handle, so every entry is searched.
    for (auto& [handle, other] : m_windows) std::erase(other->children, w.handle);
}

void WindowTable::Link(LocalWindow& w)
{
    Unlink(w);
    if (!w.IsChild()) return;
    LocalWindow* parent = Find(w.state.parent);
    if (!parent) return;
    auto& siblings = parent->children;
    // With no zAbove the window goes first (the top). When zAbove is found it goes just after it,
    // and when zAbove is not among the local siblings it goes last. E.g. [A, B, C] with zAbove B
    // gives [A, B, w, C].
    auto at = siblings.begin();
    if (w.state.zAbove) {
        const auto above = std::find(siblings.begin(), siblings.end(), w.state.zAbove);
        at = above == siblings.end() ? siblings.end() : above + 1;
    }
    siblings.insert(at, w.handle);
}

Region WindowTable::Shape(const LocalWindow& w, POINT origin) const
{
    Region shape(RECT{origin.x, origin.y, origin.x + w.Width(), origin.y + w.Height()});
    if (w.state.hasRegion) {
        Region region = Region::FromRects(w.state.region);
        region.Translate(origin.x, origin.y);
        shape.Intersect(region);
    }
    return shape;
}

DrawPlace WindowTable::PlaceOf(const LocalWindow& w, bool clipChildren) const
{
    DrawPlace place;
    // The chain from the window up to the window that owns the surface, with each one's origin.
    struct Link {
        const LocalWindow* window;
        POINT origin;
    };
    std::vector<Link> chain;
    const LocalWindow* p = &w;
    while (!p->surface) {
        // A top-level window without a surface, or a parent unknown here, leaves the place empty:
        // no surface and no target.
        if (!p->IsChild()) return place;
        const auto it = m_windows.find(p->state.parent);
        if (it == m_windows.end()) return place;
        chain.push_back(Link{p, POINT{p->state.rect.left, p->state.rect.top}});
        p = it->second.get();
    }
    const LocalWindow& root = *p;
    place.root = root.handle;
    place.surface = root.surface;
    place.target = root.surface->target;
    // Origins relative to the root: sum the offsets from the top of the chain down.
    POINT origin{0, 0};
    // E.g. a chain [w at (5,5), parent at (10,20)] becomes parent (10,20) and w (15,25).
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        origin.x += it->origin.x;
        origin.y += it->origin.y;
        it->origin = origin;
    }
    // chain.front() is the window itself. A window that owns the surface draws at (0,0).
    place.origin = chain.empty() ? POINT{0, 0} : chain.front().origin;
    if (!ReallyVisible(w)) return place;

    // The root's shape is taken at (0,0), since surface coordinates ignore its screen position.
    place.visible = Shape(root, POINT{0, 0});
    for (const Link& link : chain) {
        place.visible.Intersect(Shape(*link.window, link.origin));
        if (!(link.window->state.style & WS_CLIPSIBLINGS)) continue;
        const LocalWindow& parent = *m_windows.at(link.window->state.parent);
        const POINT parentOrigin{link.origin.x - link.window->state.rect.left,
                                 link.origin.y - link.window->state.rect.top};
        // Siblings listed before the window are above it, so the loop stops on reaching the window
        // itself.
        for (HWND s : parent.children) {
            if (s == link.window->handle) break;
            const LocalWindow& sibling = *m_windows.at(s);
            if (!sibling.state.visible) continue;
            place.visible.Subtract(Shape(
                sibling, POINT{parentOrigin.x + sibling.state.rect.left, parentOrigin.y + sibling.state.rect.top}));
        }
    }
    if (clipChildren) {
        for (HWND c : w.children) {
            const LocalWindow& child = *m_windows.at(c);
            if (!child.state.visible) continue;
            // Children's rects are in the window's client coordinates, so place.origin moves them
            // into the surface.
            place.visible.Subtract(
                Shape(child, POINT{place.origin.x + child.state.rect.left, place.origin.y + child.state.rect.top}));
        }
    }
    return place;
}

}  // namespace oz::user
