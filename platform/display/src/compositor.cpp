/*
 * Compose checks the scene, turns any change of the video plane, overlay or backlight into damage
 * through SetPlanes, then redraws only the damaged part of its RGB565 frame. Within that part it
 * draws the windows from the top down, with colour-key pixels showing the video. It paints black
 * wherever no window lies, lays the overlay over that, and dims everything by the backlight level.
 * Damage gathers in m_damage between calls and is cleared by each Compose, which returns the
 * rectangles it redrew. m_last holds the planes from the last call so that the next call can
 * compare against them. LayerAt finds the window at a screen point, using the same window shapes
 * and the same top-down order.
 */
#include "oz/display/compositor.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "oz/display/pixel_format.h"
#include "pixel_rows.h"
#include "region.h"

namespace oz::display {

namespace {

// The part of a rectangle given in wide coordinates that lies on the screen.
Rect OnScreen(int64_t x, int64_t y, int64_t width, int64_t height)
{
    // Working in 64 bits keeps x + width from overflowing int, and negative sizes count as zero.
    // For example, x = -10 and width 30 give left 0 and right 20, so the result is 20 wide.
    const int64_t left = std::clamp<int64_t>(x, 0, kScreenWidth);
    const int64_t top = std::clamp<int64_t>(y, 0, kScreenHeight);
    const int64_t right = std::clamp<int64_t>(x + std::max<int64_t>(width, 0), 0, kScreenWidth);
    const int64_t bottom = std::clamp<int64_t>(y + std::max<int64_t>(height, 0), 0, kScreenHeight);
    if (right <= left || bottom <= top) return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

// The window's own pixels in window coordinates: its rectangle's size, as far as the image
// reaches.
Rect Extent(const WindowLayer& w)
{
    // A window's rect of 100×50 with an image of 80×60 gives an extent of 80×50, so drawing never
    // reads past either of them.
    return {0, 0, std::max(0, std::min(w.rect.width, w.image.width)),
            std::max(0, std::min(w.rect.height, w.image.height))};
}

// These are the screen pixels the window claims. With no region, that is its whole extent.
// Otherwise it is each region rectangle cut to the extent. Either way the rectangles are moved to
// the window's position and cut to the screen.
Region ShapeOnScreen(const WindowLayer& w)
{
    const Rect extent = Extent(w);
    const auto place = [&](const Rect& local) {
        return OnScreen(int64_t{w.rect.x} + local.x, int64_t{w.rect.y} + local.y, local.width, local.height);
    };
    if (w.region.empty()) return Region(place(extent));
    std::vector<Rect> placed;
    placed.reserve(w.region.size());
    for (const Rect& r : w.region) placed.push_back(place(Intersect(r, extent)));
    return Region(placed);
}

// This gives the same answer as ShapeOnScreen, for a single screen pixel, without building a
// Region.
bool Covers(const WindowLayer& w, int x, int y)
{
    const int64_t lx = int64_t{x} - w.rect.x;
    const int64_t ly = int64_t{y} - w.rect.y;
    const Rect extent = Extent(w);
    // This check comes first, so region rectangles reaching beyond the image or the rect never
    // count.
    if (lx < 0 || ly < 0 || lx >= extent.width || ly >= extent.height) return false;
    if (w.region.empty()) return true;
    return std::any_of(w.region.begin(), w.region.end(),
                       [&](const Rect& r) { return r.Contains(static_cast<int>(lx), static_cast<int>(ly)); });
}

// The message is put together only when the check fails: Compose validates every frame.
template <typename Message>
void Require(bool ok, Message&& what)
{
    // The message is a callable, so the string is built only when the check fails.
    if (!ok) throw std::invalid_argument("compositor: " + what());
}

// Only what Compose will actually read is checked. Hidden windows, zero-sized images and disabled
// or pixel-less planes are passed over.
void Validate(const Scene& scene)
{
    const VideoPlane& v = scene.video;
    if (v.enabled && v.pixels)
        Require(v.stride >= kScreenWidth,
                [&] { return "video plane stride " + std::to_string(v.stride) + " is narrower than the screen"; });
    for (std::size_t i = 0; i < scene.windows.size(); ++i) {
        const WindowLayer& w = scene.windows[i];
        if (!w.visible) continue;
        const auto name = [i] { return "window layer " + std::to_string(i); };
        Require(w.image.width >= 0 && w.image.height >= 0, [&] { return name() + " has a negative image size"; });
        // A zero-sized image is never read, so it needs neither pixels nor a valid stride.
        if (w.image.width == 0 || w.image.height == 0) continue;
        Require(w.image.pixels != nullptr, [&] { return name() + " has no pixels"; });
        Require(w.image.stride >= w.image.width, [&] {
            return name() + ": stride " + std::to_string(w.image.stride) + " is smaller than width " +
                   std::to_string(w.image.width);
        });
    }
    const OverlayPlane& o = scene.overlay;
    if (o.enabled && o.pixels && !o.rect.Empty())
        Require(o.stride >= o.rect.width, [&] {
            return "overlay stride " + std::to_string(o.stride) + " is smaller than width " +
                   std::to_string(o.rect.width);
        });
}

// A plane counts as shown only when it is enabled and also has pixels. Either one alone leaves it
// out of the picture.
bool VideoShown(const VideoPlane& v) { return v.enabled && v.pixels != nullptr; }
bool OverlayShown(const OverlayPlane& o) { return o.enabled && o.pixels != nullptr; }

}  // namespace

// The frame starts black and the whole screen starts damaged, so the first Compose draws every
// pixel.
Compositor::Compositor() : m_frame(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0) { m_damage.AddScreen(); }

// This reads the last composed frame, whose rows are packed kScreenWidth pixels apart. Points off
// the screen throw instead of reading outside it.
uint16_t Compositor::Pixel(int x, int y) const
{
    if (!kScreenRect.Contains(x, y))
        throw std::out_of_range("compositor: pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is off the screen");
    return m_frame[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

void Compositor::SetPlanes(const VideoPlane& video, const OverlayPlane& overlay, uint8_t backlight)
{
    // The first call has nothing to compare against, so it only stores the planes; the screen is
    // already fully damaged by the constructor.
    if (m_last) {
        // Which pixels show the video depends on every window's colour keys, so any change of
        // the video plane touches the whole screen.
        if (!(m_last->video == video) && (VideoShown(m_last->video) || VideoShown(video))) m_damage.AddScreen();
        // Both the old and the new rectangle are damaged, so moving the overlay also restores the
        // pixels it leaves.
        if (!(m_last->overlay == overlay)) {
            if (OverlayShown(m_last->overlay)) m_damage.Add(m_last->overlay.rect);
            if (OverlayShown(overlay)) m_damage.Add(overlay.rect);
        }
        // The backlight scales every pixel, so any change of level means redrawing the whole
        // screen.
        if (m_last->backlight != backlight) m_damage.AddScreen();
    }
    m_last = Planes{video, overlay, backlight};
}

std::span<const Rect> Compositor::Compose(const Scene& scene)
{
    // Validation runs before SetPlanes, so a scene that throws leaves m_last and the pending
    // damage untouched.
    Validate(scene);
    SetPlanes(scene.video, scene.overlay, scene.backlight);

    m_composed.clear();
    // With nothing damaged, the frame is left alone and the returned span is empty.
    if (m_damage.Empty()) return m_composed;

    // Merging the damage into one region means that overlapping damage rectangles are drawn only
    // once.
    Region damage;
    for (const Rect& r : m_damage.Rects()) damage.Unite(r);

    uint16_t* const frame = m_frame.data();
    const auto row = [frame](int x, int y) { return frame + static_cast<std::ptrdiff_t>(y) * kScreenWidth + x; };
    const VideoPlane& video = scene.video;
    const bool videoShown = VideoShown(video);

    // Top to bottom, each window drawing only what the windows above it leave uncovered, so
    // every damaged pixel is written once.
    Region covered;
    // Counting i down from size − 1 to 0 visits the last window first, because it is the topmost
    // one, as it is in LayerAt.
    for (std::size_t i = scene.windows.size(); i-- > 0;) {
        const WindowLayer& w = scene.windows[i];
        if (!w.visible) continue;
        Region shape = ShapeOnScreen(w);
        shape.Intersect(damage);
        if (shape.Empty()) continue;
        Region visible = shape;
        visible.Subtract(covered);
        visible.ForEach([&](const Rect& r) {
            for (int y = r.y; y < r.y + r.height; ++y) {
                const uint16_t* src =
                    w.image.pixels + static_cast<std::ptrdiff_t>(y - w.rect.y) * w.image.stride + (r.x - w.rect.x);
                const uint16_t* vid =
                    videoShown ? video.pixels + static_cast<std::ptrdiff_t>(y) * video.stride + r.x : nullptr;
                rows::WindowRow(row(r.x, y), src, vid, r.width);
            }
        });
        // The whole shape is added to covered, not only its visible part, so every window below is
        // hidden wherever this one lies.
        covered.Unite(shape);
    }

    // Where no window lies, the window plane is the bare desktop: black, not a hole.
    Region bare = damage;
    bare.Subtract(covered);
    bare.ForEach([&](const Rect& r) {
        for (int y = r.y; y < r.y + r.height; ++y) std::fill_n(row(r.x, y), r.width, uint16_t{0});
    });

    const OverlayPlane& overlay = scene.overlay;
    if (OverlayShown(overlay)) {
        // The overlay rectangle is cut to the screen first, because it may reach past the screen's
        // edges.
        Region area(Intersect(overlay.rect, kScreenRect));
        area.Intersect(damage);
        area.ForEach([&](const Rect& r) {
            for (int y = r.y; y < r.y + r.height; ++y) {
                const uint16_t* src = overlay.pixels +
                                      static_cast<std::ptrdiff_t>(y - overlay.rect.y) * overlay.stride +
                                      (r.x - overlay.rect.x);
                rows::OverlayRow(row(r.x, y), src, r.width);
            }
        });
    }

    // A level of 255 is full brightness, so the dimming pass is skipped.
    if (scene.backlight != 255) {
        damage.ForEach([&](const Rect& r) {
            for (int y = r.y; y < r.y + r.height; ++y) rows::DimRow(row(r.x, y), scene.backlight, r.width);
        });
    }

    // The rectangles returned are the damage list's own, not the merged region. m_composed is
    // reused, so the span lasts only until the next Compose.
    m_composed.assign(m_damage.Rects().begin(), m_damage.Rects().end());
    m_damage.Clear();
    return m_composed;
}

// Returns the index of the topmost visible window whose shape holds (x, y), or none when only the
// desktop is there.
std::optional<std::size_t> LayerAt(std::span<const WindowLayer> windows, int x, int y)
{
    for (std::size_t i = windows.size(); i-- > 0;)
        if (windows[i].visible && Covers(windows[i], x, y)) return i;
    return std::nullopt;
}

}  // namespace oz::display
