// Every window of the unit: handles with a generation, the tree of parents and children, the
// z-order of each sibling list (top-level windows in two bands, topmost above normal, owned
// windows above their owners), and the geometry that hit testing and composing need.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window.h"

namespace oz::unitd {

struct Point64 {
    int64_t x = 0;
    int64_t y = 0;
};

class WindowRegistry {
public:
    // Handles are index | generation << 16; the generation never takes 0 (so no handle is 0 or
    // the broadcast handle) nor 0xFFFF (so no handle reads as HWND_TOPMOST or HWND_NOTOPMOST).
    // A slot whose generations are used up is retired, so a handle never comes back.
    static constexpr size_t kSlots = 0x10000;

    Window* Find(uint32_t handle);
    const Window* Find(uint32_t handle) const;
    // A new window with a fresh handle, not yet in the tree; null when every slot is taken.
    Window* Create(uint64_t connection);
    // Gives the window a new title; one that differs counts as taken now (Window::titled).
    void Retitle(Window& w, std::string title);
    // Forgets a window that is no longer linked.
    void Free(uint32_t handle);
    size_t Count() const { return m_count; }

    // ---- Tree and z-order ----
    // Links under `parent` (0: among the top-level windows), at the top of its band or siblings,
    // or at the bottom.
    void Link(Window& w, uint32_t parent, bool atTop);
    void Unlink(Window& w);
    const std::vector<uint32_t>& TopLevels() const { return m_topLevels; }
    const std::vector<uint32_t>& Siblings(const Window& w) const;
    void ToTop(Window& w);
    // The bottom of its band (the caller clears topmost first when it should go).
    void ToBottom(Window& w);
    // Directly below `after`, kept inside its band.
    void PlaceBelow(Window& w, const Window& after);
    // Restores the rule that owned windows lie above their owners (and are topmost when their
    // owner is); returns the windows it moved.
    std::vector<uint32_t> KeepOwnedAbove();
    // The sibling directly above, 0 at the top.
    uint32_t Above(const Window& w) const;

    // ---- Geometry ----
    Point64 ScreenOrigin(const Window& w) const;
    // Visible, with every ancestor visible and alive.
    bool ReallyVisible(const Window& w) const;
    uint32_t TopLevelOf(uint32_t handle) const;
    bool IsAncestor(uint32_t ancestor, uint32_t handle) const;
    // The window and every window above it in the tree are enabled.
    bool EnabledWithAncestors(uint32_t handle) const;
    // The window under a screen point: the topmost visible top-level window whose shape holds
    // it, then its deepest visible child there. A disabled child leaves the point to its parent;
    // a window without the surface it would draw into (none to be had) is passed by.
    // `disabledTopLevel` tells when the top-level window found is disabled (input takes none).
    uint32_t WindowAt(int64_t x, int64_t y, bool& disabledTopLevel) const;

    // Every live window, in no particular order.
    void ForEach(const std::function<void(Window&)>& visit);

private:
    struct Slot {
        uint16_t generation = 1;
        bool retired = false;
        std::unique_ptr<Window> window;
    };
    std::vector<uint32_t>& SiblingList(const Window& w);
    static size_t IndexOf(const std::vector<uint32_t>& list, uint32_t handle);
    size_t TopmostCount(uint32_t except) const;

    std::vector<Slot> m_slots;
    std::deque<uint32_t> m_free;
    std::vector<uint32_t> m_topLevels;  // top first
    size_t m_count = 0;
    uint64_t m_titles = 0;
};

}  // namespace oz::unitd
