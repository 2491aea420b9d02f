// Surfaces flushed, threads going idle, and the requests of unitctl and the tests: the manual
// clock, the idle barrier, screenshots, the window list and waiting for a window.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "oz/display/png.h"
#include "scene.h"
#include "server_log.h"
#include "window_system.h"

namespace oz::unitd {

using namespace oz::unit;

void WindowSystem::Handle(const ClientState& c, const Header&, const SurfaceFlush& m)
{
    Window* w = m_windows.Find(m.hwnd);
    // A flush that crossed the window's end, or a window that lost its surface, has nothing to
    // copy; another process's flush is not taken.
    if (!w || !w->surface || w->pid != static_cast<uint32_t>(c.pid)) return;
    const display::Rect whole{0, 0, w->surface->Width(), w->surface->Height()};
    std::vector<display::Rect> rects;
    int64_t area = 0;
    display::Rect bounds;
    for (const auto& r : m.rects) {
        const display::Rect inside = display::Intersect({r.x, r.y, r.width, r.height}, whole);
        if (inside.Empty()) continue;
        rects.push_back(inside);
        area += inside.Area();
        bounds = display::Bounds(bounds, inside);
    }
    // Rectangles that overlap copy their pixels again and again: a flush copies at most what
    // its surface holds, once.
    if (rects.size() > kMaxRegionRects || area > bounds.Area()) rects = {bounds};
    if (bounds.Empty()) return;
    // What a surface far larger than the screen flushes is copied a slice per round, and shows
    // once it is all there.
    struct Copy {
        uint32_t hwnd;
        const Surface* surface;
        std::vector<display::Rect> rects;
        std::vector<display::Rect> left;
    };
    auto copy = std::make_shared<Copy>(Copy{w->handle, w->surface.get(), rects, rects});
    Continue(c.serial, [this, copy] {
        Window* at = m_windows.Find(copy->hwnd);
        // Gone, or resized meanwhile: the new surface's own flushes bring its picture.
        if (!at || at->surface.get() != copy->surface) return true;
        size_t budget = kSliceBytes;
        while (!copy->left.empty() && budget > 0) {
            display::Rect& r = copy->left.back();
            const size_t rowBytes = static_cast<size_t>(r.width) * 2;
            const int rows = static_cast<int>(std::clamp<size_t>(budget / rowBytes, 1, static_cast<size_t>(r.height)));
            at->surface->Take({r.x, r.y, r.width, rows});
            budget -= std::min(budget, rowBytes * static_cast<size_t>(rows));
            r.y += rows;
            r.height -= rows;
            if (r.height <= 0) copy->left.pop_back();
        }
        if (!copy->left.empty()) return false;
        const Point64 origin = m_windows.ScreenOrigin(*at);
        const display::Rect visible = VisibleBounds(*at);
        for (const auto& inside : copy->rects) {
            const display::Rect damaged = display::Intersect(
                OnScreen(origin.x + inside.x, origin.y + inside.y, inside.width, inside.height), visible);
            if (!damaged.Empty()) m_screen.Damage(damaged);
        }
        return true;
    });
}

void WindowSystem::Handle(const ClientState& c, const Header&, const ThreadIdle& m)
{
    Peer& peer = m_peers[c.serial];
    peer.everIdle = true;
    peer.asked = false;
    // The notice and what unitd writes to the thread cross: a touch that another connection
    // injected after the notice was written may have been taken first. Unless the thread had
    // read everything, it has something left to handle, and it says idle again after that.
    peer.writtenWhenIdle = m_out.Written(c.serial);
    peer.idle = m.received == peer.writtenWhenIdle;
    if (peer.idle) peer.nextTimerDue = m.nextTimerDue;
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const ClockAdvance& m)
{
    if (!m_clock.Manual()) return Reply(c, h, ClockAdvanceReply{kErrorNotSupported, m_clock.NowMs()});
    m_clock.Advance(m.milliseconds);
    const uint64_t now = m_clock.NowMs();
    // Threads waiting in their message loops look at their timers again; the kernel's waits
    // are woken through the clock page itself.
    for (const auto& [serial, peer] : m_peers) {
        if (peer.client.kind == ClientKind::UiThread && peer.everIdle) Notify(serial, ClockChanged{now});
    }
    Tick();  // sends whose time ran out fail before the answer
    Reply(c, h, ClockAdvanceReply{0, now});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const IdleWait& m)
{
    if (m_idleWaiters.size() >= kMaxWaiters) return Reply(c, h, IdleWaitReply{kErrorNotEnoughMemory});
    IdleWaiter waiter{c.serial, h.id, std::nullopt};
    if (m.timeoutMs != kNoTimeout) waiter.deadline = RealMs() + m.timeoutMs;
    m_idleWaiters.push_back(waiter);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowWait& m)
{
    if (m_windowWaiters.size() >= kMaxWaiters) return Reply(c, h, WindowWaitReply{kErrorNotEnoughMemory, 0});
    WindowWaiter waiter{c.serial, h.id, m.title, m.gone != 0, std::nullopt};
    if (m.timeoutMs != kNoTimeout) waiter.deadline = RealMs() + m.timeoutMs;
    m_windowWaiters.push_back(std::move(waiter));
}

void WindowSystem::ComposeNow()
{
    SceneLayers scene;
    BuildLayers(m_windows, scene);
    try {
        m_screen.Compose(scene.layers, RealMs());
    } catch (const std::exception& e) {
        LogLine(std::string("composing failed: ") + e.what());
    }
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const Screenshot&)
{
    if (m_screen.Damaged()) ComposeNow();
    // Encoded beside the loop; the client's next requests wait for this answer, so that it
    // keeps their order and has one screenshot at a time in hand.
    try {
        m_encoder.Submit(c.serial, h.id, display::FrameImage(m_screen.Compositor()));
    } catch (const std::exception& e) {
        LogLine(std::string("screenshot failed: ") + e.what());
        return Reply(c, h, ScreenshotReply{kErrorNotEnoughMemory, 0});
    }
    ++m_working[c.serial];
}

void WindowSystem::FinishWork()
{
    for (auto& done : m_encoder.TakeDone()) {
        WorkDone(done.connection);
        m_out.Message(done.connection, ScreenshotReply{done.error, done.size}, done.request, std::move(done.fd));
    }
}

void WindowSystem::WorkDone(uint64_t connection)
{
    if (const auto it = m_working.find(connection); it != m_working.end() && --it->second == 0) m_working.erase(it);
}

void WindowSystem::Continue(uint64_t connection, std::function<bool()> slice)
{
    if (slice()) return;
    ++m_working[connection];
    m_continued.push_back({connection, std::move(slice)});
}

void WindowSystem::ContinueWork()
{
    // Slices continued this round start with the next.
    auto continued = std::move(m_continued);
    m_continued.clear();
    for (auto& work : continued) {
        if (!m_working.count(work.connection)) continue;  // its client went
        if (work.slice()) {
            WorkDone(work.connection);
        } else {
            m_continued.push_back(std::move(work));
        }
    }
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowList& m)
{
    // Room for the entries, below the largest message.
    constexpr size_t kBudget = kMaxMessageSize - 4096;
    WindowListReply reply;
    size_t index = 0;
    size_t used = 0;
    // Pre-order: each window, then its children, top of every sibling list first.
    std::vector<std::pair<uint32_t, uint32_t>> stack;  // window, depth
    const auto& top = m_windows.TopLevels();
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, 0});
    while (!stack.empty() && !reply.more) {
        const auto [handle, depth] = stack.back();
        stack.pop_back();
        const Window* w = m_windows.Find(handle);
        if (!w) continue;
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back({*it, depth + 1});
        if (index++ < m.first) continue;
        const Point64 origin = m_windows.ScreenOrigin(*w);
        const auto& siblings = m_windows.Siblings(*w);
        WindowSummary s;
        s.hwnd = w->handle;
        s.parent = w->parent;
        s.owner = w->owner;
        s.pid = w->pid;
        s.tid = w->tid;
        s.title = w->title;
        s.className = w->className;
        s.x = static_cast<int32_t>(std::clamp<int64_t>(origin.x, INT32_MIN, INT32_MAX));
        s.y = static_cast<int32_t>(std::clamp<int64_t>(origin.y, INT32_MIN, INT32_MAX));
        s.cx = w->rect.width;
        s.cy = w->rect.height;
        s.visible = m_windows.ReallyVisible(*w) ? 1 : 0;
        s.topmost = w->Topmost() ? 1 : 0;
        s.depth = depth;
        s.z = static_cast<uint32_t>(std::find(siblings.begin(), siblings.end(), w->handle) - siblings.begin());
        const size_t size = 64 + s.title.size() + s.className.size();
        if (used + size > kBudget && !reply.entries.empty()) {
            reply.more = 1;
            break;
        }
        used += size;
        reply.entries.push_back(std::move(s));
    }
    Reply(c, h, reply);
}

}  // namespace oz::unitd
