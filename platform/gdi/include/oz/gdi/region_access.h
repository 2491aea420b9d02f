// Region contents for the window layer (window regions for hit tests and painting).
#pragma once

#include <vector>

#include <pixman.h>

#include "oz/base/types.h"

namespace oz::gdi {

// Copies the region's rectangles into `out` (initialised by the caller). FALSE for a handle
// that is not a region.
BOOL CopyRegion(HRGN region, pixman_region32_t* out);
// A new region handle holding a copy of `region`.
HRGN CreateRegionFrom(const pixman_region32_t* region);
// The region's rectangles, top to bottom and left to right; empty for a bad handle.
std::vector<RECT> RegionRects(HRGN region);

}  // namespace oz::gdi
