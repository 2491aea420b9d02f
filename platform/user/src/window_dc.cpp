#include "window_dc.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "flusher.h"
#include "handles.h"
#include "oz/gdi/gdi.h"
#include "oz/gdi/region_access.h"
#include "oz/user/errors.h"
#include "oz/user/painting.h"
#include "thread_context.h"

namespace oz::user {

namespace {

// More rectangles than this in one flush are sent as their bounding box.
constexpr size_t kMaxFlushRects = 32;

struct DcRecord {
    HWND root = nullptr;
    std::shared_ptr<WindowSurface> surface;
};

// Guarded by the window table's lock.
std::map<HDC, DcRecord>& Records()
{
    static auto* records = new std::map<HDC, DcRecord>();
    return *records;
}

class Provider final : public gdi::WindowDcProvider {
public:
    HDC GetWindowDc(HWND window) override { return OpenWindowDc(window); }
    int ReleaseWindowDc(HWND, HDC dc) override { return CloseDc(dc) ? 1 : 0; }
};

}  // namespace

void InstallDcProvider()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static Provider provider;
        gdi::SetWindowDcProvider(&provider);
    });
}

HDC OpenDc(const DrawPlace& place, const Region& clip)
{
    auto& table = WindowTable::Instance();
    if (!place.target || !place.surface) {
        HDC sink = CreateCompatibleDC(nullptr);
        if (sink) {
            std::lock_guard guard(table.Lock());
            Records()[sink] = DcRecord{};
        }
        return sink;
    }
    {
        std::lock_guard guard(table.Lock());
        ++place.surface->openDcs;
    }
    HRGN region = gdi::CreateRegionFrom(clip.Get());
    HDC dc = region ? gdi::CreateSurfaceDC(place.target, place.origin, region) : nullptr;
    if (region) DeleteObject(region);
    std::lock_guard guard(table.Lock());
    if (!dc) {
        if (--place.surface->openDcs == 0) place.surface->retired.clear();
        return nullptr;
    }
    Records()[dc] = DcRecord{place.root, place.surface};
    return dc;
}

HDC OpenWindowDc(HWND window)
{
    DrawPlace place;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        const LocalWindow* w = table.Find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        place = table.PlaceOf(*w, (w->state.style & WS_CLIPCHILDREN) != 0);
    }
    return OpenDc(place, place.visible);
}

namespace {

// The drawing a thread left unsent under its HeldDrawing, by top-level window; the surface is
// not kept alive for it (a window gone meanwhile has nothing left to show).
thread_local int t_holding = 0;
thread_local std::vector<std::pair<HWND, std::weak_ptr<gdi::SurfaceTarget>>> t_held;

void Hold(HWND root, const std::shared_ptr<gdi::SurfaceTarget>& target)
{
    for (const auto& [held, surface] : t_held)
        if (held == root && surface.lock() == target) return;
    t_held.emplace_back(root, target);
}

}  // namespace

bool CloseDc(HDC dc)
{
    DcRecord record;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        const auto it = Records().find(dc);
        if (it == Records().end()) return false;
        record = std::move(it->second);
        Records().erase(it);
    }
    DeleteDC(dc);
    if (record.surface) {
        if (t_holding > 0) {
            Hold(record.root, record.surface->target);
        } else {
            FlushSurface(record.root, *record.surface->target);
        }
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        if (--record.surface->openDcs == 0) record.surface->retired.clear();
    }
    return true;
}

namespace {

// Held from taking a surface's damage until unitd has it. A thread that is about to say it is
// idle takes it first: drawing another thread took over (the flusher) must not still be on its
// way when the unit is told this thread has nothing left to show.
std::mutex& FlushLock()
{
    static std::mutex lock;
    return lock;
}

// The surface's damage as a flush of its window; nothing when none.
std::optional<unit::SurfaceFlush> TakeFlush(HWND root, gdi::SurfaceTarget& target)
{
    const std::vector<RECT> damage = target.TakeDamage();
    if (damage.empty()) return std::nullopt;
    Region drawn = Region::FromRects(damage);
    std::vector<RECT> rects = drawn.Rects();
    if (rects.size() > kMaxFlushRects) rects = {drawn.Bounds()};
    unit::SurfaceFlush flush;
    flush.hwnd = ToWire(root);
    for (const RECT& r : rects) flush.rects.push_back(unit::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
    return flush;
}

bool Send(const unit::SurfaceFlush& flush)
{
    ThreadContext* context = ThreadContext::Connected();
    return context && context->Notify(flush);
}

bool SendDamage(HWND root, gdi::SurfaceTarget& target)
{
    const auto flush = TakeFlush(root, target);
    return flush && Send(*flush);
}

}  // namespace

bool FlushSurface(HWND root, gdi::SurfaceTarget& target)
{
    std::lock_guard flushing(FlushLock());
    return SendDamage(root, target);
}

bool FlushAll(bool confirm)
{
    std::lock_guard flushing(FlushLock());
    std::vector<std::pair<HWND, std::shared_ptr<gdi::SurfaceTarget>>> surfaces;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        table.ForEach([&](LocalWindow& w) {
            if (w.surface) surfaces.emplace_back(w.handle, w.surface->target);
        });
    }
    bool sent = false;
    for (auto& [root, target] : surfaces) sent = SendDamage(root, *target) || sent;
    if (sent && confirm) {
        // A round trip: once it is back, unitd has taken in every flush sent before it.
        if (ThreadContext* context = ThreadContext::Connected()) {
            unit::Pong pong;
            context->Call(unit::Ping{}, pong);
        }
    }
    return sent;
}

void SetSurfaceLocked(LocalWindow& w, unit::UniqueFd fd, int width, int height, int stride)
{
    auto mapping = SurfaceMapping::Map(std::move(fd), width, height, stride);
    if (!mapping) {
        std::fprintf(stderr, "ozuser: window %#x got an unusable surface (%dx%d, stride %d)\n", ToWire(w.handle), width,
                     height, stride);
        w.surface.reset();
        return;
    }
    if (!w.surface) {
        w.surface = std::make_shared<WindowSurface>();
        w.surface->target = std::make_shared<gdi::SurfaceTarget>(mapping->View(), true);
    } else {
        w.surface->target->Retarget(mapping->View());
        // What was drawn into the old surface is gone with it.
        w.surface->target->TakeDamage();
        if (w.surface->openDcs > 0 && w.surface->mapping) w.surface->retired.push_back(std::move(w.surface->mapping));
    }
    w.surface->mapping = std::move(mapping);
    StartFlusher();
}

HeldDrawing::HeldDrawing() { ++t_holding; }

HeldDrawing::~HeldDrawing() { --t_holding; }

bool SendWithHeldDrawing(const std::function<bool(const unit::SurfaceFlush* drawing)>& send)
{
    if (t_held.empty()) return send(nullptr);
    // Held from taking the damage until it is on its way, as every flush is.
    std::lock_guard flushing(FlushLock());
    std::optional<unit::SurfaceFlush> first;
    for (const auto& [root, surface] : std::exchange(t_held, {})) {
        const auto target = surface.lock();
        if (!target) continue;
        if (first) {
            SendDamage(root, *target);
        } else {
            first = TakeFlush(root, *target);
        }
    }
    return send(first ? &*first : nullptr);
}

bool SendHeldDrawing()
{
    return SendWithHeldDrawing([](const unit::SurfaceFlush* drawing) { return drawing != nullptr && Send(*drawing); });
}

}  // namespace oz::user
