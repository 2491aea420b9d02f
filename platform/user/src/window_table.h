// This process's windows: what only the process knows (procedure, class, stored values, invalid
// area, surface) and a mirror of what unitd keeps about them (placement, style, visibility,
// sibling order, region), updated from unitd's answers and notifications.
//
// One lock guards the whole table. Window procedures are never called with it held.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "class_registry.h"
#include "oz/gdi/surface.h"
#include "oz/user/user_types.h"
#include "region.h"
#include "surface_mapping.h"

namespace oz::user {

// What unitd keeps about a window.
struct WindowState {
    HWND parent = nullptr;  // a child's parent (WS_CHILD); null for a top-level window
    HWND owner = nullptr;   // a top-level window's owner
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    RECT rect{};           // parent's client coordinates for children, screen for top-level windows
    bool visible = false;  // the window's own WS_VISIBLE
    bool enabled = true;
    bool hasRegion = false;
    std::vector<RECT> region;  // window coordinates
    HWND zAbove = nullptr;     // the sibling directly above it, null at the top
    uint64_t version = 0;      // unitd's count of the change this state follows
};

// A surface of unitd's mapped here, with the drawing layer's target over it. A DC holds the
// surface while it lives, and mappings replaced while a DC may still draw into them (another
// thread's) are kept until the last DC over the surface is released.
struct WindowSurface {
    std::unique_ptr<SurfaceMapping> mapping;
    std::vector<std::unique_ptr<SurfaceMapping>> retired;
    std::shared_ptr<gdi::SurfaceTarget> target;
    int openDcs = 0;       // guarded by the window table's lock
    uint64_t version = 0;  // of the window state that brought it
};

enum class Life { Creating, Alive, Destroying };

struct LocalWindow {
    HWND handle = nullptr;
    DWORD thread = 0;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC procedure = nullptr;
    LONG_PTR userData = 0;
    HICON icons[2] = {nullptr, nullptr};  // ICON_SMALL, ICON_BIG
    std::vector<uint8_t> extra;           // the class's cbWndExtra bytes
    WindowState state;
    std::vector<HWND> children;  // this process's children, top of the sibling order first
    Region invalid;              // client coordinates
    bool erase = false;
    bool internalPaint = false;
    std::shared_ptr<WindowSurface> surface;  // only for windows with a surface of their own
    Life life = Life::Creating;

    int Width() const { return state.rect.right - state.rect.left; }
    int Height() const { return state.rect.bottom - state.rect.top; }
    RECT ClientRect() const { return RECT{0, 0, Width(), Height()}; }
    bool IsChild() const { return (state.style & WS_CHILD) != 0 && state.parent != nullptr; }
};

// Where a window draws: the surface it draws into and its place there.
struct DrawPlace {
    std::shared_ptr<WindowSurface> surface;
    std::shared_ptr<gdi::SurfaceTarget> target;
    POINT origin{0, 0};   // the window's (0, 0) in surface coordinates
    Region visible;       // surface coordinates
    HWND root = nullptr;  // the window that owns the surface
};

class WindowTable {
public:
    static WindowTable& Instance();

    std::mutex& Lock() { return m_lock; }

    // All below need Lock() held.
    LocalWindow* Find(HWND window);
    LocalWindow& Add(HWND window, DWORD thread);
    void Remove(HWND window);
    template <class F>
    void ForEach(F f)
    {
        for (auto& entry : m_windows) f(*entry.second);
    }
    // Windows of one thread, in creation order.
    std::vector<HWND> ThreadWindows(DWORD thread) const;
    // Each of one thread's trees, every window before its children and the lowest sibling
    // first: the order in which invalid windows get painted.
    std::vector<HWND> PaintOrder(DWORD thread) const;
    // Visible and every ancestor known here visible.
    bool ReallyVisible(const LocalWindow& w) const;
    // Re-links a window under its (new) parent and places it in its siblings' order.
    void Link(LocalWindow& w);
    void Unlink(LocalWindow& w);
    // The surface a window draws into, its origin there and the area it may draw: its own
    // rectangle and region within every ancestor's, less its higher siblings where WS_CLIPSIBLINGS
    // asks, less its children when `clipChildren`. Empty for a hidden window. No target when the
    // window has no surface (yet).
    DrawPlace PlaceOf(const LocalWindow& w, bool clipChildren) const;

private:
    WindowTable() = default;
    void AppendSubtree(HWND window, std::vector<HWND>& out) const;
    // The window's rectangle and region at `origin` (surface coordinates).
    Region Shape(const LocalWindow& w, POINT origin) const;

    mutable std::mutex m_lock;
    std::map<HWND, std::unique_ptr<LocalWindow>> m_windows;
    std::vector<HWND> m_order;  // creation order
};

}  // namespace oz::user
