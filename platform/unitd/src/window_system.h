// The window system of unitd: the window registry, message routing with the pending sends,
// input (touches, keys, hot keys, focus and activation), surfaces and the picture, the unit
// clock and the idle barrier. One object, driven by the poll loop one message at a time; it
// answers through the outbox and never waits for a client.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atom_table.h"
#include "client_state.h"
#include "clock_page.h"
#include "hot_keys.h"
#include "outbox.h"
#include "oz/display/input.h"
#include "oz/unit/protocol.h"
#include "screen.h"
#include "screenshot_encoder.h"
#include "video_pictures.h"
#include "window_registry.h"

namespace oz::unitd {

class WindowSystem {
public:
    // Caps that keep one client from exhausting unitd.
    // Counted per process over all its threads' connections, so that no program can take
    // every handle; far more than any program of the unit makes.
    static constexpr size_t kMaxWindowsPerProcess = 4096;
    static constexpr size_t kMaxSendsPerConnection = 64;
    static constexpr size_t kDefaultSurfaceBudget = size_t{512} << 20;
    // What one process's surfaces together may take, in screens: room for every window a
    // program makes and a few far larger than the screen, yet one program that asks for
    // more than it could show runs out alone.
    static constexpr size_t kSurfaceShareScreens = 64;
    static constexpr size_t kMaxWaiters = 64;
    static constexpr uint32_t kMaxTitle = 4096;
    // Windows one slice of a long lookup looks at (a fraction of a millisecond): a request that
    // would look at more is answered over several rounds of the loop, with every other client
    // served in between.
    static constexpr size_t kSliceVisits = size_t{1} << 16;
    // And the posts one slice of a broadcast queues.
    static constexpr size_t kSlicePosts = 256;
    // And the bytes one slice of a surface's flush copies: a few full screens.
    static constexpr size_t kSliceBytes = size_t{2} << 20;
    static constexpr size_t kMaxRegionRects = 4096;
    // The rectangles of the regions one process sets, over all windows: hit tests and composing
    // go through them, so that bounds their cost and memory. The skins' regions are a few dozen.
    static constexpr size_t kRegionRectsPerProcess = 4 * kMaxRegionRects;
    // Windows nest at most this deep, which bounds every walk of the tree.
    static constexpr size_t kMaxDepth = 64;

    // `surfaceBudget`: bytes that all surfaces together may take (each is held twice: the memfd
    // and unitd's front copy).
    WindowSystem(Outbox& out, ClockPage& clock, Screen& screen, size_t surfaceBudget = kDefaultSurfaceBudget);

    void Greeted(const ClientState& client);
    // Everything of the connection goes: its windows, hot keys, sends it waits for; sends
    // waiting for it fail now.
    void Disconnected(uint64_t serial);
    ClockPage& Clock() const { return m_clock; }

    // ---- Windows ----
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowCreate& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowDestroyed& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowInfo& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowSetText& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowSetPos& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowShow& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowSetLong& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowEnable& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowSetParent& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowSetRegion& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowFind& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowFindTitles& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowAtPoint& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowRelation& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowChildById& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowChildren& m);
    // ---- Messages ----
    void Handle(const ClientState& c, const unit::Header& h, const unit::MessagePost& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::MessageRegister& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::MessageRegisterLearn& m);
    void Handle(const ClientState& c, const unit::Header& h, unit::MessageSend& m);
    void Handle(const ClientState& c, const unit::Header& h, unit::MessageReply& m);
    // ---- Input and focus ----
    void Handle(const ClientState& c, const unit::Header& h, const unit::TouchInject& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::KeyInject& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::KeyComponentEvent& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::HotKeyRegister& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::HotKeyRegisterList& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::HotKeyUnregister& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::InputState& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::FocusSetForeground& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::FocusSetActive& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::FocusSet& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::CaptureSet& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::FocusGet& m);
    // ---- Surfaces, clock, idle, control ----
    void Handle(const ClientState& c, const unit::Header& h, const unit::SurfaceFlush& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::ThreadIdle& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::ClockAdvance& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::IdleWait& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::Screenshot& m);
    // Readable when work done beside the loop (a screenshot) waits to be answered; FinishWork
    // answers it. A connection is Working while such an answer of its is outstanding: the loop
    // reads nothing more of it until then.
    int WorkFd() const { return m_encoder.Fd(); }
    void FinishWork();
    bool Working(uint64_t connection) const { return m_working.count(connection) != 0; }
    // Requests whose work is left for the next rounds, as slices; Tick does one of each.
    bool Continuing() const { return !m_continued.empty(); }
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowList& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::WindowWait& m);
    // ---- The video plane ----
    void Handle(const ClientState& c, const unit::Header& h, const unit::VideoPictureOpen& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::VideoPictureShow& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::VideoPictureHide& m);
    void Handle(const ClientState& c, const unit::Header& h, const unit::VideoPlaneStamps& m);

    // What a person does at the presenter: the same paths as the injection requests.
    void Input(const display::InputEvent& event);
    bool QuitAsked() const { return m_quitAsked; }

    // Time-outs, waits that came true, composing. The loop calls it after every round.
    void Tick();
    // Milliseconds of real time until Tick has something to do; nothing when only a message
    // can change anything.
    std::optional<uint64_t> NextWakeMs() const;

private:
    struct Peer {
        ClientState client;
        bool everIdle = false;
        bool idle = false;             // said idle having read all it was sent, and nothing was sent to it since
        bool asked = false;            // asked for its notice, not answered yet
        uint64_t writtenWhenIdle = 0;  // what unitd had written to it when its notice was believed
        uint64_t nextTimerDue = ~uint64_t{0};
        size_t windows = 0;
        size_t sending = 0;  // its sends unitd holds
    };
    struct PendingSend {
        uint64_t sender = 0;  // 0: unitd's own, answered to nobody
        uint32_t senderRequest = 0;
        uint32_t senderPid = 0;
        uint32_t senderTid = 0;
        std::vector<uint32_t> targets;  // a broadcast's windows, one at a time
        size_t next = 0;
        bool broadcast = false;
        uint64_t receiver = 0;
        uint32_t msg = 0;
        uint64_t wParam = 0;
        int64_t lParam = 0;
        unit::Bytes payload;
        uint32_t flags = 0;
        std::optional<uint64_t> deadline;  // unit clock
    };
    struct IdleWaiter {
        uint64_t connection;
        uint32_t request;
        std::optional<uint64_t> deadline;  // real time
    };
    struct WindowWaiter {
        uint64_t connection;
        uint32_t request;
        std::string title;
        bool gone;
        std::optional<uint64_t> deadline;  // real time
    };
    struct Touch {
        bool down = false;
        int32_t x = 0;
        int32_t y = 0;
        // For double clicks: the window of the last press, until the window leaves the screen
        // or the foreground moves, after which the next press is a first one again.
        uint32_t lastDownWindow = 0;
        uint64_t lastDownTime = 0;
        int32_t lastDownX = 0;
        int32_t lastDownY = 0;
    };

    // ---- Sending to clients ----
    template <class M>
    void Reply(const ClientState& c, const unit::Header& h, const M& message, unit::UniqueFd fd = {})
    {
        m_out.Message(c.serial, message, h.id, std::move(fd));
    }
    // An event for a window's thread; it makes that thread busy for the idle barrier.
    template <class M>
    void Notify(uint64_t connection, const M& message, unit::UniqueFd fd = {})
    {
        MarkBusy(connection);
        m_out.Message(connection, message, 0, std::move(fd));
    }
    void MarkBusy(uint64_t connection);
    void SystemMessage(const Window& w, uint32_t msg, uint64_t wParam, int64_t lParam);

    // ---- Window state ----
    unit::WindowState StateOf(const Window& w) const;
    // Records a change to report to the window's owner (unless the reply of its own request
    // does); Report sends them, before the reply.
    void Changed(uint32_t hwnd, uint32_t bits)
    {
        m_changes[hwnd] |= bits;
        if (Window* w = bits ? m_windows.Find(hwnd) : nullptr) w->version = ++m_version;
    }
    void Report(const ClientState& requester, uint32_t target);
    // The new surface of `target` for the requester's reply, when it owns it and got one.
    unit::UniqueFd SurfaceFor(const ClientState& requester, const Window& target, uint32_t bits) const;
    struct Extent {
        int32_t width = 0;
        int32_t height = 0;
    };
    // The surface the window calls for at width × height where it is in the tree (0 × 0: none).
    Extent SurfaceExtent(const Window& w, int32_t width, int32_t height) const;
    // Why `payer` cannot have a surface of that size for the window in place of the one it has;
    // null when it can.
    const char* NoRoom(const Window& w, Extent size, uint32_t payer) const;
    // Whether `payer` can pay for the surface the window calls for at width × height.
    bool CanPay(const Window& w, int32_t width, int32_t height, uint32_t payer) const;
    // Gives the window the surface its size and place call for, paid for by the process
    // `payer` (the one whose request called for it); true when that changed the surface.
    bool FitSurface(Window& w, uint32_t payer);
    // Counts a change of the window's surface bytes in the unit's total and in the share of the
    // process that pays for it: `gone` from the one that paid, `added` to `payer`.
    void CountSurface(Window& w, size_t gone, size_t added, uint32_t payer);
    // The process has no connection left: what it paid for counts in no share any more.
    void PayerGone(uint32_t pid);
    // Moves what the window's region takes of a process's share to `payer` (0: to nobody).
    void PayRegion(Window& w, uint32_t payer);
    void DamageWindow(const Window& w);
    display::Rect VisibleBounds(const Window& w) const;
    // Moves the window in the z-order as SetWindowPos's insert-after says; returns its change bits.
    uint32_t Place(Window& w, uint32_t insertAfter);
    // A new size's surface is paid for by `payer`.
    void Move(Window& w, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags, uint32_t payer);
    void SetVisible(Window& w, bool visible);
    uint32_t ApplyStyle(Window& w, uint32_t style);
    void Forget(Window& w);
    // `byGone`: the connection `by` itself is going, and its other windows with it.
    void DestroyTree(uint32_t hwnd, uint64_t by, bool byGone = false);
    void AskToDestroy(Window& w);
    bool OwnerChainHas(uint32_t start, uint32_t handle) const;
    size_t WindowsOfProcess(pid_t pid) const;
    size_t Depth(const Window& w) const;
    uint32_t FindTopLevel(const std::string* className, const std::string* title) const;

    // ---- Messages ----
    void Deliver(uint32_t sendId);
    void Finish(uint32_t sendId, int64_t result, uint32_t error, unit::Bytes payload);
    bool Hung(uint64_t connection) const;
    void PostTo(const Window& w, uint32_t msg, uint64_t wParam, int64_t lParam);
    void Broadcast(const ClientState& c, const unit::Header& h, const unit::MessagePost& m);
    uint64_t ThreadConnection(uint32_t tid) const;

    // ---- Input ----
    void TouchAt(uint32_t phase, int32_t x, int32_t y);
    void Key(uint32_t vk, bool down);
    uint32_t KeyComponent(uint32_t id, int64_t lParam);
    // 0 when the caller may register or drop keys of `hwnd` (0: its thread's own), else the error.
    uint32_t HotKeyWindowError(const ClientState& c, uint32_t hwnd) const;
    uint32_t RegisterHotKey(const ClientState& c, uint32_t hwnd, const unit::HotKeyEntry& key);
    uint32_t HeldModifiers() const;
    void Activate(uint32_t topLevel, uint32_t how);
    void ActivateAnother(uint32_t leaving);
    void Focus(uint32_t hwnd);
    void Capture(uint32_t hwnd);
    // A window being disabled loses the capture it or one of its children holds.
    void ReleaseCaptureWithin(uint32_t hwnd);
    // A window being hidden ends the double click that a press on it or its children began.
    void EndDoubleClickWithin(uint32_t hwnd);

    // ---- Work over several rounds ----
    // Runs `slice` now and, until it says it is done (having answered), once per round after;
    // the connection is Working meanwhile, as while its screenshot is encoded.
    void Continue(uint64_t connection, std::function<bool()> slice);
    void ContinueWork();
    void WorkDone(uint64_t connection);

    // ---- Picture, waits, idle ----
    void ComposeNow();
    void DamageAll(const std::vector<display::Rect>& rects);
    bool Idle() const;
    // Threads that may be busy are asked for their notice; the others' hold.
    void AskBusyThreads();
    void AnswerWaiters();

    Outbox& m_out;
    ClockPage& m_clock;
    Screen& m_screen;
    WindowRegistry m_windows;
    VideoPictures m_pictures;
    AtomTable m_atoms;
    HotKeyTable m_hotKeys;
    std::map<uint64_t, Peer> m_peers;
    std::map<uint32_t, PendingSend> m_sends;
    uint32_t m_nextSendId = 1;
    std::map<uint32_t, uint32_t> m_changes;
    uint64_t m_version = 0;
    std::vector<IdleWaiter> m_idleWaiters;
    std::vector<WindowWaiter> m_windowWaiters;
    size_t m_surfaceBytes = 0;
    size_t m_surfaceBudget;
    size_t m_surfaceShare;  // of one process
    // By the pid that pays; kGonePayer for what processes that have gone paid for.
    std::map<uint32_t, size_t> m_surfaceBytesOf;
    static constexpr uint32_t kGonePayer = 0;
    std::map<uint32_t, size_t> m_regionRectsOf;  // by pid

    uint32_t m_foreground = 0;
    uint32_t m_focus = 0;
    uint32_t m_capture = 0;
    Touch m_touch;
    std::vector<uint8_t> m_keysDown = std::vector<uint8_t>(256, 0);
    bool m_quitAsked = false;
    std::map<uint64_t, size_t> m_working;  // connection: its answers being worked on
    struct Continued {
        uint64_t connection;
        std::function<bool()> slice;
    };
    std::vector<Continued> m_continued;
    // Last: its thread ends before what it reports to goes.
    ScreenshotEncoder m_encoder;
};

}  // namespace oz::unitd
