/*
 * Keeps windows in a table of slots and turns a 32-bit handle into its window. The low 16 bits
 * pick the slot, and the high 16 bits must equal the slot's generation, so a freed window's handle
 * stops resolving. Top-level windows are kept in m_topLevels and children in their parent's list,
 * each ordered top first. ToTop, ToBottom and PlaceBelow keep topmost top-levels ahead of the
 * others, and KeepOwnedAbove lifts owned windows above their owners. Walks up the tree follow
 * parent handles through Find and stop after kSlots steps; WindowAt uses the same top-first order
 * to pick the window under a screen point.
 */
#include "window_registry.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace oz::unitd {

namespace {

// Freed at this generation, a slot is retired instead of reused, so its generation never wraps and
// a stale handle to it can never match again.
constexpr uint16_t kLastGeneration = 0xFFFE;

// For example, index 5 at generation 2 gives 0x00020005; Find takes the index back with the 0xFFFF
// mask.
uint32_t MakeHandle(uint32_t index, uint16_t generation) { return index | (static_cast<uint32_t>(generation) << 16); }

}  // namespace

bool Window::Holds(int64_t x, int64_t y) const
{
    // The rectangle is taken as starting at 0,0 in window coordinates, so only its size matters; x
    // equal to the width already lies outside.
    if (x < 0 || y < 0 || x >= rect.width || y >= rect.height) return false;
    if (!hasRegion) return true;
    // With a region, the point must also lie in a non-empty rectangle of it, so an empty region
    // holds nothing.
    return std::any_of(region.begin(), region.end(), [&](const display::Rect& r) {
        return !r.Empty() && x >= r.x && y >= r.y && x < r.Right() && y < r.Bottom();
    });
}

bool Window::TransparentToHits() const
{
    constexpr uint32_t kStaticNotify = 0x100;  // SS_NOTIFY
    constexpr std::string_view kStatic = "static";
    // Only the window's letters are lowered, so "Static" or "STATIC" matches; a top-level window
    // is never transparent.
    return !TopLevel() && (style & kStaticNotify) == 0 && className.size() == kStatic.size() &&
           std::equal(className.begin(), className.end(), kStatic.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

Window* WindowRegistry::Find(uint32_t handle)
{
    // Shares the const lookup and only removes the constness that the cast added.
    return const_cast<Window*>(static_cast<const WindowRegistry*>(this)->Find(handle));
}

const Window* WindowRegistry::Find(uint32_t handle) const
{
    const uint32_t index = handle & 0xFFFF;
    const uint32_t generation = handle >> 16;
    if (index >= m_slots.size()) return nullptr;
    const Slot& s = m_slots[index];
    // After Free has advanced the slot's generation, an old handle no longer matches and resolves
    // to nothing.
    if (!s.window || s.generation != generation) return nullptr;
    return s.window.get();
}

Window* WindowRegistry::Create(uint64_t connection)
{
    uint32_t index;
    // Freed slots are reused before new ones are added. Once kSlots slots exist and none is free,
    // creation fails with null.
    if (!m_free.empty()) {
        index = m_free.front();
        m_free.pop_front();
    } else if (m_slots.size() < kSlots) {
        index = static_cast<uint32_t>(m_slots.size());
        m_slots.emplace_back();
    } else {
        return nullptr;
    }
    Slot& s = m_slots[index];
    s.window = std::make_unique<Window>();
    s.window->handle = MakeHandle(index, s.generation);
    s.window->connection = connection;
    // Every creation takes a fresh stamp, even with an empty title, so creation order counts as
    // title order.
    s.window->titled = ++m_titles;
    ++m_count;
    return s.window.get();
}

void WindowRegistry::Retitle(Window& w, std::string title)
{
    // Renaming to the same title keeps the old stamp, so the window does not lose its place in a
    // title search.
    if (w.title == title) return;
    w.title = std::move(title);
    w.titled = ++m_titles;
}

void WindowRegistry::Free(uint32_t handle)
{
    const uint32_t index = handle & 0xFFFF;
    // An unknown or stale handle is ignored, so freeing twice does nothing.
    if (!Find(handle)) return;
    Slot& s = m_slots[index];
    s.window.reset();
    --m_count;
    // A retired slot is never put back on m_free and stays empty.
    if (s.generation == kLastGeneration) {
        s.retired = true;
        return;
    }
    ++s.generation;
    // Oldest freed first: a handle's slot comes back as late as it can.
    m_free.push_back(index);
}

std::vector<uint32_t>& WindowRegistry::SiblingList(const Window& w)
{
    // A child whose parent no longer resolves falls back to the top-level list.
    if (w.parent == 0) return m_topLevels;
    Window* parent = Find(w.parent);
    return parent ? parent->children : m_topLevels;
}

const std::vector<uint32_t>& WindowRegistry::Siblings(const Window& w) const
{
    return const_cast<WindowRegistry*>(this)->SiblingList(w);
}

size_t WindowRegistry::IndexOf(const std::vector<uint32_t>& list, uint32_t handle)
{
    // Returns list.size() when the handle is absent; callers test for that.
    return static_cast<size_t>(std::find(list.begin(), list.end(), handle) - list.begin());
}

size_t WindowRegistry::TopmostCount(uint32_t except) const
{
    size_t n = 0;
    // Counts topmost top-levels other than except, which is the index where non-topmost ones
    // begin, because topmost ones are kept first.
    for (const uint32_t h : m_topLevels) {
        const Window* w = Find(h);
        if (h != except && w && w->Topmost()) ++n;
    }
    return n;
}

void WindowRegistry::Link(Window& w, uint32_t parent, bool atTop)
{
    w.parent = parent;
    auto& list = SiblingList(w);
    // The handle is appended first because ToTop and ToBottom unlink it before inserting it again.
    list.push_back(w.handle);
    if (atTop) {
        ToTop(w);
    } else {
        ToBottom(w);
    }
}

void WindowRegistry::Unlink(Window& w)
{
    auto& list = SiblingList(w);
    const size_t i = IndexOf(list, w.handle);
    if (i < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

void WindowRegistry::ToTop(Window& w)
{
    auto& list = SiblingList(w);
    Unlink(w);
    size_t at = 0;
    // A non-topmost top-level goes just below the topmost band; with two topmost windows it lands
    // at index 2.
    if (w.TopLevel() && !w.Topmost()) at = TopmostCount(w.handle);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), w.handle);
}

void WindowRegistry::ToBottom(Window& w)
{
    auto& list = SiblingList(w);
    Unlink(w);
    size_t at = list.size();
    // A topmost top-level sinks only to the bottom of the topmost band.
    if (w.TopLevel() && w.Topmost()) at = TopmostCount(w.handle);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), w.handle);
}

void WindowRegistry::PlaceBelow(Window& w, const Window& after)
{
    auto& list = SiblingList(w);
    Unlink(w);
    size_t at = IndexOf(list, after.handle);
    // The window goes just below after, or to the top when after is not among its siblings.
    at = at < list.size() ? at + 1 : 0;
    if (w.TopLevel()) {
        const size_t topmost = TopmostCount(w.handle);
        // The index is clamped into the window's band: a topmost window stays within the topmost
        // ones, and any other stays below them.
        at = w.Topmost() ? std::min(at, topmost) : std::max(at, topmost);
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), w.handle);
}

std::vector<uint32_t> WindowRegistry::KeepOwnedAbove()
{
    std::vector<uint32_t> moved;
    // Each pass moves the highest window found below its owner to just above the owner, so that
    // owned windows keep their order among themselves. Ownership has no cycles, so this ends;
    // the bound only guards against a fault.
    for (size_t pass = 0; pass <= m_topLevels.size() * m_topLevels.size() + 1; ++pass) {
        bool changed = false;
        for (size_t i = 0; i < m_topLevels.size(); ++i) {
            Window* w = Find(m_topLevels[i]);
            const Window* owner = w ? Find(w->owner) : nullptr;
            if (!owner || !owner->TopLevel()) continue;
            const size_t o = IndexOf(m_topLevels, owner->handle);
            // An owned window of a topmost owner becomes topmost even when it is not moved.
            if (owner->Topmost() && !w->Topmost()) w->exStyle |= unit::kExStyleTopmost;
            if (i > o) {  // below its owner
                m_topLevels.erase(m_topLevels.begin() + static_cast<std::ptrdiff_t>(i));
                // Inserting at the owner's old index puts the window right above the owner, which
                // shifts down one; the scan then restarts because the indices have changed.
                m_topLevels.insert(m_topLevels.begin() + static_cast<std::ptrdiff_t>(o), w->handle);
                if (std::find(moved.begin(), moved.end(), w->handle) == moved.end()) moved.push_back(w->handle);
                changed = true;
                break;
            }
        }
        if (!changed) break;
    }
    return moved;
}

uint32_t WindowRegistry::Above(const Window& w) const
{
    const auto& list = Siblings(w);
    const size_t i = IndexOf(list, w.handle);
    // Returns 0 both for the top sibling and for a window missing from its list.
    return i == 0 || i >= list.size() ? 0 : list[i - 1];
}

Point64 WindowRegistry::ScreenOrigin(const Window& w) const
{
    Point64 p{w.rect.x, w.rect.y};
    const Window* at = &w;
    // The depth of the tree is bounded by the number of windows; so is this walk.
    for (size_t depth = 0; at->parent != 0 && depth < kSlots; ++depth) {
        at = Find(at->parent);
        // A broken parent link ends the walk with the offsets summed so far.
        if (!at) break;
        p.x += at->rect.x;
        p.y += at->rect.y;
    }
    return p;
}

bool WindowRegistry::ReallyVisible(const Window& w) const
{
    const Window* at = &w;
    // The window counts as visible only when it and every ancestor up to a top-level carry the
    // visible style; a missing ancestor or an overlong chain counts as hidden.
    for (size_t depth = 0; depth < kSlots; ++depth) {
        if (!at->Visible()) return false;
        if (at->parent == 0) return true;
        at = Find(at->parent);
        if (!at) return false;
    }
    return false;
}

uint32_t WindowRegistry::TopLevelOf(uint32_t handle) const
{
    const Window* at = Find(handle);
    for (size_t depth = 0; at && depth < kSlots; ++depth) {
        // Returns 0 for an unknown handle, a broken chain or a chain deeper than kSlots.
        if (at->parent == 0) return at->handle;
        at = Find(at->parent);
    }
    return 0;
}

bool WindowRegistry::IsAncestor(uint32_t ancestor, uint32_t handle) const
{
    const Window* at = Find(handle);
    for (size_t depth = 0; at && at->parent != 0 && depth < kSlots; ++depth) {
        // Only proper ancestors count, so a window is not its own ancestor.
        if (at->parent == ancestor) return true;
        at = Find(at->parent);
    }
    return false;
}

bool WindowRegistry::EnabledWithAncestors(uint32_t handle) const
{
    const Window* at = Find(handle);
    for (size_t depth = 0; at && depth <= kSlots; ++depth) {
        if (!at->Enabled()) return false;
        if (at->parent == 0) return true;
        at = Find(at->parent);
    }
    return false;
}

uint32_t WindowRegistry::WindowAt(int64_t x, int64_t y, bool& disabledTopLevel) const
{
    disabledTopLevel = false;
    // Top-levels are tried top first, so the first visible one that holds the point wins.
    for (const uint32_t h : m_topLevels) {
        const Window* top = Find(h);
        if (!top || !top->Visible() || !top->Holds(x - top->rect.x, y - top->rect.y)) continue;
        // A window without the surface it draws into is not on the screen: what is seen there
        // takes the touch.
        if (!top->surface) continue;
        // A disabled top-level takes the point itself, flagged for the caller, without looking at
        // its children.
        if (!top->Enabled()) {
            disabledTopLevel = true;
            return top->handle;
        }
        const Window* at = top;
        int64_t localX = x - top->rect.x;
        int64_t localY = y - top->rect.y;
        // Descends one level per round, trying the current window's children top first in its own
        // coordinates, until no child takes the point.
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (const uint32_t c : at->children) {
                const Window* child = Find(c);
                if (!child || !child->Visible() || !child->Holds(localX - child->rect.x, localY - child->rect.y))
                    continue;
                // A skipped child lets the search fall to lower siblings; this covers transparent
                // statics and another process's child without a surface.
                if (child->TransparentToHits() || (child->pid != at->pid && !child->surface)) continue;
                // A disabled child that holds the point stops the descent at its parent, so
                // siblings below it are not tried either.
                if (!child->Enabled()) break;  // the parent takes what a disabled child would
                localX -= child->rect.x;
                localY -= child->rect.y;
                at = child;
                deeper = true;
                break;
            }
        }
        return at->handle;
    }
    return 0;
}

void WindowRegistry::ForEach(const std::function<void(Window&)>& visit)
{
    for (Slot& s : m_slots) {
        // Windows are visited in slot order rather than z-order, and empty slots are skipped.
        if (s.window) visit(*s.window);
    }
}

}  // namespace oz::unitd
