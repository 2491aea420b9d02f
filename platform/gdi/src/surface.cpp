// Surface DCs (the window layer's way in), the screen and the screen DC.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>

#include "dc_internal.h"
#include "oz/gdi/gdi.h"
#include "oz/gdi/surface.h"

namespace oz::gdi {

Surface SurfaceTarget::Get() const
{
    std::lock_guard guard(m_lock);
    return m_surface;
}

void SurfaceTarget::Retarget(const Surface& surface)
{
    std::lock_guard guard(m_lock);
    m_surface = surface;
}

namespace {

// The watched targets that have damage. Changed under its lock with the target's lock held, so
// that the hook hears of the changes in their order: a "nothing left" must never overtake the
// "damaged" that came after it, or drawing would wait unflushed.
std::mutex g_damagedLock;
size_t g_damagedTargets = 0;
void (*g_damageHook)(bool) = nullptr;

void CountDamaged(bool damaged)
{
    std::lock_guard guard(g_damagedLock);
    if (damaged ? g_damagedTargets++ != 0 : --g_damagedTargets != 0) return;
    if (g_damageHook) g_damageHook(damaged);
}

}  // namespace

SurfaceTarget::~SurfaceTarget()
{
    if (m_watched && !m_damage.empty()) CountDamaged(false);
}

std::vector<RECT> SurfaceTarget::TakeDamage()
{
    std::lock_guard guard(m_lock);
    if (m_watched && !m_damage.empty()) CountDamaged(false);
    return std::exchange(m_damage, {});
}

void SetDamageHook(void (*hook)(bool damaged))
{
    std::lock_guard guard(g_damagedLock);
    g_damageHook = hook;
}

void SurfaceTarget::AddDamage(const RECT& rect)
{
    std::lock_guard guard(m_lock);
    if (m_watched && m_damage.empty()) CountDamaged(true);
    Fold(rect);
}

void SurfaceTarget::Fold(const RECT& rect)
{
    // Many small rectangles (a line of text is one per glyph) are folded into their neighbour
    // when they touch it, so that the list stays short between flushes.
    if (!m_damage.empty()) {
        RECT& last = m_damage.back();
        if (rect.left <= last.right && last.left <= rect.right && rect.top <= last.bottom && last.top <= rect.bottom) {
            last.left = std::min(last.left, rect.left);
            last.top = std::min(last.top, rect.top);
            last.right = std::max(last.right, rect.right);
            last.bottom = std::max(last.bottom, rect.bottom);
            return;
        }
    }
    m_damage.push_back(rect);
}

namespace {

std::optional<PixRegion> CopyClip(HRGN clip)
{
    if (clip == nullptr) return std::nullopt;
    std::shared_ptr<Region> r = Find<Region>(clip);
    if (!r) return std::nullopt;
    std::lock_guard guard(RegionLock());
    return r->region;
}

std::atomic<WindowDcProvider*> g_provider{nullptr};

}  // namespace

HDC CreateSurfaceDC(std::shared_ptr<SurfaceTarget> target, POINT origin, HRGN clip)
{
    if (!target) return nullptr;
    if (clip != nullptr && !Find<Region>(clip)) return nullptr;
    auto dc = std::make_shared<Dc>(Dc::Type::Surface);
    dc->target = std::move(target);
    dc->origin = origin;
    dc->visible = CopyClip(clip);
    return AddDc(std::move(dc));
}

BOOL SetSurfaceDCView(HDC handle, POINT origin, HRGN clip)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc || dc->type != Dc::Type::Surface) return FALSE;
    if (clip != nullptr && !Find<Region>(clip)) return FALSE;
    DcLock lock(*dc);
    dc->origin = origin;
    dc->visible = CopyClip(clip);
    return TRUE;
}

std::shared_ptr<SurfaceTarget> ScreenTarget()
{
    static const std::shared_ptr<SurfaceTarget> screen = [] {
        constexpr int kWidth = 800;
        constexpr int kHeight = 480;
        static std::byte pixels[kWidth * kHeight * 2];
        return std::make_shared<SurfaceTarget>(Surface{pixels, kWidth, kHeight, kWidth * 2});
    }();
    return screen;
}

void SetWindowDcProvider(WindowDcProvider* provider) { g_provider.store(provider); }

namespace {

HDC NewScreenDc(bool fromGetDc)
{
    auto dc = std::make_shared<Dc>(Dc::Type::Surface);
    dc->target = ScreenTarget();
    dc->fromGetDc = fromGetDc;
    return AddDc(std::move(dc));
}

bool EqualsIgnoringCase(LPCWSTR text, std::u16string_view word)
{
    std::size_t i = 0;
    for (; text[i] != 0; ++i) {
        if (i >= word.size()) return false;
        char16_t a = text[i], b = word[i];
        if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
        if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
        if (a != b) return false;
    }
    return i == word.size();
}

}  // namespace

}  // namespace oz::gdi

using namespace oz::gdi;

HDC GetDC(HWND window)
{
    if (window == nullptr) return NewScreenDc(true);
    WindowDcProvider* provider = g_provider.load();
    return provider ? provider->GetWindowDc(window) : nullptr;
}

int ReleaseDC(HWND window, HDC dc)
{
    if (window != nullptr) {
        WindowDcProvider* provider = g_provider.load();
        return provider ? provider->ReleaseWindowDc(window, dc) : 0;
    }
    std::shared_ptr<Dc> d = Find<Dc>(dc);
    if (!d || !d->fromGetDc) return 0;
    return DeleteDC(dc) ? 1 : 0;
}

HDC CreateDC(LPCWSTR driver, LPCWSTR /*device*/, LPCWSTR /*output*/, const void* /*initData*/)
{
    if (driver == nullptr || !EqualsIgnoringCase(driver, u"DISPLAY")) return nullptr;
    return NewScreenDc(false);
}
