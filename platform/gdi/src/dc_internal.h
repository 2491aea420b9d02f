// What the drawing calls share: looking up and locking DCs, the pixels a DC draws into for one
// call, stock objects and the helpers of bitmaps.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "handles.h"
#include "objects.h"
#include "raster.h"

namespace oz::gdi {

// The pixels one call draws into: a view, the clip in view coordinates (cut to the view), the
// view position of logical (0, 0), and what keeps the pixels alive for the call.
struct DrawTarget {
    PixelView view;
    PixRegion clip;
    POINT origin{0, 0};
    std::shared_ptr<SurfaceTarget> surface;
    std::shared_ptr<Bitmap> bitmap;

    Area ToView(long long x, long long y, long long width, long long height) const;
    // Records the part of `area` (view coordinates) inside the clip as damage of the surface.
    void Damage(const Area& area) const;
};

// dc.lock must be held. False when the DC has nothing to draw into.
bool AcquireTarget(Dc& dc, DrawTarget& out);
// The clip region of the DC in view coordinates as drawing sees it (for GetClipBox & co).
PixRegion EffectiveClip(Dc& dc, POINT& origin);

// Locks one or two DCs (the same DC once) for a call.
class DcLock {
public:
    explicit DcLock(Dc& a) : m_a(a.lock) {}
    DcLock(Dc& a, Dc& b)
        : m_a(a.lock),
          m_b(&a == &b ? std::unique_lock<std::recursive_mutex>()
                       : std::unique_lock<std::recursive_mutex>(b.lock, std::defer_lock))
    {
        if (m_b.mutex()) {
            m_a.unlock();
            std::lock(m_a, m_b);
        }
    }

private:
    std::unique_lock<std::recursive_mutex> m_a;
    std::unique_lock<std::recursive_mutex> m_b;
};

HGDIOBJ StockObject(int index);
HBITMAP StockBitmap();
// Selects the stock pen, brush, font and palette (and for memory DCs the stock bitmap).
void InitDcDefaults(Dc& dc);
HDC AddDc(std::shared_ptr<Dc> dc);

// The layout of a DIB described by a BITMAPINFOHEADER and what follows it, read from at most
// `available` bytes.
struct DibLayout {
    BITMAPINFOHEADER header{};
    int width = 0;
    int height = 0;  // rows, positive
    bool topDown = false;
    Format format;
    DWORD masks[3] = {0, 0, 0};
    std::vector<Rgb> palette;
    std::size_t stride = 0;
    std::size_t tableBytes = 0;  // header, masks and colour table
};
bool ParseDibHeader(const uint8_t* info, std::size_t available, DibLayout& out);
// Device-independent bitmaps larger than this are refused rather than allocated.
constexpr std::size_t kMaxBitmapBytes = std::size_t{256} << 20;
// A DIB section of the layout, zeroed; null when it cannot be made.
std::shared_ptr<Bitmap> MakeDibSection(const DibLayout& layout);
// Draws `src` stretched into the logical rectangle `dst` of the DC (nearest neighbour).
bool StretchToDc(HDC dc, const RECT& dst, const PixelView& src, BlitMode mode);

}  // namespace oz::gdi
