/*
 * Keeps the state behind the window requests. Surface memory is counted in one unit-wide total and
 * a per-payer share, kept in step by CountSurface and PayerGone. Changes that handlers gather in
 * m_changes go out through Report, as one WindowChanged per window. Destruction runs DestroyTree
 * and then Forget, which undoes every counter and reference a window holds. Each loop round, Tick
 * continues sliced work, times out sends, composes damage and answers the idle and window waiters.
 */
#include "window_system.h"

#include <algorithm>

#include "oz/display/geometry.h"
#include "scene.h"
#include "server_log.h"

namespace oz::unitd {

using namespace oz::unit;

// Each payer's share is kSurfaceShareScreens screens at 2 bytes a pixel, never more than the whole
// budget.
WindowSystem::WindowSystem(Outbox& out, ClockPage& clock, Screen& screen, size_t surfaceBudget)
    : m_out(out),
      m_clock(clock),
      m_screen(screen),
      m_surfaceBudget(surfaceBudget),
      m_surfaceShare(std::min(surfaceBudget, kSurfaceShareScreens * static_cast<size_t>(display::kScreenWidth) *
                                                 static_cast<size_t>(display::kScreenHeight) * 2))
{
    m_screen.SetVideoPixels(m_pictures.Plane());
}

void WindowSystem::Greeted(const ClientState& client) { m_peers[client.serial].client = client; }

void WindowSystem::MarkBusy(uint64_t connection)
{
    if (const auto it = m_peers.find(connection); it != m_peers.end()) it->second.idle = false;
}

void WindowSystem::SystemMessage(const Window& w, uint32_t msg, uint64_t wParam, int64_t lParam)
{
    Notify(w.connection, unit::SystemMessage{w.handle, msg, wParam, lParam});
}

// ---- Window state ------------------------------------------------------------------------------

unit::WindowState WindowSystem::StateOf(const Window& w) const
{
    // Screen coordinates are computed in 64 bits and clamped into int32 for the message. Surface
    // fields stay at their defaults when the window has none.
    unit::WindowState s;
    s.hwnd = w.handle;
    s.parent = w.parent;
    s.owner = w.owner;
    s.style = w.style;
    s.exStyle = w.exStyle;
    s.id = w.id;
    s.x = w.rect.x;
    s.y = w.rect.y;
    s.cx = w.rect.width;
    s.cy = w.rect.height;
    const Point64 origin = m_windows.ScreenOrigin(w);
    s.screenX = static_cast<int32_t>(std::clamp<int64_t>(origin.x, INT32_MIN, INT32_MAX));
    s.screenY = static_cast<int32_t>(std::clamp<int64_t>(origin.y, INT32_MIN, INT32_MAX));
    s.visible = w.Visible() ? 1 : 0;
    s.enabled = w.Enabled() ? 1 : 0;
    s.zAbove = m_windows.Above(w);
    if (w.surface) {
        s.surfaceWidth = w.surface->Width();
        s.surfaceHeight = w.surface->Height();
        s.surfaceStride = w.surface->Stride();
    }
    s.hasRegion = w.hasRegion ? 1 : 0;
    for (const auto& r : w.region) s.region.push_back({r.x, r.y, r.width, r.height});
    s.version = w.version;
    return s;
}

void WindowSystem::Report(const ClientState& requester, uint32_t target)
{
    // Changes are taken out first and m_changes is left empty, so the next request starts with
    // nothing pending.
    auto changes = std::move(m_changes);
    m_changes.clear();
    for (const auto& [hwnd, bits] : changes) {
        const Window* w = m_windows.Find(hwnd);
        if (!w || bits == 0) continue;
        if (hwnd == target && w->connection == requester.serial) continue;  // the reply tells it
        UniqueFd fd;
        // A surface is shared only when its change bit is set and one exists.
        if ((bits & kChangedSurface) && w->surface) fd = w->surface->Share();
        Notify(w->connection, WindowChanged{bits, StateOf(*w)}, std::move(fd));
    }
}

UniqueFd WindowSystem::SurfaceFor(const ClientState& requester, const Window& target, uint32_t bits) const
{
    // Only the window's own connection receives the surface, and only when it was just replaced.
    if (target.connection != requester.serial || !(bits & kChangedSurface) || !target.surface) return {};
    return target.surface->Share();
}

WindowSystem::Extent WindowSystem::SurfaceExtent(const Window& w, int32_t width, int32_t height) const
{
    // A size of zero or less means no surface. A child of the same process as its parent draws
    // into that parent's surface. Each side is capped at Surface::kMaxSide.
    if (width <= 0 || height <= 0) return {};
    if (!w.TopLevel()) {
        // A child draws into its parent's surface when both are of one process.
        const Window* parent = m_windows.Find(w.parent);
        if (!parent || parent->pid == w.pid) return {};
    }
    return {std::min(width, Surface::kMaxSide), std::min(height, Surface::kMaxSide)};
}

const char* WindowSystem::NoRoom(const Window& w, Extent size, uint32_t payer) const
{
    const size_t old = w.surface ? w.surface->Bytes() : 0;
    // The stride is 2 bytes a pixel rounded up to 4: width 3 gives (6 + 3) / 4 * 4 = 8, so a
    // height of 10 needs 80 bytes.
    const size_t bytes = static_cast<size_t>((size.width * 2 + 3) / 4 * 4) * static_cast<size_t>(size.height);
    // The window's present surface is subtracted, since the new one replaces it.
    if (m_surfaceBytes - old + bytes > m_surfaceBudget) return "the unit's surface memory is used up";
    const auto it = m_surfaceBytesOf.find(payer);
    // What this window already costs the payer is not counted against it twice.
    const size_t paid = (it == m_surfaceBytesOf.end() ? 0 : it->second) - (w.payer == payer ? old : 0);
    if (paid + bytes <= m_surfaceShare) return nullptr;
    return payer == w.pid ? "its program's share of the surface memory is used up"
                          : "the share of the program that sized it is used up";
}

bool WindowSystem::CanPay(const Window& w, int32_t width, int32_t height, uint32_t payer) const
{
    // Compared with the clamped size, so a request for the current size needs no new surface.
    if (std::max(width, 0) == w.rect.width && std::max(height, 0) == w.rect.height) return true;  // no new surface
    const Extent size = SurfaceExtent(w, width, height);
    if (size.width == 0) return true;
    if (w.surface && w.surface->Width() == size.width && w.surface->Height() == size.height) return true;
    return NoRoom(w, size, payer) == nullptr;
}

// Returns true when the window's surface was created, replaced or dropped. A surface that cannot
// be had is logged, and the old one is released as well.
bool WindowSystem::FitSurface(Window& w, uint32_t payer)
{
    const Extent size = SurfaceExtent(w, w.rect.width, w.rect.height);
    if (size.width == 0) {
        if (!w.surface) return false;
        CountSurface(w, w.surface->Bytes(), 0, payer);
        w.surface.reset();
        return true;
    }
    if (w.surface && w.surface->Width() == size.width && w.surface->Height() == size.height) return false;
    const size_t old = w.surface ? w.surface->Bytes() : 0;
    std::unique_ptr<Surface> surface;
    std::string error;
    if (const char* why = NoRoom(w, size, payer)) {
        error = why;
    } else {
        surface = Surface::Create(size.width, size.height, error);
    }
    if (!surface) {
        LogLine("window " + std::to_string(w.handle) + " gets no surface: " + error);
        const bool had = static_cast<bool>(w.surface);
        CountSurface(w, old, 0, payer);
        w.surface.reset();
        return had;
    }
    // The new surface is given the old one through Inherit before the old one is released.
    if (w.surface) surface->Inherit(*w.surface);
    CountSurface(w, old, surface->Bytes(), payer);
    w.surface = std::move(surface);
    return true;
}

void WindowSystem::CountSurface(Window& w, size_t gone, size_t added, uint32_t payer)
{
    // The old payer is read from w.payer before it is overwritten. Bytes that are gone leave that
    // payer's share, and a share that falls to zero is erased.
    m_surfaceBytes = m_surfaceBytes - gone + added;
    if (gone != 0) {
        size_t& paid = m_surfaceBytesOf[w.payer];
        paid -= gone;
        if (paid == 0) m_surfaceBytesOf.erase(w.payer);
    }
    if (added != 0) m_surfaceBytesOf[payer] += added;
    w.payer = payer;
}

void WindowSystem::PayerGone(uint32_t pid)
{
    const auto it = m_surfaceBytesOf.find(pid);
    if (it == m_surfaceBytesOf.end()) return;
    // What it paid for other programs' windows stays in the unit's total, but in no share: a
    // later process with its pid starts with nothing paid.
    m_surfaceBytesOf[kGonePayer] += it->second;
    m_surfaceBytesOf.erase(it);
    m_windows.ForEach([&](Window& w) {
        if (w.payer == pid) w.payer = kGonePayer;
    });
}

void WindowSystem::PayRegion(Window& w, uint32_t payer)
{
    // It must run while the old region is still in place. std::min keeps the count from wrapping
    // below zero.
    if (w.regionPaidBy != 0) {
        size_t& paid = m_regionRectsOf[w.regionPaidBy];
        paid -= std::min(paid, w.region.size());
        if (paid == 0) m_regionRectsOf.erase(w.regionPaidBy);
    }
    // An empty region has no payer, so 0 marks "nobody pays".
    w.regionPaidBy = w.region.empty() ? 0 : payer;
    if (w.regionPaidBy != 0) m_regionRectsOf[w.regionPaidBy] += w.region.size();
}

display::Rect WindowSystem::VisibleBounds(const Window& w) const
{
    const Point64 origin = m_windows.ScreenOrigin(w);
    display::Rect bounds = OnScreen(origin.x, origin.y, w.rect.width, w.rect.height);
    const Window* at = &w;
    // Each ancestor's on-screen rect clips the bounds. The walk stops early at empty bounds, and
    // kSlots caps the number of steps.
    for (size_t depth = 0; !bounds.Empty() && at->parent != 0 && depth < WindowRegistry::kSlots; ++depth) {
        at = m_windows.Find(at->parent);
        if (!at) break;
        const Point64 o = m_windows.ScreenOrigin(*at);
        bounds = display::Intersect(bounds, OnScreen(o.x, o.y, at->rect.width, at->rect.height));
    }
    return bounds;
}

void WindowSystem::DamageWindow(const Window& w)
{
    const display::Rect bounds = VisibleBounds(w);
    if (!bounds.Empty()) m_screen.Damage(bounds);
}

bool WindowSystem::OwnerChainHas(uint32_t start, uint32_t handle) const
{
    const Window* at = m_windows.Find(start);
    // The owner chain is walked from start, including start itself, for at most kSlots steps.
    for (size_t depth = 0; at && depth < WindowRegistry::kSlots; ++depth) {
        if (at->handle == handle) return true;
        at = m_windows.Find(at->owner);
    }
    return false;
}

size_t WindowSystem::WindowsOfProcess(pid_t pid) const
{
    size_t count = 0;
    for (const auto& [serial, peer] : m_peers) {
        if (peer.client.pid == pid) count += peer.windows;
    }
    return count;
}

size_t WindowSystem::Depth(const Window& w) const
{
    size_t depth = 0;
    // Counts ancestors and stops once past kMaxDepth: a top-level window gives 0, its child 1.
    for (const Window* at = &w; at && at->parent != 0 && depth <= kMaxDepth; ++depth) at = m_windows.Find(at->parent);
    return depth;
}

uint32_t WindowSystem::FindTopLevel(const std::string* className, const std::string* title) const
{
    const auto sameIgnoringCase = [](const std::string& a, const std::string& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
            return up(x) == up(y);
        });
    };
    const Window* best = nullptr;
    for (const uint32_t h : m_windows.TopLevels()) {
        const Window* w = m_windows.Find(h);
        // Windows already asked to go are never found again.
        if (!w || w->destroyAsked) continue;
        if (className && !sameIgnoringCase(w->className, *className)) continue;
        if (title && w->title != *title) continue;
        // The lowest titled value wins, and on a tie the higher window in the z-order wins.
        if (!best || w->titled < best->titled) best = w;
    }
    return best ? best->handle : 0;
}

// ---- Destruction -------------------------------------------------------------------------------

void WindowSystem::Forget(Window& w)
{
    // The window is damaged while still linked. Focus, capture and the last touch target are
    // cleared, its surface and region payments are released, and its pending change is dropped.
    // Only then is it unlinked and freed, so w must not be used after this call.
    DamageWindow(w);
    std::vector<display::Rect> damage;
    m_pictures.WindowGone(w.handle, damage);
    DamageAll(damage);
    m_hotKeys.DropWindow(w.handle);
    if (m_focus == w.handle) m_focus = 0;
    if (m_capture == w.handle) m_capture = 0;
    if (m_touch.lastDownWindow == w.handle) m_touch.lastDownWindow = 0;
    if (w.surface) CountSurface(w, w.surface->Bytes(), 0, w.payer);
    PayRegion(w, 0);
    if (const auto it = m_peers.find(w.connection); it != m_peers.end() && it->second.windows > 0) --it->second.windows;
    m_changes.erase(w.handle);
    m_windows.Unlink(w);
    m_windows.Free(w.handle);
}

void WindowSystem::AskToDestroy(Window& w)
{
    // A window is asked only once. Its send ids skip 0 when the counter wraps.
    if (w.destroyAsked) return;
    w.destroyAsked = true;
    const uint32_t id = m_nextSendId++;
    if (m_nextSendId == 0) m_nextSendId = 1;
    PendingSend& send = m_sends[id];
    send.targets = {w.handle};
    send.msg = kInternalDestroy;
    Deliver(id);
}

void WindowSystem::DestroyTree(uint32_t hwnd, uint64_t by, bool byGone)
{
    Window* root = m_windows.Find(hwnd);
    if (!root) return;
    // The windows that go now: the root and its descendants of the same connection. Windows of
    // other threads below them lose their parent and are asked to go themselves.
    std::vector<uint32_t> going = {hwnd};
    for (size_t i = 0; i < going.size(); ++i) {
        Window* w = m_windows.Find(going[i]);
        // The children are copied, because Unlink on a child alters this list.
        const auto children = w->children;
        for (const uint32_t c : children) {
            Window* child = m_windows.Find(c);
            if (!child) continue;
            if (child->connection == by) {
                going.push_back(c);
                continue;
            }
            DamageWindow(*child);
            m_windows.Unlink(*child);
            child->parent = 0;
            child->style &= ~kStyleVisible;  // an orphan shows nowhere until its thread destroys it
            AskToDestroy(*child);
        }
    }
    // Whether the foreground goes is decided before any window is forgotten, while TopLevelOf can
    // still reach it.
    const bool foregroundGoes =
        std::find(going.begin(), going.end(), m_windows.TopLevelOf(m_foreground)) != going.end();
    // Walking in reverse forgets descendants before their ancestors.
    for (auto it = going.rbegin(); it != going.rend(); ++it) {
        Window* w = m_windows.Find(*it);
        m_windows.ForEach([&](Window& other) {
            if (other.owner != *it) return;
            other.owner = 0;
            // A window of a connection that is going goes with it: asked, it would leave a send
            // that nobody answers, and the unit would never be idle again.
            if (other.connection == by &&
                (byGone || std::find(going.begin(), going.end(), other.handle) != going.end()))
                return;
            AskToDestroy(other);
        });
        Forget(*w);
    }
    if (foregroundGoes) {
        const uint32_t old = m_foreground;
        m_foreground = 0;
        ActivateAnother(old);
    }
}

void WindowSystem::Disconnected(uint64_t serial)
{
    // Its work and continuations are dropped first, so nothing runs for a connection that is gone.
    m_working.erase(serial);  // what is done for it goes nowhere
    std::erase_if(m_continued, [&](const Continued& work) { return work.connection == serial; });
    // A renderer that died takes its picture with it.
    std::vector<display::Rect> damage;
    m_pictures.Forget(serial, damage);
    DamageAll(damage);
    const auto peer = m_peers.find(serial);
    if (peer == m_peers.end()) return;
    // Sends it waits for end unanswered; sends waiting for it fail at once.
    std::vector<uint32_t> waiting;
    for (auto it = m_sends.begin(); it != m_sends.end();) {
        if (it->second.sender == serial) {
            it = m_sends.erase(it);
            continue;
        }
        if (it->second.receiver == serial) waiting.push_back(it->first);
        ++it;
    }
    for (const uint32_t id : waiting) {
        auto it = m_sends.find(id);
        if (it == m_sends.end()) continue;
        // A broadcast skips the dead receiver and moves on to the next one. Other sends finish
        // with an invalid-handle error.
        if (it->second.broadcast) {
            ++it->second.next;
            Deliver(id);
        } else {
            Finish(id, 0, kErrorInvalidWindowHandle, {});
        }
    }
    std::vector<uint32_t> windows;
    m_windows.ForEach([&](Window& w) {
        if (w.connection == serial) windows.push_back(w.handle);
    });
    // byGone keeps this connection's owned windows from being asked to go. A root already
    // destroyed in an earlier tree is skipped inside DestroyTree.
    for (const uint32_t h : windows) DestroyTree(h, serial, true);
    m_hotKeys.DropConnection(serial);
    std::erase_if(m_idleWaiters, [&](const IdleWaiter& w) { return w.connection == serial; });
    std::erase_if(m_windowWaiters, [&](const WindowWaiter& w) { return w.connection == serial; });
    const pid_t pid = peer->second.client.pid;
    m_peers.erase(serial);
    // Payments move to kGonePayer only once no connection of the pid is left.
    if (std::none_of(m_peers.begin(), m_peers.end(), [&](const auto& p) { return p.second.client.pid == pid; }))
        PayerGone(static_cast<uint32_t>(pid));
    // An empty requester skips nothing, so every change is notified.
    Report(ClientState{}, 0);
}

// ---- The loop's rounds -------------------------------------------------------------------------

void WindowSystem::Tick()
{
    ContinueWork();
    if (!m_sends.empty()) {
        const uint64_t now = m_clock.NowMs();
        std::vector<uint32_t> expired;
        for (const auto& [id, send] : m_sends) {
            // Send deadlines follow m_clock, while composing and waiters follow RealMs.
            if (send.deadline && now >= *send.deadline) expired.push_back(id);
        }
        for (const uint32_t id : expired) Finish(id, 0, kErrorTimeout, {});
    }
    if (m_screen.Damaged() && RealMs() >= m_screen.DueAt()) ComposeNow();
    AnswerWaiters();
}

std::optional<uint64_t> WindowSystem::NextWakeMs() const
{
    std::optional<uint64_t> next;
    const auto consider = [&](uint64_t ms) { next = next ? std::min(*next, ms) : ms; };
    const uint64_t real = RealMs();
    const auto until = [&](uint64_t at) { return at > real ? at - real : 0; };
    if (m_screen.Damaged()) consider(until(m_screen.DueAt()));
    if (!m_continued.empty()) consider(0);
    for (const auto& w : m_idleWaiters) {
        if (w.deadline) consider(until(*w.deadline));
    }
    // A barrier waits for conditions no message announces: a drained socket, a due timer.
    if (!m_idleWaiters.empty()) consider(10);
    for (const auto& w : m_windowWaiters) {
        if (w.deadline) consider(until(*w.deadline));
    }
    // With a manual clock, send deadlines pass only when the clock is set forward, so they set no
    // wake time.
    if (!m_clock.Manual()) {
        const uint64_t now = m_clock.NowMs();
        for (const auto& [id, send] : m_sends) {
            if (send.deadline) consider(*send.deadline > now ? *send.deadline - now : 0);
        }
    }
    return next;
}

void WindowSystem::AskBusyThreads()
{
    const uint64_t now = m_clock.NowMs();
    for (auto& [serial, peer] : m_peers) {
        // A thread that never waited yet says so unasked when it first does.
        if (peer.client.kind != ClientKind::UiThread || !peer.everIdle || peer.asked) continue;
        // An idle thread is asked nothing more unless a timer of its own has come due.
        if (peer.idle && (m_clock.Manual() || peer.nextTimerDue > now)) continue;
        // Not a message to handle: the thread stays as busy or idle as it was.
        m_out.Message(serial, unit::IdleQuery{});
        peer.asked = true;
    }
}

bool WindowSystem::Idle() const
{
    // Pending sends, continuations or undrawn damage keep the unit busy.
    if (!m_sends.empty() || !m_continued.empty() || m_screen.Damaged()) return false;
    const uint64_t now = m_clock.NowMs();
    for (const auto& [serial, peer] : m_peers) {
        if (peer.client.kind != ClientKind::UiThread) continue;
        // A thread idle since its notice, with nothing counted written to it after, can have
        // left only a question for its notice unread.
        const bool quiet = peer.idle && m_out.Written(serial) == peer.writtenWhenIdle;
        if (!quiet && m_out.UnreadSince(serial)) return false;
        if (!peer.everIdle) {
            // A worker's connection never waits for messages; a thread with windows that has not
            // waited yet is still starting (its first picture is to come).
            if (peer.windows == 0) continue;
            return false;
        }
        if (!peer.idle) return false;
        if (!m_clock.Manual() && peer.nextTimerDue <= now) return false;
    }
    return true;
}

void WindowSystem::AnswerWaiters()
{
    const uint64_t real = RealMs();
    if (!m_idleWaiters.empty()) {
        AskBusyThreads();
        // Idleness is computed once for all idle waiters, after AskBusyThreads has sent its
        // queries.
        const bool idle = Idle();
        std::erase_if(m_idleWaiters, [&](const IdleWaiter& w) {
            if (idle) {
                m_out.Message(w.connection, IdleWaitReply{0}, w.request);
                return true;
            }
            if (w.deadline && real >= *w.deadline) {
                m_out.Message(w.connection, IdleWaitReply{kErrorTimeout}, w.request);
                return true;
            }
            return false;
        });
    }
    std::erase_if(m_windowWaiters, [&](const WindowWaiter& w) {
        const uint32_t found = FindTopLevel(nullptr, &w.title);
        // A waiter for a title to go is answered once no window has it; any other waiter is
        // answered once one does.
        if ((found != 0) != w.gone) {
            m_out.Message(w.connection, WindowWaitReply{0, found}, w.request);
            return true;
        }
        if (w.deadline && real >= *w.deadline) {
            m_out.Message(w.connection, WindowWaitReply{kErrorTimeout, found}, w.request);
            return true;
        }
        return false;
    });
}

}  // namespace oz::unitd
