// The way in for the window layer: DCs that draw into RGB565 surfaces the caller owns (such as
// a window's shared-memory surface), at an origin and inside a clip region, and the damage they
// leave for the next flush.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "oz/base/types.h"

namespace oz::gdi {

// An RGB565 pixel buffer: rows from top to bottom, `stride` bytes apart (at least width × 2).
struct Surface {
    std::byte* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

// One surface and the rectangles drawn into it since the last TakeDamage. Every DC made over the
// target shares it; the owner keeps the pixels valid while any such DC may draw (or retargets
// the DCs first when the surface is replaced, e.g. after a resize).
class SurfaceTarget {
public:
    // A watched target's damage is counted for the damage hook (a window's surface, which the
    // window layer flushes); the damage of others waits for whoever takes it.
    explicit SurfaceTarget(const Surface& surface, bool watched = false) : m_surface(surface), m_watched(watched) {}
    ~SurfaceTarget();
    SurfaceTarget(const SurfaceTarget&) = delete;
    SurfaceTarget& operator=(const SurfaceTarget&) = delete;

    Surface Get() const;
    // Points every DC over this target at new pixels; the damage is kept.
    void Retarget(const Surface& surface);
    // The surface rectangles touched by drawing since the last call, and forget them.
    std::vector<RECT> TakeDamage();
    void AddDamage(const RECT& rect);

private:
    // Adds to the damage, under the lock.
    void Fold(const RECT& rect);

    mutable std::mutex m_lock;
    Surface m_surface;
    const bool m_watched;
    std::vector<RECT> m_damage;
};

// Called with true, on the drawing thread, when a watched target gets damage while no other has
// any, and with false when the last damage of the watched targets is taken (flushed, dropped
// with its surface): the window layer learns when there is something to flush and when there is
// no longer. The calls come in the order of those changes (null: nobody listens).
void SetDamageHook(void (*hook)(bool damaged));

// A DC drawing into the target with its logical (0, 0) at `origin` (surface coordinates) and
// never outside `clip` (a region in surface coordinates, copied; NULL: the whole surface). The
// DC is deleted with DeleteDC or handed back through ReleaseDC.
HDC CreateSurfaceDC(std::shared_ptr<SurfaceTarget> target, POINT origin, HRGN clip);
// Moves an existing surface DC (a window moved, a region changed). FALSE for other DCs.
BOOL SetSurfaceDCView(HDC dc, POINT origin, HRGN clip);

// The process's screen (800 × 480), which GetDC(NULL) draws into.
std::shared_ptr<SurfaceTarget> ScreenTarget();

// Window DCs: GetDC(hwnd) and ReleaseDC(hwnd, dc) for a window are answered by the window layer
// once it installs its provider; without one they fail (NULL, 0).
class WindowDcProvider {
public:
    virtual HDC GetWindowDc(HWND window) = 0;
    virtual int ReleaseWindowDc(HWND window, HDC dc) = 0;

protected:
    ~WindowDcProvider() = default;
};
void SetWindowDcProvider(WindowDcProvider* provider);

}  // namespace oz::gdi
