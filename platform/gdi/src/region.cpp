// Regions and clipping.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dc_internal.h"
#include "oz/gdi/gdi.h"
#include "oz/gdi/region_access.h"

namespace oz::gdi {
namespace {

// Wraps r in a new Region object and registers it under a new HRGN handle.
HRGN AddRegion(const PixRegion& r) { return AddHandleAs<HRGN>(std::make_shared<Region>(r)); }

// pixman boxes and RECTs both keep the right and bottom edges exclusive, so the fields carry over
// one to one.
RECT BoxToRect(const pixman_box32_t& b) { return RECT{b.x1, b.y1, b.x2, b.y2}; }

// Builds the effective clip only to report its kind. The origin it also yields is not used here.
int ClipKind(Dc& dc)
{
    POINT origin;
    return EffectiveClip(dc, origin).Kind();
}

}  // namespace

// Returns FALSE for an unknown handle or a null out. The lock is held while reading, because other
// calls can change the region in place.
BOOL CopyRegion(HRGN handle, pixman_region32_t* out)
{
    std::shared_ptr<Region> r = Find<Region>(handle);
    if (!r || out == nullptr) return FALSE;
    std::lock_guard guard(RegionLock());
    return pixman_region32_copy(out, r->region.get()) ? TRUE : FALSE;
}

HRGN CreateRegionFrom(const pixman_region32_t* region)
{
    if (region == nullptr) return nullptr;
    PixRegion r;
    // The const_cast is needed only because pixman_region32_copy takes a non-const source.
    pixman_region32_copy(r.get(), const_cast<pixman_region32_t*>(region));
    // Keep the coordinate limit every region of the layer holds to.
    r.IntersectRect(-kCoordLimit, -kCoordLimit, kCoordLimit, kCoordLimit);
    return AddRegion(r);
}

// An unknown handle yields an empty vector. Otherwise there is one RECT per pixman box, in
// pixman's order.
std::vector<RECT> RegionRects(HRGN handle)
{
    std::vector<RECT> rects;
    std::shared_ptr<Region> r = Find<Region>(handle);
    if (!r) return rects;
    std::lock_guard guard(RegionLock());
    int count = 0;
    const pixman_box32_t* boxes = r->region.Boxes(count);
    for (int i = 0; i < count; ++i) rects.push_back(BoxToRect(boxes[i]));
    return rects;
}

}  // namespace oz::gdi

using namespace oz::gdi;

// Swaps reversed edges. Example: (10,5,2,8) becomes the region (2,5)-(10,8).
HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return AddRegion(
        PixRegion(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (rect == nullptr) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN ExtCreateRegion(const XFORM* transform, DWORD size, const RGNDATA* data)
{
    // Any transform is refused, as is a buffer too small to hold the header.
    if (transform != nullptr || data == nullptr || size < sizeof(RGNDATAHEADER)) return nullptr;
    RGNDATAHEADER header;
    std::memcpy(&header, data, sizeof(header));
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES) return nullptr;
    // Each RECT takes 16 bytes. The product is computed in unsigned long long so that a huge
    // nCount cannot wrap below size.
    const unsigned long long needed = sizeof(RGNDATAHEADER) + 16ull * header.nCount;
    if (needed > size) return nullptr;

    std::vector<pixman_box32_t> boxes;
    boxes.reserve(header.nCount);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data) + sizeof(RGNDATAHEADER);
    for (DWORD i = 0; i < header.nCount; ++i) {
        RECT r;
        // Each rectangle is copied out with memcpy because the buffer gives no alignment guarantee
        // for RECT.
        std::memcpy(&r, bytes + 16ull * i, sizeof(r));
        // Rectangles with no area add nothing; coordinates stay within the layer's limit.
        const int l = ClampCoord(std::min(r.left, r.right)), rt = ClampCoord(std::max(r.left, r.right));
        const int t = ClampCoord(std::min(r.top, r.bottom)), b = ClampCoord(std::max(r.top, r.bottom));
        if (l < rt && t < b) boxes.push_back(pixman_box32_t{l, t, rt, b});
    }
    PixRegion region;
    // An empty rectangle list gives an empty region, not a failure. Only a failing
    // pixman_region32_init_rects returns nullptr.
    if (!boxes.empty() && !pixman_region32_init_rects(region.get(), boxes.data(), static_cast<int>(boxes.size())))
        return nullptr;
    return AddRegion(region);
}

// The second source is looked up only when mode uses it. The result is built in a temporary before
// dst is assigned, so dst may also be one of the sources. An unknown mode returns RGN_ERROR and
// leaves dst unchanged.
int CombineRgn(HRGN dstHandle, HRGN src1Handle, HRGN src2Handle, int mode)
{
    std::shared_ptr<Region> dst = Find<Region>(dstHandle);
    std::shared_ptr<Region> a = Find<Region>(src1Handle);
    if (!dst || !a) return RGN_ERROR;
    std::shared_ptr<Region> b;
    if (mode != RGN_COPY) {
        b = Find<Region>(src2Handle);
        if (!b) return RGN_ERROR;
    }
    std::lock_guard guard(RegionLock());
    PixRegion result = a->region;
    switch (mode) {
    case RGN_COPY: break;
    case RGN_AND: result.Intersect(b->region); break;
    case RGN_OR: result.Unite(b->region); break;
    case RGN_DIFF: result.Subtract(b->region); break;
    // XOR is computed as (a ∪ b) − (a ∩ b).
    case RGN_XOR: {
        PixRegion both = a->region;
        both.Intersect(b->region);
        result.Unite(b->region);
        result.Subtract(both);
        break;
    }
    default: return RGN_ERROR;
    }
    dst->region = result;
    return dst->region.Kind();
}

BOOL PtInRegion(HRGN handle, int x, int y)
{
    std::shared_ptr<Region> r = Find<Region>(handle);
    if (!r) return FALSE;
    std::lock_guard guard(RegionLock());
    return r->region.Contains(x, y) ? TRUE : FALSE;
}

int GetRgnBox(HRGN handle, LPRECT box)
{
    std::shared_ptr<Region> r = Find<Region>(handle);
    if (!r || box == nullptr) return RGN_ERROR;
    std::lock_guard guard(RegionLock());
    *box = r->region.Empty() ? RECT{0, 0, 0, 0} : BoxToRect(r->region.Extents());
    return r->region.Kind();
}

int OffsetRgn(HRGN handle, int dx, int dy)
{
    std::shared_ptr<Region> r = Find<Region>(handle);
    if (!r) return RGN_ERROR;
    std::lock_guard guard(RegionLock());
    r->region.Translate(dx, dy);
    return r->region.Kind();
}

// A null region handle removes the clip region. An unknown non-null handle fails without changing
// the DC.
int SelectClipRgn(HDC handle, HRGN regionHandle)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return RGN_ERROR;
    std::shared_ptr<Region> r;
    if (regionHandle != nullptr) {
        r = Find<Region>(regionHandle);
        if (!r) return RGN_ERROR;
    }
    DcLock lock(*dc);
    if (r) {
        // The DC lock is taken first and RegionLock inside it.
        std::lock_guard guard(RegionLock());
        dc->clipRegion = r->region;
    } else {
        dc->clipRegion.reset();
    }
    return ClipKind(*dc);
}

int GetClipBox(HDC handle, LPRECT box)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc || box == nullptr) return RGN_ERROR;
    DcLock lock(*dc);
    POINT origin;
    const PixRegion clip = EffectiveClip(*dc, origin);
    if (clip.Empty()) {
        *box = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    const pixman_box32_t e = clip.Extents();
    *box = RECT{e.x1 - origin.x, e.y1 - origin.y, e.x2 - origin.x, e.y2 - origin.y};
    return clip.Kind();
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return RGN_ERROR;
    DcLock lock(*dc);
    const PixRegion rect(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    // With no clip region yet, the rectangle itself becomes the clip.
    if (dc->clipRegion)
        dc->clipRegion->Intersect(rect);
    else
        dc->clipRegion = rect;
    return ClipKind(*dc);
}
