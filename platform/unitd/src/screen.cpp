#include "screen.h"

namespace oz::unitd {

Screen::Screen(std::unique_ptr<display::Presenter> presenter) : m_presenter(std::move(presenter)) {}

void Screen::Compose(std::span<const display::WindowLayer> windows, uint64_t nowReal)
{
    display::Scene scene;
    scene.video = m_video;
    scene.overlay = m_overlay;
    scene.backlight = m_backlight;
    scene.windows = windows;
    const auto changed = m_compositor.Compose(scene);
    m_lastCompose = nowReal;
    if (!changed.empty()) m_presenter->Present(m_compositor.Frame(), changed);
}

void Screen::SetBoardPlanes(bool videoEnabled, const display::OverlayPlane& overlay, uint8_t backlight)
{
    m_video.enabled = videoEnabled;
    m_overlay = overlay;
    m_backlight = backlight;
    // Only what the change touches is composed again: a new subtitle, damaged by the board as
    // the overlay's rectangle, must not recompose the whole screen.
    m_compositor.SetPlanes(m_video, m_overlay, m_backlight);
}

}  // namespace oz::unitd
