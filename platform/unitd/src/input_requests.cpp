// Input: touches to the window under the finger (or the capture), double clicks, keys to the
// hot-key owners first and then the focus, the key component's events, and activation and
// focus across processes. SDL, unitctl and keybd_event all come down the same paths.
#include <cstdlib>
#include <variant>

#include "server_log.h"
#include "window_system.h"

namespace oz::unitd {

using namespace oz::unit;

namespace {

// Packs two 16-bit halves. Signed coordinates keep their low 16 bits, so x = -3 gives 0xFFFD, and
// the packing happens in 32 unsigned bits, so the result is never negative.
int64_t MakeLParam(uint32_t low, uint32_t high)
{
    return static_cast<int64_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

// A finger's moves to one window replace each other while they wait to be read.
uint64_t MoveKey(uint32_t hwnd) { return (uint64_t{1} << 32) | hwnd; }

}  // namespace

// ---- Touches -----------------------------------------------------------------------------------

void WindowSystem::TouchAt(uint32_t phase, int32_t x, int32_t y)
{
    const uint32_t time = static_cast<uint32_t>(m_clock.NowMs());
    // The position is kept even for a move with no finger down, so InputState and posted messages
    // report the latest point.
    m_touch.x = x;
    m_touch.y = y;
    if (phase != kTouchDown && !m_touch.down) return;  // no moves without the finger
    // Stays true through moves and becomes false after the release.
    m_touch.down = phase != kTouchUp;
    // A disabled window takes no touches, not even through a capture it still holds: they go
    // where the finger is.
    const bool captured = m_capture != 0 && m_windows.EnabledWithAncestors(m_capture);
    // The capture counts only while the capturing window and every ancestor are enabled; otherwise
    // the hit test picks the window.
    uint32_t target = captured ? m_capture : 0;
    if (target == 0) {
        bool disabled = false;
        target = m_windows.WindowAt(x, y, disabled);
        if (disabled) target = 0;  // a disabled window takes nothing, and nothing below it does
    }
    // Only a press activates, and never while captured. The top-level gets kWaClickActive unless
    // it is marked no-activate or is already foreground.
    if (phase == kTouchDown && target != 0 && !captured) {
        const uint32_t top = m_windows.TopLevelOf(target);
        const Window* t = m_windows.Find(top);
        if (t && !(t->exStyle & kExStyleNoActivate) && top != m_foreground) Activate(top, kWaClickActive);
    }
    const Window* w = m_windows.Find(target);
    // Nothing is delivered without a window. A press on nothing forgets the last press, so the
    // next press cannot pair with it as a double click.
    if (!w) {
        if (phase == kTouchDown) m_touch.lastDownWindow = 0;
        return;
    }
    // Coordinates in lParam are relative to the window's screen origin: a touch at (100,50) on a
    // window at (40,20) gives (60,30), lParam 0x001E003C.
    const Point64 origin = m_windows.ScreenOrigin(*w);
    InputEvent event{w->handle,  kWmMouseMove,
                     kMkLButton, MakeLParam(static_cast<uint32_t>(x - origin.x), static_cast<uint32_t>(y - origin.y)),
                     time,       x,
                     y};
    if (phase == kTouchMove) {
        // Moves are queued replacing: only the latest move to a window waits unread, while presses
        // and releases below always queue.
        MarkBusy(w->connection);
        m_out.SendReplacing(w->connection, MoveKey(w->handle), Encode(event, 0));
        return;
    }
    if (phase == kTouchUp) {
        event.msg = kWmLButtonUp;
        // The button is no longer held after a release, so no MK_LBUTTON.
        event.wParam = 0;
    } else {
        event.msg = kWmLButtonDown;
        // The time difference is unsigned, so it still comes out small across the wrap of the
        // 32-bit clock. Example: press at 1000 at (10,10), then at 1200 at (12,9) on the same
        // window pairs, given kDoubleClickMs and kDoubleClickDistance allow 200 and 2.
        const bool again = m_touch.lastDownWindow == w->handle && time - m_touch.lastDownTime <= kDoubleClickMs &&
                           std::abs(x - m_touch.lastDownX) <= kDoubleClickDistance &&
                           std::abs(y - m_touch.lastDownY) <= kDoubleClickDistance;
        // Without the class style the second press is a plain down and becomes the new first
        // press.
        if (again && (w->classStyle & kClassDoubleClicks)) {
            event.msg = kWmLButtonDblClk;
            m_touch.lastDownWindow = 0;  // a third press starts over
        } else {
            m_touch.lastDownWindow = w->handle;
            m_touch.lastDownTime = time;
            m_touch.lastDownX = x;
            m_touch.lastDownY = y;
        }
    }
    Notify(w->connection, event);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const TouchInject& m)
{
    // Phases above kTouchUp are refused before any state changes.
    if (m.phase > kTouchUp) return Reply(c, h, TouchInjectReply{kErrorInvalidParameter});
    TouchAt(m.phase, m.x, m.y);
    Report(c, 0);
    Reply(c, h, TouchInjectReply{0});
}

// ---- Keys --------------------------------------------------------------------------------------

uint32_t WindowSystem::HeldModifiers() const
{
    uint32_t held = 0;
    if (m_keysDown[kVkMenu]) held |= kModAlt;
    if (m_keysDown[kVkControl]) held |= kModControl;
    if (m_keysDown[kVkShift]) held |= kModShift;
    if (m_keysDown[kVkLWin]) held |= kModWin;
    return held;
}

void WindowSystem::Key(uint32_t vk, bool down)
{
    // Read before the update so a held key's repeat reports the previous state.
    const bool wasDown = m_keysDown[vk] != 0;
    // Updated before matching, so a release still sees the modifiers held: with Ctrl held,
    // releasing A matches a Ctrl+A registration.
    m_keysDown[vk] = down ? 1 : 0;
    if (const auto key = m_hotKeys.Match(vk, HeldModifiers())) {
        const uint32_t modifiers = key->modifiers & ~kModKeyUp;
        // Without MOD_KEYUP the hot key's release is swallowed; it reaches neither its owner nor
        // the focus.
        if (!down && !(key->modifiers & kModKeyUp)) return;  // its release is nobody's
        // Low half the modifiers, with MOD_KEYUP added on a release; high half the virtual key.
        const int64_t lParam = MakeLParam(down ? modifiers : (kModKeyUp | modifiers), vk);
        // The id is sign-extended, so id -1 arrives as all ones in wParam.
        const uint64_t wParam = static_cast<uint64_t>(static_cast<int64_t>(key->id));
        // A thread key goes as a thread message to the registering connection; a window key is
        // posted to its window, and nothing is sent if that window has gone.
        if (key->hwnd == 0) {
            Notify(key->connection, MessagePosted{0, kWmHotKey, wParam, lParam, static_cast<uint32_t>(m_clock.NowMs()),
                                                  m_touch.x, m_touch.y});
        } else if (const Window* w = m_windows.Find(key->hwnd)) {
            PostTo(*w, kWmHotKey, wParam, lParam);
        }
        return;
    }
    // Without a focus the foreground window takes the key; with neither the key only updates the
    // held state.
    const Window* w = m_windows.Find(m_focus ? m_focus : m_foreground);
    if (!w) return;
    // Repeat count 1; bit 30 the previous state, bit 31 the transition of a release.
    const int64_t lParam = down ? (wasDown ? 0x40000001 : 0x00000001) : 0xC0000001;
    Notify(w->connection, InputEvent{w->handle, down ? kWmKeyDown : kWmKeyUp, vk, lParam,
                                     static_cast<uint32_t>(m_clock.NowMs()), m_touch.x, m_touch.y});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const KeyInject& m)
{
    // Only virtual keys 1 to 255 are taken.
    if (m.vk == 0 || m.vk > 0xFF) return Reply(c, h, KeyInjectReply{kErrorInvalidParameter});
    // KEYEVENTF_SILENT only spares the click the device would make; there is none to spare.
    Key(m.vk, (m.flags & kKeyEventKeyUp) == 0);
    Report(c, 0);
    Reply(c, h, KeyInjectReply{0});
}

// Finds the top-level window titled kKeyComponentWindow and posts it the registered message id,
// with the event's id as wParam.
uint32_t WindowSystem::KeyComponent(uint32_t id, int64_t lParam)
{
    const std::string title = kKeyComponentWindow;
    const Window* w = m_windows.Find(FindTopLevel(nullptr, &title));
    if (!w) return kErrorInvalidWindowHandle;
    PostTo(*w, m_atoms.Register(kKeyComponentMessage), id, lParam);
    return 0;
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const KeyComponentEvent& m)
{
    Reply(c, h, KeyComponentEventReply{KeyComponent(m.id, m.lParam)});
}

uint32_t WindowSystem::HotKeyWindowError(const ClientState& c, uint32_t hwnd) const
{
    // A thread's own key (hwnd 0) needs no window check.
    if (hwnd == 0) return 0;
    const Window* w = m_windows.Find(hwnd);
    if (!w) return kErrorInvalidWindowHandle;
    // A window's keys are its own process's to register and to drop, as on the desktop system:
    // another program can neither silence the shell's keys nor have them for itself.
    return w->pid == static_cast<uint32_t>(c.pid) ? 0 : kErrorWindowOfOtherThread;
}

uint32_t WindowSystem::RegisterHotKey(const ClientState& c, uint32_t hwnd, const HotKeyEntry& key)
{
    // The window is checked before the key, so a bad window reports its handle error even with an
    // invalid vk.
    if (const uint32_t error = HotKeyWindowError(c, hwnd)) return error;
    if (key.vk == 0 || key.vk > 0xFF) return kErrorInvalidParameter;
    return m_hotKeys.Register({c.serial, hwnd, key.id, key.modifiers, key.vk});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const HotKeyRegister& m)
{
    Reply(c, h, HotKeyRegisterReply{RegisterHotKey(c, m.hwnd, {m.id, m.modifiers, m.vk})});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const HotKeyRegisterList& m)
{
    HotKeyRegisterListReply reply;
    // Each key is registered on its own: errors line up with the request's keys, and earlier
    // successes stay when a later key fails.
    for (const HotKeyEntry& key : m.keys) reply.errors.push_back(RegisterHotKey(c, m.hwnd, key));
    Reply(c, h, reply);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const HotKeyUnregister& m)
{
    // The keys of a window that has gone went with it.
    const uint32_t error = HotKeyWindowError(c, m.hwnd);
    // Only the vanished-window case is remapped; a window of another process keeps
    // kErrorWindowOfOtherThread.
    if (error == kErrorInvalidWindowHandle) return Reply(c, h, HotKeyUnregisterReply{kErrorHotKeyNotRegistered});
    Reply(c, h, HotKeyUnregisterReply{error ? error : m_hotKeys.Unregister(c.serial, m.hwnd, m.id)});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const InputState& m)
{
    InputStateReply reply{m_touch.x, m_touch.y, 0};
    // The left button is answered from the touch state; a vk above 255 answers not down.
    if (m.vk == kVkLButton) {
        reply.keyDown = m_touch.down ? 1 : 0;
    } else if (m.vk <= 0xFF) {
        reply.keyDown = m_keysDown[m.vk];
    }
    Reply(c, h, reply);
}

// ---- Activation and focus ----------------------------------------------------------------------

void WindowSystem::Activate(uint32_t topLevel, uint32_t how)
{
    Window* w = m_windows.Find(topLevel);
    if (!w) return;
    // Activation brings the window (and what it owns) to the top of its band.
    const uint32_t above = m_windows.Above(*w);
    // Damaged before and after restacking, so both the uncovered and the newly covered areas
    // repaint.
    DamageWindow(*w);
    m_windows.ToTop(*w);
    for (const uint32_t moved : m_windows.KeepOwnedAbove()) {
        if (const Window* o = m_windows.Find(moved)) DamageWindow(*o);
        Changed(moved, kChangedZOrder);
    }
    DamageWindow(*w);
    if (m_windows.Above(*w) != above) Changed(topLevel, kChangedZOrder);
    // Reactivating the foreground window only restacks it; no activation or focus messages follow.
    if (topLevel == m_foreground) return;
    const uint32_t old = m_foreground;
    m_foreground = topLevel;
    // The unit clock may not have moved since the last press (a program started and ended at
    // once): without this the menu that comes back takes its next tap as a double click.
    m_touch.lastDownWindow = 0;
    const Window* previous = m_windows.Find(old);
    // The old window hears the new one's handle; the new one hears the old handle, or 0 if it has
    // gone.
    if (previous) SystemMessage(*previous, kWmActivate, kWaInactive, topLevel);
    SystemMessage(*w, kWmActivate, how, previous ? old : 0);
    uint32_t focus = w->lastFocus;
    // The remembered focus is kept only if it still exists and is this top-level or a descendant;
    // otherwise the top-level takes the focus.
    if (!m_windows.Find(focus) || (focus != topLevel && !m_windows.IsAncestor(topLevel, focus))) focus = topLevel;
    Focus(focus);
}

void WindowSystem::ActivateAnother(uint32_t leaving)
{
    const Window* gone = m_windows.Find(leaving);
    const auto eligible = [&](const Window* w) {
        return w && w->handle != leaving && w->Visible() && w->Enabled() && !(w->exStyle & kExStyleNoActivate);
    };
    // The owner first, as the device does when an owned window goes away.
    if (gone && eligible(m_windows.Find(gone->owner))) return Activate(gone->owner, kWaActive);
    // Then the first eligible top-level in the order TopLevels returns.
    for (const uint32_t top : m_windows.TopLevels()) {
        if (eligible(m_windows.Find(top))) return Activate(top, kWaActive);
    }
    // No window qualifies: foreground and focus are cleared and the leaving window is told it is
    // inactive.
    m_foreground = 0;
    m_touch.lastDownWindow = 0;
    if (gone) SystemMessage(*gone, kWmActivate, kWaInactive, 0);
    Focus(0);
}

void WindowSystem::Focus(uint32_t hwnd)
{
    if (hwnd == m_focus) return;
    const uint32_t old = m_focus;
    m_focus = hwnd;
    // The loser hears the gainer's handle; the gainer hears the loser's only if it still exists.
    if (const Window* previous = m_windows.Find(old)) SystemMessage(*previous, kWmKillFocus, hwnd, 0);
    if (const Window* w = m_windows.Find(hwnd)) {
        SystemMessage(*w, kWmSetFocus, m_windows.Find(old) ? old : 0, 0);
        // Remembered on the top-level so Activate can restore the focus here later.
        if (Window* top = m_windows.Find(m_windows.TopLevelOf(hwnd))) top->lastFocus = hwnd;
    }
}

void WindowSystem::Capture(uint32_t hwnd)
{
    if (hwnd == m_capture) return;
    const uint32_t old = m_capture;
    m_capture = hwnd;
    // Only the previous holder is told; the new capturer gets no message.
    if (const Window* previous = m_windows.Find(old)) SystemMessage(*previous, kWmCaptureChanged, 0, hwnd);
}

void WindowSystem::ReleaseCaptureWithin(uint32_t hwnd)
{
    // Releases the capture when it is held by the window or any descendant of it.
    if (m_capture != 0 && (m_capture == hwnd || m_windows.IsAncestor(hwnd, m_capture))) Capture(0);
}

void WindowSystem::EndDoubleClickWithin(uint32_t hwnd)
{
    const uint32_t last = m_touch.lastDownWindow;
    // Same rule for the pending double click, so a press on a window that goes cannot pair with a
    // later one.
    if (last != 0 && (last == hwnd || m_windows.IsAncestor(hwnd, last))) m_touch.lastDownWindow = 0;
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const FocusSetForeground& m)
{
    const uint32_t old = m_foreground;
    const uint32_t top = m_windows.TopLevelOf(m.hwnd);
    // An unknown window gives TopLevelOf 0; the reply still carries the current foreground.
    if (top == 0) return Reply(c, h, FocusSetForegroundReply{kErrorInvalidWindowHandle, old});
    Activate(top, kWaActive);
    Report(c, top);
    Reply(c, h, FocusSetForegroundReply{0, old});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const FocusSetActive& m)
{
    const uint32_t old = m_foreground;
    const uint32_t top = m_windows.TopLevelOf(m.hwnd);
    if (top == 0) return Reply(c, h, FocusSetActiveReply{kErrorInvalidWindowHandle, old});
    Activate(top, kWaActive);
    Report(c, top);
    Reply(c, h, FocusSetActiveReply{0, old});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const FocusSet& m)
{
    const uint32_t old = m_focus;
    if (m.hwnd != 0) {
        const uint32_t top = m_windows.TopLevelOf(m.hwnd);
        Window* t = m_windows.Find(top);
        if (!t) return Reply(c, h, FocusSetReply{kErrorInvalidWindowHandle, old});
        // Activation hands the focus straight to this window.
        t->lastFocus = m.hwnd;
        if (top != m_foreground) Activate(top, kWaActive);
    }
    // With hwnd 0 the focus is cleared and activation is left as it is.
    Focus(m.hwnd);
    Report(c, 0);
    Reply(c, h, FocusSetReply{0, old});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const CaptureSet& m)
{
    const uint32_t old = m_capture;
    // hwnd 0 releases the capture.
    if (m.hwnd != 0 && !m_windows.Find(m.hwnd)) return Reply(c, h, CaptureSetReply{kErrorInvalidWindowHandle, old});
    Capture(m.hwnd);
    Reply(c, h, CaptureSetReply{0, old});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const FocusGet&)
{
    Reply(c, h, FocusGetReply{m_foreground, m_focus, m_capture});
}

// ---- The presenter's input ---------------------------------------------------------------------

void WindowSystem::Input(const display::InputEvent& event)
{
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, display::TouchEvent>) {
                // Any phase other than Down and Move counts as a release.
                const uint32_t phase = e.phase == display::TouchPhase::Down   ? kTouchDown
                                       : e.phase == display::TouchPhase::Move ? kTouchMove
                                                                              : kTouchUp;
                TouchAt(phase, e.x, e.y);
            } else if constexpr (std::is_same_v<E, display::KeyEvent>) {
                if (e.vk != 0) Key(e.vk, e.down);
            } else if constexpr (std::is_same_v<E, display::UnitEvent>) {
                if (KeyComponent(e.id, e.lParam) != 0) {
                    LogLine("key component event " + std::to_string(e.id) + ": no window \"OzMain\" to take it");
                }
            } else if constexpr (std::is_same_v<E, display::BoardEvent>) {
                LogLine("board input " + std::to_string(static_cast<int>(e.what)) + (e.on ? " on" : " off") +
                        ": the board's drivers do not take it yet");
            } else {
                // Any event kind other than the four above asks the unit to quit.
                m_quitAsked = true;
            }
        },
        event);
    // Called with an empty ClientState, since the presenter's input comes from no client.
    Report(ClientState{}, 0);
}

}  // namespace oz::unitd
