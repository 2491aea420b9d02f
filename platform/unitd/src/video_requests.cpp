// The video renderers' requests: a picture buffer, a picture shown at a window's place, hidden.
#include "scene.h"
#include "window_system.h"

namespace oz::unitd {

using namespace oz::unit;

void WindowSystem::DamageAll(const std::vector<display::Rect>& rects)
{
    for (const display::Rect& r : rects) m_screen.Damage(r);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const VideoPictureOpen& m)
{
    UniqueFd fd;
    uint32_t stride = 0;
    const uint32_t error = m_pictures.Open(c.serial, m.width, m.height, fd, stride);
    Reply(c, h, VideoPictureOpenReply{error, stride}, std::move(fd));
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const VideoPictureShow& m)
{
    std::vector<display::Rect> damage;
    int64_t x = m.rect.x;
    int64_t y = m.rect.y;
    display::Rect seen = display::kScreenRect;
    if (m.hwnd != 0) {
        const Window* w = m_windows.Find(m.hwnd);
        if (!w) {
            // The picture's window is gone, and with it the place to show it.
            m_pictures.Hide(c.serial, damage);
            DamageAll(damage);
            return Reply(c, h, VideoPictureShowReply{kErrorInvalidWindowHandle});
        }
        const Point64 origin = m_windows.ScreenOrigin(*w);
        x += origin.x;
        y += origin.y;
        // A hidden window shows nothing; a shown one only what its ancestors leave of it.
        seen = m_windows.ReallyVisible(*w) ? VisibleBounds(*w) : display::Rect{};
    }
    const uint32_t error = m_pictures.Show(c.serial, m.hwnd, x, y, m.rect.width, m.rect.height, seen, damage);
    DamageAll(damage);
    Reply(c, h, VideoPictureShowReply{error});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const VideoPictureHide&)
{
    std::vector<display::Rect> damage;
    m_pictures.Hide(c.serial, damage);
    DamageAll(damage);
    Reply(c, h, VideoPictureHideReply{0});
}

}  // namespace oz::unitd
