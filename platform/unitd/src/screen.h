// The picture: the compositor fed with the window layers, composed on damage at most about 60
// times a second and shown by the presenter (SDL or headless).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "oz/display/compositor.h"
#include "oz/display/presenter.h"

namespace oz::unitd {

class Screen {
public:
    static constexpr uint64_t kFrameMs = 16;

    explicit Screen(std::unique_ptr<display::Presenter> presenter);

    void Damage(const display::Rect& rect) { m_compositor.Damage(rect); }
    bool Damaged() const { return m_compositor.HasDamage(); }
    // When (RealMs) the damage may be composed: a frame after the last composition.
    uint64_t DueAt() const { return m_lastCompose + kFrameMs; }
    // Composes the damaged area of these windows (bottom to top) and presents it.
    void Compose(std::span<const display::WindowLayer> windows, uint64_t nowReal);

    // The video plane's pixels (kScreenWidth × kScreenHeight, rows packed), which must outlive
    // the screen; a change of them is damaged by whoever made it.
    void SetVideoPixels(const uint16_t* pixels) { m_video.pixels = pixels; }
    // The board's planes and backlight, as the display driver and "TBT0:" set them.
    void SetBoardPlanes(bool videoEnabled, const display::OverlayPlane& overlay, uint8_t backlight);

    display::Presenter& Presenter() { return *m_presenter; }
    const display::Compositor& Compositor() const { return m_compositor; }

private:
    std::unique_ptr<display::Presenter> m_presenter;
    display::Compositor m_compositor;
    uint64_t m_lastCompose = 0;
    display::VideoPlane m_video;
    display::OverlayPlane m_overlay;
    uint8_t m_backlight = 255;
};

}  // namespace oz::unitd
