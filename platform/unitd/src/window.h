// One window as unitd keeps it: identity, owner thread, styles, place in the tree and the
// z-order, shape, and its surface when it has one of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oz/display/geometry.h"
#include "oz/unit/window_protocol.h"
#include "surface.h"

namespace oz::unitd {

struct Window {
    uint32_t handle = 0;
    uint64_t connection = 0;  // the owner thread's connection: its queue
    uint32_t pid = 0;
    uint32_t tid = 0;
    // When it took its title, at its creation or a rename: of the windows that bear a title, a
    // search finds the one that bore it first, so a name is never taken over by a rename.
    uint64_t titled = 0;
    uint64_t version = 0;  // the window system's change count at its last change

    std::string className;
    std::string title;
    uint32_t classStyle = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int32_t id = 0;

    uint32_t parent = 0;             // a child's parent
    uint32_t owner = 0;              // a top-level window's owner
    std::vector<uint32_t> children;  // top of their z-order first

    display::Rect rect;  // parent-relative for children, screen for top-levels
    bool hasRegion = false;
    std::vector<display::Rect> region;  // window coordinates
    uint32_t regionPaidBy = 0;          // the process whose share of rectangles the region takes

    uint32_t lastFocus = 0;  // top-levels: the window of theirs that had the focus last
    bool destroyAsked = false;
    std::unique_ptr<Surface> surface;
    uint32_t payer = 0;  // the process whose share its surface counts in: whose request made it

    bool Visible() const { return (style & unit::kStyleVisible) != 0; }
    bool Enabled() const { return (style & unit::kStyleDisabled) == 0; }
    bool Topmost() const { return (exStyle & unit::kExStyleTopmost) != 0; }
    bool TopLevel() const { return parent == 0; }
    // A static child without SS_NOTIFY answers the hit test as transparent: a touch goes to what
    // lies under it (a sibling or its parent), as on the system the programs were written for.
    bool TransparentToHits() const;
    // A point in window coordinates inside its rectangle and region.
    bool Holds(int64_t x, int64_t y) const;
};

}  // namespace oz::unitd
