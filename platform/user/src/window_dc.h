// Window and paint DCs over the windows' surfaces, and flushing what they drew to unitd.
#pragma once

#include "oz/gdi/surface.h"
#include "oz/unit/unique_fd.h"
#include "region.h"
#include "window_table.h"

namespace oz::user {

// Lets the drawing layer's GetDC/ReleaseDC reach windows. Safe to call any number of times.
void InstallDcProvider();

// A DC drawing into `place` inside `clip` (surface coordinates). A window without a surface
// gets a DC that draws nowhere.
HDC OpenDc(const DrawPlace& place, const Region& clip);
// A DC over the window's visible area (its children left out when it has WS_CLIPCHILDREN).
HDC OpenWindowDc(HWND window);
// Deletes a DC made by OpenDc and flushes what it drew. False for any other DC.
bool CloseDc(HDC dc);

// Sends the rectangles drawn into one window's surface (or every surface of the process) since
// the last flush, through the calling thread's connection. With `confirm`, FlushAll returns only
// once unitd has taken in what it sent (for a thread flushing what others drew).
// Both return whether anything was sent.
bool FlushSurface(HWND root, gdi::SurfaceTarget& target);
bool FlushAll(bool confirm = false);

// Gives the window a new surface from unitd's memfd (needs the table's lock). A descriptor that
// is not a proper surface leaves the window without one.
void SetSurfaceLocked(LocalWindow& w, unit::UniqueFd fd, int width, int height, int stride);

}  // namespace oz::user
