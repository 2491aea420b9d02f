// Composes the unit's picture from its three planes, bottom to top: the video plane, the window
// plane and the overlay plane, dimmed by the backlight. The compositor owns only its frame; every
// plane's pixels belong to the caller and are read during Compose alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "oz/display/damage_list.h"
#include "oz/display/geometry.h"

namespace oz::display {

// RGB565 pixels, `stride` pixels (not bytes) from one row to the next.
struct Image565 {
    const uint16_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// The display driver's layer 3: decoded television, video files, the camera. Shown only through
// colour-key holes of the window plane; black there while disabled or without pixels.
struct VideoPlane {
    bool enabled = false;
    const uint16_t* pixels = nullptr;  // kScreenWidth × kScreenHeight
    int stride = kScreenWidth;         // in pixels
    friend bool operator==(const VideoPlane&, const VideoPlane&) = default;
};

// One window of the window plane.
struct WindowLayer {
    // Where the window lies on the screen; it may reach past any edge or be larger than the
    // screen. Only the part that the image also covers (from the rectangle's top-left) is shown.
    Rect rect;
    // The server's own copy of the window's surface.
    Image565 image;
    bool visible = true;
    // The window region in window coordinates; empty means the whole window. Only the listed
    // rectangles belong to the window: elsewhere what lies below shows.
    std::span<const Rect> region;
};

// The subtitle buffer: X1R5G5B5 pixels placed at `rect`, above everything; colour black is
// transparent.
struct OverlayPlane {
    bool enabled = false;
    Rect rect;
    const uint16_t* pixels = nullptr;  // rect.width × rect.height
    int stride = 0;                    // in pixels
    friend bool operator==(const OverlayPlane&, const OverlayPlane&) = default;
};

struct Scene {
    VideoPlane video;
    // Bottom to top; the caller has already put owned pop-ups and the topmost band in order.
    std::span<const WindowLayer> windows;
    OverlayPlane overlay;
    // 255 = full brightness; see Dim565 for the rule.
    uint8_t backlight = 255;
};

class Compositor {
public:
    // The frame starts black and the whole screen damaged, so the first Compose fills it.
    Compositor();

    // Marks part of the screen for composing: a window's flushed rectangles (in screen
    // coordinates), a moved window's old and new rectangles, a window shown, hidden, raised or
    // reshaped, new video pixels. Changes of the video plane's settings, of the overlay's
    // settings and of the backlight between two Compose calls need no marking: Compose notices
    // them itself.
    void Damage(const Rect& rect) { m_damage.Add(rect); }
    void DamageScreen() { m_damage.AddScreen(); }
    // Marks what a change of the video plane's or the overlay's settings or of the backlight
    // touches, against the planes given last (here or to Compose, which calls this with its
    // scene's planes). Telling a change when it happens lets HasDamage say a composition is due.
    void SetPlanes(const VideoPlane& video, const OverlayPlane& overlay, uint8_t backlight);
    bool HasDamage() const { return !m_damage.Empty(); }

    // Composes the damaged area of `scene` into the frame, and only that area. Returns the
    // rectangles that changed (on the screen, possibly overlapping), valid until the next call;
    // empty when nothing was damaged. Throws std::invalid_argument, leaving the frame and the
    // damage as they were, when a plane's pixels do not fit its declared size.
    std::span<const Rect> Compose(const Scene& scene);

    // The picture as shown, backlight applied: kScreenWidth × kScreenHeight, rows packed.
    std::span<const uint16_t> Frame() const { return m_frame; }
    // Throws std::out_of_range off the screen.
    uint16_t Pixel(int x, int y) const;

private:
    std::vector<uint16_t> m_frame;
    DamageList m_damage;
    std::vector<Rect> m_composed;
    struct Planes {
        VideoPlane video;
        OverlayPlane overlay;
        uint8_t backlight = 255;
    };
    std::optional<Planes> m_last;
};

// The topmost visible window (index into `windows`, bottom to top) whose shape holds the screen
// point, honouring window regions as Compose does; none when the point hits no window. Pixel
// colours (the colour key) play no part.
std::optional<std::size_t> LayerAt(std::span<const WindowLayer> windows, int x, int y);

}  // namespace oz::display
