// The video renderers' requests: a picture buffer, a picture shown at a window's place, hidden;
// and the plane's stamps for unitctl and the tests.
#include <algorithm>
#include <climits>
#include <fstream>

#include "scene.h"
#include "window_system.h"

namespace oz::unitd {

using namespace oz::unit;

namespace {

// Stamps stay well below the largest message whatever the titles.
constexpr size_t kMaxStampText = 255;

std::string Bounded(std::string text)
{
    if (text.size() <= kMaxStampText) return text;
    size_t end = kMaxStampText;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // whole UTF-8 characters
    text.resize(end);
    return text;
}

// The file name the process was started from, as the kernel started it: its first argument.
std::string ProgramName(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    const size_t slash = first.find_last_of("/\\");
    return Bounded(slash == std::string::npos ? first : first.substr(slash + 1));
}

int32_t Clamped(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

void WindowSystem::DamageAll(const std::vector<display::Rect>& rects)
{
    for (const display::Rect& r : rects) m_screen.Damage(r);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const VideoPictureOpen& m)
{
    UniqueFd fd;
    uint32_t stride = 0;
    const uint32_t error = m_pictures.Open(c.serial, static_cast<uint32_t>(c.pid), m.width, m.height, fd, stride);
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
    const auto describe = [&](VideoPictures::Placement& p) {
        p.pid = static_cast<uint32_t>(c.pid);
        p.program = ProgramName(c.pid);
        const Window* top = m.hwnd != 0 ? m_windows.Find(m.hwnd) : nullptr;
        for (size_t depth = 0; top && top->parent != 0 && depth < kMaxDepth; ++depth) top = m_windows.Find(top->parent);
        if (top) p.title = Bounded(top->title);
    };
    const uint32_t error =
        m_pictures.Show(c.serial, m.hwnd, x, y, m.rect.width, m.rect.height, seen, m_clock.NowMs(), describe, damage);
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

void WindowSystem::Handle(const ClientState& c, const Header& h, const VideoPlaneStamps&)
{
    VideoPlaneStampsReply reply;
    for (const VideoPictures::Placement& p : m_pictures.Placements()) {
        const Rect target{Clamped(p.x), Clamped(p.y), p.width, p.height};
        const Rect shown{p.shown.x, p.shown.y, p.shown.width, p.shown.height};
        reply.placements.push_back(PlaneStamp{p.pid, p.program, p.window, p.title, target, shown, p.unitMs, p.realUs,
                                              p.showing ? uint8_t{1} : uint8_t{0}});
    }
    Reply(c, h, reply);
}

}  // namespace oz::unitd
