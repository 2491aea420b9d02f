// The window plane as the compositor takes it: every window with a surface, bottom to top, each
// clipped to its region and to the area of every window it lies in.
#pragma once

#include <deque>
#include <vector>

#include "oz/display/compositor.h"
#include "window_registry.h"

namespace oz::unitd {

struct SceneLayers {
    std::vector<display::WindowLayer> layers;
    std::deque<std::vector<display::Rect>> regions;  // what the layers' region spans point into
};

void BuildLayers(const WindowRegistry& windows, SceneLayers& out);

// The part of a rectangle (64-bit edges: windows nest and may lie anywhere) on the screen.
display::Rect OnScreen(int64_t x, int64_t y, int64_t width, int64_t height);

}  // namespace oz::unitd
