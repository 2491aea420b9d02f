// Invalid areas: what is invalidated, how it spreads to children, and which window paints next.
// All functions here need WindowTable::Lock() held.
#pragma once

#include <vector>

#include "region.h"
#include "window_table.h"

namespace oz::user {

// Which children an invalidation reaches: none, those of a parent without WS_CLIPCHILDREN
// (which paints over them, so that they must paint after it), or all.
enum class Spread { None, Painted, All };

// Adds `area` (client coordinates) to the window's invalid area, and to its children's under the
// area as `spread` says. Windows of other threads that became invalid are added to `wake`: their
// threads must be told.
void Invalidate(WindowTable& table, LocalWindow& w, const Region& area, bool erase, Spread spread,
                std::vector<HWND>& wake);
// Invalidates the visible children of `parent` under `area` (the parent's client coordinates),
// each as `spread` says for its own children; `except` is left out.
void InvalidateChildren(WindowTable& table, const LocalWindow& parent, const Region& area, bool erase, Spread spread,
                        std::vector<HWND>& wake, HWND except = nullptr);
// The whole window and every window below it.
void InvalidateAll(WindowTable& table, LocalWindow& w, std::vector<HWND>& wake);
// Removes `area` (null: everything) from the window's invalid area, and from its children's as
// `spread` says.
void Validate(WindowTable& table, LocalWindow& w, const Region* area, Spread spread);
// A window's rectangle in its parent's client coordinates, as a region (with its own region).
Region ShapeInParent(const LocalWindow& w);

}  // namespace oz::user
