// The window layer in one process against a private headless unit with a manual clock: queues,
// filters, sends, timers, painting, creation and destruction.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "oz/unit/window_protocol.h"
#include "oztestunit.h"
#include "ozuser.h"
#include "thread_context.h"
#include "wait_until.h"

namespace {

// One recorded call of a window procedure: the window and the message with both parameters, as
// Recorder received them.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Seen>& Log()
{
    // Shared by every Recorder window in every test; SetUp and Settle clear it, so a test reads
    // only what came after its last clear.
    static std::vector<Seen> log;
    return log;
}

// What a window's procedure does beyond recording, per test.
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool&)>& Behaviour()
{
    // Empty unless a test sets it; SetUp and TearDown reset it so that one test's handler never
    // runs in the next.
    static std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool&)> behaviour;
    return behaviour;
}

LRESULT Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the behaviour runs, so a message sent from inside a handler appears after
    // the one that caused it.
    Log().push_back(Seen{window, message, wParam, lParam});
    // A behaviour that leaves handled false still runs, but its return value is dropped and
    // DefWindowProc answers instead.
    if (Behaviour()) {
        bool handled = false;
        const LRESULT result = Behaviour()(window, message, wParam, lParam, handled);
        if (handled) return result;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        oz::test::TestUnitOptions options;
        // Each test gets its own unit, made the one this process talks to by UseInThisProcess.
        m_unit = std::make_unique<oz::test::TestUnit>(options);
        m_unit->UseInThisProcess();
        Log().clear();
        Behaviour() = nullptr;
        // The RegisterClass result is not checked: the class may still be registered from an
        // earlier test, since classes are process-wide.
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = Recorder;
        windowClass.lpszClassName = u"Recorder";
        RegisterClass(&windowClass);
    }
    void TearDown() override { Behaviour() = nullptr; }

    // The id travels as the HMENU argument, which for a child sets its control id, as GetDlgItem
    // shows in the geometry test.
    HWND Make(DWORD style = WS_POPUP | WS_VISIBLE, HWND parent = nullptr, RECT r = RECT{0, 0, 100, 100}, int id = 0)
    {
        HWND window = CreateWindowEx(0, u"Recorder", u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                     parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        // On failure the error code goes into the test's output.
        EXPECT_NE(window, nullptr) << GetLastError();
        return window;
    }
    // Handles everything there is now and forgets what was recorded.
    void Settle()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        // Clearing after dispatching keeps messages from creation or earlier steps out of the
        // test's assertions.
        Log().clear();
    }
    std::vector<UINT> Messages(UINT only = 0) const
    {
        std::vector<UINT> out;
        for (const auto& s : Log())
            if (!only || s.message == only) out.push_back(s.message);
        return out;
    }
    std::vector<HWND> Windows(UINT message) const
    {
        std::vector<HWND> out;
        for (const auto& s : Log())
            if (s.message == message) out.push_back(s.window);
        return out;
    }

    std::unique_ptr<oz::test::TestUnit> m_unit;
};

// ---- Queue order and filters ------------------------------------------------------------------

TEST_F(WindowLayer, RetrievalOrderIsSentPostedInputPaintTimer)
{
    const HWND window = Make();
    Settle();
    ASSERT_TRUE(PostMessage(window, WM_USER + 1, 0, 0));
    SetTimer(window, 7, 0, nullptr);
    InvalidateRect(window, nullptr, TRUE);
    m_unit->Control().Tap(10, 10);
    // The send blocks its thread until this thread handles it; the thread is joined only after the
    // loop below has seen it handled.
    std::thread sender([window] { SendMessage(window, WM_USER + 2, 0, 0); });
    // A peek that takes nothing still handles what was sent, ahead of the posted message.
    MSG msg;
    // The range 0x7FFF to 0x7FFF matches nothing queued here, so each peek removes nothing; the
    // loop spins until the log shows the sent message.
    while (std::find(Messages().begin(), Messages().end(), WM_USER + 2) == Messages().end())
        PeekMessage(&msg, nullptr, 0x7FFF, 0x7FFF, PM_NOREMOVE);
    sender.join();
    EXPECT_EQ(Messages(), std::vector<UINT>({WM_USER + 2}));

    std::vector<UINT> order;
    // Five retrievals: the posted message, the tap's button down and up, the paint, and the timer,
    // which a period of 0 makes due at once.
    while (order.size() < 5 && GetMessage(&msg, nullptr, 0, 0) > 0) {
        order.push_back(msg.message);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(order, std::vector<UINT>({WM_USER + 1, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_PAINT, WM_TIMER}));
    KillTimer(window, 7);
}

TEST_F(WindowLayer, FiltersTakeTheirWindowsAndRangeOnly)
{
    const HWND a = Make();
    const HWND b = Make();
    const HWND child = Make(WS_CHILD | WS_VISIBLE, a);
    Settle();
    PostMessage(b, WM_USER + 1, 1, 0);
    PostMessage(child, WM_USER + 2, 2, 0);
    PostMessage(a, WM_USER + 3, 3, 0);
    PostMessage(nullptr, WM_USER + 4, 4, 0);

    MSG msg{};
    // a's filter also takes child's message, and it was posted before a's own, so the first match
    // is WM_USER + 2.
    ASSERT_TRUE(PeekMessage(&msg, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u) << "a window filter takes its children's messages";
    ASSERT_TRUE(PeekMessage(&msg, a, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    // This takes the message posted with a null handle, which no window filter matches.
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 4u) << "(HWND)-1 takes the thread's own messages";
    EXPECT_EQ(msg.hwnd, nullptr);
    // b's only message is WM_USER + 1, outside the range WM_USER + 2 to WM_USER + 3, so nothing
    // matches.
    EXPECT_FALSE(PeekMessage(&msg, b, WM_USER + 2, WM_USER + 3, PM_REMOVE));

    std::vector<WPARAM> rest;
    while (PeekMessage(&msg, nullptr, WM_USER, WM_USER + 100, PM_REMOVE)) rest.push_back(msg.wParam);
    EXPECT_EQ(rest, std::vector<WPARAM>({1, 2})) << "what the filters left keeps its order";

    InvalidateRect(b, nullptr, FALSE);
    InvalidateRect(child, nullptr, FALSE);
    ASSERT_TRUE(PeekMessage(&msg, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, child) << "the child's paint is the filtered window's";
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_EQ(msg.hwnd, b);
    // GetMessage returns -1, its error value, rather than 0 or waiting.
    EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(0x12345), 0, 0), -1) << "a window of nobody's";
}

TEST_F(WindowLayer, QuitComesAfterThePostedMessages)
{
    const HWND window = Make();
    Settle();
    PostMessage(window, WM_USER + 1, 0, 0);
    // The quit comes only after the posted message ahead of it is taken; GetMessage then returns
    // FALSE and carries the exit code 3 in wParam.
    PostQuitMessage(3);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

// ---- Sending ----------------------------------------------------------------------------------

TEST_F(WindowLayer, SendingToTheOwnThreadIsADirectCall)
{
    const HWND window = Make();
    Settle();
    Behaviour() = [&](HWND w, UINT message, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        if (message != WM_USER + 1) return 0;
        handled = true;
        EXPECT_FALSE(InSendMessage());
        EXPECT_FALSE(ReplyMessage(5));
        // Nested: the window sends to itself again.
        return wParam == 0 ? 1 : SendMessage(w, WM_USER + 1, wParam - 1, 0) * 2;
    };
    // Each level doubles the one below, starting from 1 at wParam 0, so 4 levels give 2^4 = 16;
    // the procedure runs 5 times, for wParam 4 down to 0. ReplyMessage is false because no other
    // thread is waiting.
    EXPECT_EQ(SendMessage(window, WM_USER + 1, 4, 0), 16);
    EXPECT_EQ(Messages(WM_USER + 1).size(), 5u);
}

TEST_F(WindowLayer, SendFromAnotherThreadIsHandledWhileThisThreadWaits)
{
    const HWND window = Make();
    Settle();
    Behaviour() = [&](HWND, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (message != WM_USER + 1) return 0;
        handled = true;
        EXPECT_TRUE(InSendMessage());
        // The sender goes on with the early answer; what is returned later is nobody's.
        EXPECT_TRUE(ReplyMessage(11));
        EXPECT_FALSE(ReplyMessage(12));
        return 13;
    };
    // Atomic because the sender thread writes it while this thread sits in GetMessage.
    std::atomic<LRESULT> result{0};
    std::thread sender([&] {
        result = SendMessage(window, WM_USER + 1, 0, 0);
        // Posted only after SendMessage returned, so reaching it ends the loop below with the send
        // complete.
        PostMessage(window, WM_USER + 2, 0, 0);
    });
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0 && msg.message != WM_USER + 2) DispatchMessage(&msg);
    sender.join();
    EXPECT_EQ(result.load(), 11);
}

TEST_F(WindowLayer, AnotherProcessCannotHandAWindowProcedureAPointer)
{
    const HWND window = Make();
    SetWindowText(window, u"OzMain");
    Settle();
    namespace unit = oz::unit;
    // The handle as a 32-bit number, the form the raw protocol messages carry.
    const uint32_t wire = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    // Addresses that mean nothing here: following one ends the process.
    constexpr int64_t kMadeUp = 0x10;
    const UINT pointerMessages[] = {WM_SETTEXT,  WM_GETTEXT,      WM_WINDOWPOSCHANGED, WM_WINDOWPOSCHANGING,
                                    WM_DRAWITEM, WM_MEASUREITEM,  WM_COPYDATA,         WM_NCCALCSIZE,
                                    WM_NOTIFY,   WM_STYLECHANGED, WM_STYLECHANGING,    WM_HELP};
    std::vector<uint32_t> postErrors, sendErrors;
    std::vector<uint8_t> copied;
    // A raw client presented as another process posts each message, then sends it once plain and
    // once with kSendMarshalled, always with kMadeUp as lParam.
    std::thread hostile([&] {
        auto peer = oz::test::RawClient::OfAnotherProcess(m_unit->Socket(), 4242);
        for (const UINT message : pointerMessages) {
            postErrors.push_back(
                peer.Call<unit::MessagePostReply>(unit::MessagePost{wire, 0, message, 64, kMadeUp}).error);
            for (const uint32_t flags : {0u, unit::kSendMarshalled}) {
                peer.Send(unit::MessageSend{wire, message, 64, kMadeUp, {}, flags, unit::kNoTimeout});
                const auto result = peer.Take<unit::MessageSendResult>();
                // A send with no result counts as 0, the same as an accepted one.
                sendErrors.push_back(result ? result->error : 0);
            }
        }
        // The same window still answers a proper copy from the same peer.
        peer.Send(unit::MessageSend{wire, WM_GETTEXT, 8, 0, {}, unit::kSendMarshalled, unit::kNoTimeout});
        const auto result = peer.Take<unit::MessageSendResult>();
        // A result of 6 is the length of "OzMain"; the payload then holds its characters two bytes
        // each, 12 bytes without a terminator, as checked below.
        if (result && result->error == 0 && result->result == 6) copied = result->payload;
        peer.Call<unit::MessagePostReply>(unit::MessagePost{wire, 0, WM_USER + 2, 0, 0});
    });
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0 && msg.message != WM_USER + 2) DispatchMessage(&msg);
    hostile.join();
    // No procedure ever saw kMadeUp as its lParam, whatever the message.
    for (const Seen& seen : Log()) EXPECT_NE(seen.lParam, kMadeUp) << "message " << seen.message;
    // Every post of a pointer message is refused with ERROR_MESSAGE_SYNC_ONLY.
    for (const uint32_t error : postErrors) EXPECT_EQ(error, static_cast<uint32_t>(ERROR_MESSAGE_SYNC_ONLY));
    // 12 messages with two sends each give 24 results, so 21 must be refusals.
    const auto refusedSends = std::count_if(sendErrors.begin(), sendErrors.end(), [](uint32_t e) { return e != 0; });
    // Only the marshalled forms of the three that have a copy reach the window (with no data).
    EXPECT_EQ(refusedSends, static_cast<std::ptrdiff_t>(sendErrors.size()) - 3);
    EXPECT_EQ(copied, (std::vector<uint8_t>{'O', 0, 'z', 0, 'M', 0, 'a', 0, 'i', 0, 'n', 0}));
}

TEST_F(WindowLayer, AnotherProcessCannotRetitleAWindowThroughItsProcedure)
{
    const HWND window = Make();
    SetWindowText(window, u"OzMain");
    const HWND child = Make(WS_CHILD | WS_VISIBLE, window);
    SetWindowText(child, u"label");
    Settle();
    namespace unit = oz::unit;
    std::u16string heard;
    // handled is never set, so DefWindowProc still runs on each WM_SETTEXT after the text is
    // appended to heard.
    Behaviour() = [&](HWND, UINT message, WPARAM, LPARAM lParam, bool&) {
        if (message == WM_SETTEXT) heard += reinterpret_cast<LPCWSTR>(lParam);
        return LRESULT{0};
    };
    std::vector<LRESULT> results;
    std::thread hostile([&] {
        auto peer = oz::test::RawClient::OfAnotherProcess(m_unit->Socket(), 4242);
        for (const HWND target : {window, child}) {
            const auto wire = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target));
            // The payload is one 'X' as UTF-16 bytes; one send goes to the top-level window and
            // one to the child.
            peer.Send(unit::MessageSend{wire, WM_SETTEXT, 0, 0, {'X', 0}, unit::kSendMarshalled, unit::kNoTimeout});
            const auto result = peer.Take<unit::MessageSendResult>();
            // A failed or missing reply is recorded as -1, so only answered sends can match FALSE
            // below.
            results.push_back(result && result->error == 0 ? static_cast<LRESULT>(result->result) : -1);
        }
        peer.Call<unit::MessagePostReply>(
            unit::MessagePost{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), 0, WM_USER + 2, 0, 0});
    });
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0 && msg.message != WM_USER + 2) DispatchMessage(&msg);
    hostile.join();
    Behaviour() = nullptr;
    // The procedures had the copies; the default handling renamed nothing.
    EXPECT_EQ(heard, u"XX");
    EXPECT_EQ(results, (std::vector<LRESULT>{FALSE, FALSE}));
    WCHAR title[16] = {};
    GetWindowText(window, title, 16);
    EXPECT_EQ(std::u16string(title), u"OzMain");
    GetWindowText(child, title, 16);
    EXPECT_EQ(std::u16string(title), u"label");
    // FindWindow still finds the window by its old title.
    EXPECT_EQ(FindWindow(nullptr, u"OzMain"), window);
    // The window's own process still renames it.
    EXPECT_TRUE(SetWindowText(window, u"Renamed"));
    EXPECT_EQ(FindWindow(nullptr, u"Renamed"), window);
}

TEST_F(WindowLayer, SendMessageTimeoutGivesUpOnTheUnitClock)
{
    // The receiver's thread never reads its queue.
    std::mutex lock;
    std::condition_variable changed;
    HWND window = nullptr;
    bool release = false;
    // The owner thread creates the window, so it and not this thread must answer sends to it, and
    // then it blocks on the condition variable without ever pumping messages.
    std::thread owner([&] {
        HWND made = Make();
        std::unique_lock guard(lock);
        window = made;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    });
    {
        std::unique_lock guard(lock);
        // Waits until the owner has published the handle.
        changed.wait(guard, [&] { return window != nullptr; });
    }
    // Only the unit clock ends the wait: it is moved on until the send has given up.
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        while (!done) m_unit->Control().ClockAdvance(50);
    });
    DWORD_PTR result = 7;
    const BOOL ok = static_cast<BOOL>(SendMessageTimeout(window, WM_USER + 1, 0, 0, SMTO_NORMAL, 100, &result));
    // Read at once, before the calls below can change it.
    const DWORD error = GetLastError();
    done = true;
    ticker.join();
    {
        std::lock_guard guard(lock);
        // The owner thread may end only after the send has given up, so the window is never pumped
        // during it.
        release = true;
    }
    changed.notify_all();
    owner.join();
    EXPECT_FALSE(ok);
    // result, 7 before the call, is set to 0 on the timeout.
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_TIMEOUT));
}

// ---- Timers -----------------------------------------------------------------------------------

TEST_F(WindowLayer, TimersFireOnTheUnitClockAndKillTellsWhetherOneWasPending)
{
    const HWND window = Make();
    Settle();
    EXPECT_FALSE(KillTimer(window, 1)) << "never set";
    SetTimer(window, 1, 100, nullptr);
    // 300 from the time of this call replaces the 100, so nothing is due at 100.
    SetTimer(window, 1, 300, nullptr);  // re-arming replaces
    Behaviour() = [&](HWND w, UINT message, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        if (message == WM_TIMER && wParam == 1) {
            handled = true;
            EXPECT_TRUE(KillTimer(w, 1));
        }
        return 0;
    };
    MSG msg;
    // At 299 nothing is due yet; Settle handles and forgets whatever there is.
    m_unit->Control().ClockAdvance(299);
    Settle();
    // The 300th millisecond makes the timer due, so GetMessage returns its WM_TIMER.
    m_unit->Control().ClockAdvance(1);
    ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_TIMER);
    DispatchMessage(&msg);
    EXPECT_FALSE(KillTimer(window, 1)) << "the handler killed it already";
    // 1000 more ms bring no WM_TIMER, because the handler killed the timer.
    m_unit->Control().ClockAdvance(1000);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(WindowLayer, TimersKeepFiringInsideANestedLoop)
{
    const HWND window = Make();
    Settle();
    SetTimer(window, 1, 10, nullptr);
    int inner = 0;
    // Timer 1 fires once and runs a nested GetMessage loop; each WM_TIMER of timer 2 dispatched
    // there re-enters this same behaviour through the else branch.
    Behaviour() = [&](HWND w, UINT message, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        if (message != WM_TIMER) return 0;
        handled = true;
        if (wParam == 1) {
            KillTimer(w, 1);
            // A modal loop inside the handler, as a dialog runs one.
            SetTimer(w, 2, 10, nullptr);
            // Timer 2 is due at once, so the nested loop's first GetMessage returns without
            // waiting; each later step of 10 makes it due again, until inner reaches 3.
            m_unit->Control().ClockAdvance(10);
            MSG msg;
            while (inner < 3 && GetMessage(&msg, nullptr, 0, 0) > 0) {
                DispatchMessage(&msg);
                if (inner < 3) m_unit->Control().ClockAdvance(10);
            }
        } else {
            ++inner;
        }
        return 0;
    };
    m_unit->Control().ClockAdvance(10);
    MSG msg;
    ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
    DispatchMessage(&msg);
    // All three timer 2 messages came before the outer dispatch returned.
    EXPECT_EQ(inner, 3);
}

// ---- Painting ---------------------------------------------------------------------------------

TEST_F(WindowLayer, ParentPaintsBeforeTheChildrenItPaintsOver)
{
    const HWND parent = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200});
    const HWND first = Make(WS_CHILD | WS_VISIBLE, parent, RECT{10, 10, 60, 60});
    const HWND second = Make(WS_CHILD | WS_VISIBLE, parent, RECT{100, 100, 150, 150});
    Settle();

    // With erase requested and no WS_CLIPCHILDREN, the parent's invalid area covers its children
    // too, so both are painted after it.
    InvalidateRect(parent, nullptr, TRUE);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    const auto painted = Windows(WM_PAINT);
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_EQ(painted[0], parent);
    EXPECT_TRUE(std::find(painted.begin(), painted.end(), first) != painted.end());
    EXPECT_TRUE(std::find(painted.begin(), painted.end(), second) != painted.end());

    // A parent that clips its children paints alone; a child alone paints alone.
    SetWindowLong(parent, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
    Settle();
    InvalidateRect(parent, nullptr, TRUE);
    // With WS_CLIPCHILDREN the parent's invalidation stays its own; only second, invalidated
    // separately, paints besides it, and after it.
    InvalidateRect(second, nullptr, TRUE);
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(Windows(WM_PAINT), std::vector<HWND>({parent, second}));
}

TEST_F(WindowLayer, RedrawWindowWithoutFlagsRepaintsEverythingNow)
{
    const HWND parent = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, RECT{0, 0, 200, 200});
    const HWND child = Make(WS_CHILD | WS_VISIBLE, parent, RECT{10, 10, 60, 60});
    Settle();
    // Flags of 0 still paint the parent and child before the call returns.
    ASSERT_TRUE(RedrawWindow(parent, nullptr, nullptr, 0));
    // Before the call returned: erased and painted, the child too, the parent first.
    const std::vector<Seen> log = Log();
    std::vector<std::pair<HWND, UINT>> got;
    for (const auto& s : log)
        if (s.message == WM_PAINT || s.message == WM_ERASEBKGND) got.emplace_back(s.window, s.message);
    // Each window's WM_ERASEBKGND is recorded after its WM_PAINT, and the child's pair comes after
    // the parent's.
    EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{
                       {parent, WM_PAINT}, {parent, WM_ERASEBKGND}, {child, WM_PAINT}, {child, WM_ERASEBKGND}}));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "nothing is left to paint";
}

TEST_F(WindowLayer, WhatTheParentPaintsOverAChildIsRepaintedByTheChild)
{
    const HWND parent = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    const HWND child = Make(WS_CHILD | WS_VISIBLE, parent, RECT{20, 20, 60, 60});
    Behaviour() = [&](HWND w, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (message != WM_PAINT) return 0;
        handled = true;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(w, &paint);
        RECT all{0, 0, 1000, 1000};
        HBRUSH brush = CreateSolidBrush(w == parent ? RGB(255, 0, 0) : RGB(0, 0, 255));
        FillRect(dc, &all, brush);  // the parent paints over the child's area too
        DeleteObject(brush);
        EndPaint(w, &paint);
        return 0;
    };
    // (5,5) lies only in the parent; (30,30) lies inside the child, which spans 20 to 60 on both
    // axes; both are read through a DC of the parent.
    const auto shows = [&](COLORREF outside, COLORREF inside) {
        HDC dc = GetDC(parent);
        const bool right = GetPixel(dc, 5, 5) == outside && GetPixel(dc, 30, 30) == inside;
        ReleaseDC(parent, dc);
        return right;
    };
    Settle();
    InvalidateRect(parent, nullptr, FALSE);
    Settle();
    // The child's blue is on top, although the parent fills everything red.
    EXPECT_TRUE(shows(RGB(255, 0, 0), RGB(0, 0, 255)));

    // The child paints at once while the parent's paint still waits: the parent's paint, when it
    // comes, covers the child, which paints again after it.
    InvalidateRect(parent, nullptr, FALSE);
    InvalidateRect(child, nullptr, FALSE);
    // UpdateWindow paints the child at once, while the parent's paint is still pending.
    UpdateWindow(child);
    Settle();
    EXPECT_TRUE(shows(RGB(255, 0, 0), RGB(0, 0, 255)));
}

TEST_F(WindowLayer, ResizedWindowDrawsIntoItsNewSurface)
{
    const HWND window = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    Behaviour() = [&](HWND w, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (message != WM_PAINT) return 0;
        handled = true;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(w, &paint);
        RECT client;
        GetClientRect(w, &client);
        HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(w, &paint);
        return 0;
    };
    Settle();
    ASSERT_TRUE(MoveWindow(window, 0, 0, 300, 200, TRUE));
    Settle();  // the new surface starts blank: the whole window is painted again
    // This thread never blocks, so the unit's idle would wait for it forever; one answered request
    // on its own connection instead shows that unitd has taken the flush sent before it.
    FindWindow(nullptr, u"no such window");
    const auto screen = m_unit->Control().Screenshot();
    // (50,50) and (250,150) lie inside the new 300 by 200 surface and show the red fill's value;
    // (350,150) lies beyond its right edge at 300 and reads 0.
    EXPECT_EQ(screen.At(50, 50), 0xF800);
    EXPECT_EQ(screen.At(250, 150), 0xF800);
    EXPECT_EQ(screen.At(350, 150), 0x0000);
}

// How many times the process's flusher thread went to sleep of its own accord and was woken;
// -1 when it has none.
long FlusherWakeups()
{
    // Linux's per-thread status file counts voluntary_ctxt_switches, one for each time the thread
    // blocked of its own accord.
    const std::string key = "voluntary_ctxt_switches:";
    // Each entry of /proc/self/task is one thread; its comm file holds the name that picks out the
    // flusher.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != "oz-flusher") continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

// A thread that draws a frame at a time and hands its DC back sends each frame itself, so the
// flusher has nothing to do and sleeps (a player's spectrum draws one frame per sound buffer);
// what a thread leaves unsent in a DC it keeps is still sent by the flusher.
TEST_F(WindowLayer, TheFlusherWakesOnlyForDrawingLeftUnsent)
{
    const HWND window = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    Settle();
    const auto fill = [](HDC dc, COLORREF colour) {
        const RECT area{0, 0, 40, 40};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &area, brush);
        DeleteObject(brush);
    };
    // The flusher may still have the window's first paint to look at: settled once 100 ms pass
    // without a wake-up.
    long before = 0;
    // before receives the count once it has stayed the same for 100 ms; -1 would mean there is no
    // flusher, which fails the next check.
    oz::test::WaitSteady([&] { return FlusherWakeups(); }, before,
                         {.limit = {}, .pause = std::chrono::milliseconds(100), .looks = 51});
    ASSERT_GE(before, 0);
    // Frames paced well apart, in real time: a flusher that woke for each frame's damage would
    // wake many times.
    for (int frame = 0; frame < 20; ++frame) {
        // Each frame takes a DC, fills and hands it back, so the release sends the frame; 20
        // frames 10 ms apart take about 200 ms.
        HDC dc = GetDC(window);
        fill(dc, frame % 2 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        ReleaseDC(window, dc);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(FlusherWakeups() - before, 0);

    // This DC is kept, so only the flusher can send what is drawn into it; screenshots are polled
    // until the green shows at (20,20), inside the 40 by 40 fill.
    HDC kept = GetDC(window);
    fill(kept, RGB(0, 255, 0));
    EXPECT_TRUE(oz::test::WaitUntil([&] { return m_unit->Control().Screenshot().At(20, 20) == 0x07E0; },
                                    {.limit = {}, .pause = std::chrono::milliseconds(10), .looks = 500}))
        << "the flusher did not send what the kept DC drew";
    EXPECT_GT(FlusherWakeups() - before, 0);
    // Released only after the check, so the release could not have sent the fill.
    ReleaseDC(window, kept);
}

// A photo viewer's full view: a hidden pop-up with a wait box of its own over it. Closing the box
// raises the view, and unitd tells this thread so while it waits for the answer to the close; the
// view is shown next, before that notice is handled. The notice is older than the showing and
// must not hide the view again in this process's eyes (it would paint nothing, the screen black).
TEST_F(WindowLayer, ANoticeOlderThanAnAnswerDoesNotUndoIt)
{
    const HWND main = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 800, 480});
    // view is a hidden pop-up owned by main, and box a hidden pop-up owned by view.
    const HWND view = Make(WS_POPUP, main, RECT{0, 0, 300, 200});
    const HWND box = Make(WS_POPUP, view, RECT{0, 0, 70, 60});
    Behaviour() = [&](HWND w, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (message != WM_PAINT || w != view) return 0;
        handled = true;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(w, &paint);
        HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(w, &paint);
        return 0;
    };
    // The box is shown topmost at (100,50), 99 by 99, over part of the view.
    ASSERT_TRUE(SetWindowPos(box, HWND_TOPMOST, 100, 50, 99, 99, SWP_SHOWWINDOW));
    Settle();
    // The view is shown right after the box closes, before Settle handles the notice about the
    // close.
    ASSERT_TRUE(DestroyWindow(box));
    ShowWindow(view, SW_SHOW);
    Settle();
    EXPECT_TRUE(IsWindowVisible(view));
    FindWindow(nullptr, u"no such window");  // unitd has taken the flush sent before this
    const auto screen = m_unit->Control().Screenshot();
    // (50,50) lies in the view away from the box; (150,100) lies where the box was; both must show
    // the view's red fill.
    EXPECT_EQ(screen.At(50, 50), 0xF800);
    EXPECT_EQ(screen.At(150, 100), 0xF800);
}

TEST_F(WindowLayer, ValidatedAreasAreNotPainted)
{
    const HWND window = Make();
    Settle();
    InvalidateRect(window, nullptr, TRUE);
    // Validating everything that was just invalidated leaves no WM_PAINT.
    ValidateRect(window, nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    const RECT part{0, 0, 10, 10};
    // Only the 10 by 10 part, without erase; the update rect and BeginPaint's rcPaint both report
    // exactly it, and EndPaint clears it.
    InvalidateRect(window, &part, FALSE);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &part));
    PAINTSTRUCT paint;
    ASSERT_NE(BeginPaint(window, &paint), nullptr);
    EXPECT_TRUE(EqualRect(&paint.rcPaint, &part));
    EndPaint(window, &paint);
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
}

// ---- Creation and destruction -----------------------------------------------------------------

TEST_F(WindowLayer, CreationSendsItsMessagesInOrder)
{
    // CREATESTRUCT lives only during the call: what it says is taken there.
    CREATESTRUCT seen{};
    std::u16string name;
    Behaviour() = [&](HWND, UINT message, WPARAM, LPARAM lParam, bool&) -> LRESULT {
        if (message == WM_CREATE) {
            // Copied inside the handler, with the name copied into a string, since the struct and
            // the name it points at live only during the call.
            seen = *reinterpret_cast<const CREATESTRUCT*>(lParam);
            name = seen.lpszName;
        }
        return 0;
    };
    const HWND window = CreateWindowEx(0, u"Recorder", u"Title", WS_POPUP | WS_VISIBLE, 5, 6, 70, 80, nullptr, nullptr,
                                       nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Only these five messages are compared, in their order; the log's other messages are skipped.
    const std::vector<UINT> expected = {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
    std::vector<UINT> main;
    for (UINT m : Messages())
        if (std::find(expected.begin(), expected.end(), m) != expected.end()) main.push_back(m);
    EXPECT_EQ(main, expected);
    EXPECT_EQ(seen.x, 5);
    // seen.x is 5 from the x argument, and seen.cy is 80 from the height.
    EXPECT_EQ(seen.cy, 80);
    EXPECT_EQ(static_cast<DWORD>(seen.style), WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(name, u"Title");
    WCHAR title[16];
    EXPECT_EQ(GetWindowText(window, title, 16), 5);
    EXPECT_EQ(std::u16string(title), u"Title");
    // A 3-character buffer takes 2 characters and the terminator, and the count returned is 2.
    EXPECT_EQ(GetWindowText(window, title, 3), 2) << "cut to the buffer";
    EXPECT_EQ(FindWindow(nullptr, u"Title"), window);
}

TEST_F(WindowLayer, CreateFailsWhenWmCreateSaysMinusOne)
{
    Behaviour() = [](HWND, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
        // Only WM_CREATE is answered with -1; every other message goes to DefWindowProc.
        handled = message == WM_CREATE;
        return -1;
    };
    EXPECT_EQ(CreateWindowEx(0, u"Recorder", u"Refused", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(FindWindow(nullptr, u"Refused"), nullptr);
    // The refused window still ends with exactly one WM_NCDESTROY.
    EXPECT_EQ(Messages(WM_NCDESTROY).size(), 1u);
}

TEST_F(WindowLayer, DestroyTellsParentThenChildrenAndForgetsThemAll)
{
    const HWND owner = Make();
    // parent is owned by owner, and child and grandchild hang below it, so destroying owner
    // reaches all four.
    const HWND parent = Make(WS_POPUP, owner);
    const HWND child = Make(WS_CHILD, parent);
    const HWND grandchild = Make(WS_CHILD, child);
    Settle();
    Behaviour() = [&](HWND w, UINT message, WPARAM, LPARAM, bool&) -> LRESULT {
        // Destroying again from WM_DESTROY is harmless.
        if (message == WM_DESTROY && w == parent) {
            // child is already being torn down, yet the call returns TRUE and adds nothing to the
            // expected order.
            EXPECT_TRUE(DestroyWindow(child));
        }
        return 0;
    };
    ASSERT_TRUE(DestroyWindow(owner));
    std::vector<std::pair<HWND, UINT>> got;
    for (const auto& s : Log())
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) got.emplace_back(s.window, s.message);
    EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{{parent, WM_DESTROY},
                                                       {child, WM_DESTROY},
                                                       {grandchild, WM_DESTROY},
                                                       {grandchild, WM_NCDESTROY},
                                                       {child, WM_NCDESTROY},
                                                       {parent, WM_NCDESTROY},
                                                       {owner, WM_DESTROY},
                                                       {owner, WM_NCDESTROY}}))
        << "owned windows go first, then each window before its children, which end first";
    for (HWND w : {owner, parent, child, grandchild}) EXPECT_FALSE(IsWindow(w));
    // A handle already destroyed fails with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// A program whose unit went away leaves its message loop, and its windows end as at a close:
// every procedure gets WM_DESTROY and WM_NCDESTROY, where what it keeps is freed (the sanitizer
// build reported that as leaked), whether the loop found the unit gone or a call before it did.
TEST_F(WindowLayer, WhenTheUnitGoesAwayTheLoopEndsAndEveryWindowIsDestroyed)
{
    // One way for the unit to go away: a label for the trace, whether it is killed or stopped, and
    // whether a call sees it gone before the loop does.
    struct Case {
        const char* what;
        bool kill;
        bool callFirst;
    };
    for (const Case& c :
         {Case{"stopped, found by the loop", false, false}, Case{"killed, found by a call first", true, true}}) {
        SCOPED_TRACE(c.what);
        // The first case stopped the fixture's unit, so the second case, which runs next, needs a
        // fresh one.
        if (c.callFirst) {  // a fresh unit for the case
            oz::test::TestUnitOptions options;
            m_unit = std::make_unique<oz::test::TestUnit>(options);
            m_unit->UseInThisProcess();
        }
        // Static so the capture-less behaviour can count: each window's WM_NCDESTROY frees the int
        // in its user data and takes one off, so 0 means every window ended.
        static int kept = 0;
        Behaviour() = [](HWND w, UINT message, WPARAM, LPARAM, bool&) -> LRESULT {
            if (message == WM_NCDESTROY) {
                delete reinterpret_cast<int*>(GetWindowLongPtr(w, GWL_USERDATA));
                --kept;
            }
            return 0;
        };
        const HWND owner = Make();
        const std::vector<HWND> windows{owner, Make(WS_POPUP | WS_VISIBLE, owner), Make(WS_CHILD | WS_VISIBLE, owner)};
        for (HWND w : windows) {
            SetWindowLongPtr(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new int(1)));
            ++kept;
        }
        Settle();
        // Kill or Stop decides how the unit goes away.
        if (c.kill)
            m_unit->Kill();
        else
            m_unit->Stop();
        if (c.callFirst) {
            // With the unit gone the call returns null, but the windows stay this thread's until
            // its loop ends them.
            EXPECT_EQ(FindWindow(nullptr, u"Nobody"), nullptr);
            EXPECT_TRUE(IsWindow(owner)) << "the thread's until its loop ends them";
        }
        MSG msg;
        // GetMessage returns FALSE with WM_QUIT, after the windows are destroyed, as the checks
        // below show.
        EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(kept, 0);
        const auto destroyed = Windows(WM_DESTROY);
        const auto ended = Windows(WM_NCDESTROY);
        for (HWND w : windows) {
            EXPECT_EQ(std::count(destroyed.begin(), destroyed.end(), w), 1);
            EXPECT_EQ(std::count(ended.begin(), ended.end(), w), 1);
            EXPECT_FALSE(IsWindow(w));
        }
        // Cleared so that the second case counts only its own windows.
        Log().clear();
    }
}

TEST_F(WindowLayer, ClassesAreProcessWideAndStayWhileWindowsUseThem)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = Recorder;
    windowClass.lpszClassName = u"RECORDER";
    // "RECORDER" clashes with the "Recorder" that SetUp registered, so registration returns 0.
    EXPECT_EQ(RegisterClass(&windowClass), 0) << "names compare without regard to case";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    const HWND window = Make();
    EXPECT_FALSE(UnregisterClass(u"Recorder", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(window);
    // Unregistering succeeds once the last window is gone, and CreateWindowEx then no longer knows
    // the class.
    EXPECT_TRUE(UnregisterClass(u"Recorder", nullptr));
    EXPECT_EQ(CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

// A fresh unit hands out the handles an earlier one did. A window of the earlier unit that its
// thread has not forgotten yet (it made no call since) must not be taken for the new window of
// another thread: it stayed counted in its class, which could then never be unregistered.
TEST_F(WindowLayer, AWindowOfAUnitThatWentAwayIsNotTakenForANewOneWithItsHandle)
{
    // Made on the first unit; after the unit is replaced this thread makes no call, so stale stays
    // in its records.
    const HWND stale = Make();
    oz::test::TestUnitOptions options;
    m_unit = std::make_unique<oz::test::TestUnit>(options);
    m_unit->UseInThisProcess();
    HWND made = nullptr;
    std::thread([&] {
        // The new unit hands out the same handle as stale, which the assertion below requires for
        // the case to mean anything.
        made = Make();
        EXPECT_TRUE(DestroyWindow(made));
    }).join();
    ASSERT_EQ(made, stale) << "the case needs the handle given again";
    // Succeeds only if stale, sharing the handle, was not counted as a window of the class.
    EXPECT_TRUE(UnregisterClass(u"Recorder", nullptr)) << GetLastError();
}

TEST_F(WindowLayer, SubclassingAndStoredValues)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = Recorder;
    // DLGWINDOWEXTRA bytes of window memory hold DWL_USER; the offset DLGWINDOWEXTRA itself lies
    // past their end.
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.lpszClassName = u"WithExtra";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    const HWND window = CreateWindowEx(0, u"WithExtra", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Static so the capture-less lambda can read it and still convert to a WNDPROC through unary
    // plus.
    static WNDPROC previous = nullptr;
    const auto sub = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_USER + 9) return 99;
        return CallWindowProc(previous, w, message, wParam, lParam);
    };
    // SetWindowLongPtr returns the old procedure, Recorder, to which the subclass passes
    // everything but WM_USER + 9.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+sub)));
    EXPECT_EQ(previous, &Recorder);
    EXPECT_EQ(SendMessage(window, WM_USER + 9, 0, 0), 99);
    SendMessage(window, WM_USER + 8, 0, 0);
    EXPECT_EQ(Messages(WM_USER + 8).size(), 1u) << "the subclass passes the rest on";

    // A value wider than 32 bits shows that the full pointer width is stored.
    SetWindowLongPtr(window, DWL_USER, 0x1234567890);
    EXPECT_EQ(GetWindowLongPtr(window, DWL_USER), 0x1234567890);
    EXPECT_EQ(GetWindowLong(window, DLGWINDOWEXTRA), 0);
    // A read at DLGWINDOWEXTRA returns 0 and sets ERROR_INVALID_INDEX.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    SetWindowLong(window, GWL_ID, 77);
    EXPECT_EQ(GetDlgCtrlID(window), 77);
}

TEST_F(WindowLayer, GeometryOfChildrenAndScreenPoints)
{
    const HWND parent = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 50, 900, 600});  // beyond the screen
    // The child sits at (-3,-4) in the parent placed at (100,50), has id 12, and spans 806 by 488.
    const HWND child = Make(WS_CHILD | WS_VISIBLE, parent, RECT{-3, -4, 803, 484}, 12);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(child, &r));
    // 100 - 3 = 97, 50 - 4 = 46, and 100 + 803 = 903.
    EXPECT_EQ(r.left, 97);
    EXPECT_EQ(r.top, 46);
    EXPECT_EQ(r.right, 903);
    ASSERT_TRUE(GetClientRect(child, &r));
    // The client area is 803 - (-3) = 806 wide and 484 - (-4) = 488 high.
    EXPECT_EQ(r.right, 806);
    EXPECT_EQ(r.bottom, 488);
    POINT p{10, 10};
    ClientToScreen(child, &p);
    // (10,10) in the child is (97 + 10, 46 + 10) = (107,56) on screen, which is (7,6) from the
    // parent's corner at (100,50).
    EXPECT_EQ(p.x, 107);
    EXPECT_EQ(p.y, 56);
    ScreenToClient(parent, &p);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 6);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetDlgItem(parent, 12), child);
    EXPECT_TRUE(IsChild(parent, child));
    ShowWindow(parent, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child)) << "a child of a hidden window is not visible";
    // The child still has its own WS_VISIBLE style bit.
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(WindowLayer, SoftwareKeyboardIsShownAndHiddenByItsClass)
{
    // SipShowIM finds the keyboard by a window of class SipWndClass, and none exists yet.
    EXPECT_FALSE(SipShowIM(SIPF_ON)) << "no keyboard yet";
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = Recorder;
    windowClass.lpszClassName = u"SipWndClass";
    RegisterClass(&windowClass);
    const HWND keyboard =
        CreateWindowEx(0, u"SipWndClass", u"", WS_POPUP, 0, 300, 800, 180, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SipShowIM(SIPF_ON));
    EXPECT_TRUE(IsWindowVisible(keyboard));
    ASSERT_TRUE(SipShowIM(SIPF_OFF));
    EXPECT_FALSE(IsWindowVisible(keyboard));
}

TEST_F(WindowLayer, SizeAndMoveFromAnotherThreadReachTheOwner)
{
    const HWND window = Make();
    Settle();
    // MoveWindow returns without this thread handling anything, since it pumps nothing until after
    // the join.
    std::thread mover([window] { MoveWindow(window, 10, 20, 30, 40, TRUE); });
    mover.join();
    MSG msg;
    // A peek that takes nothing delivers the size and move to the procedure.
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const auto size = std::find_if(Log().begin(), Log().end(), [](const Seen& s) { return s.message == WM_SIZE; });
    ASSERT_NE(size, Log().end());
    // WM_SIZE's lParam carries the width 30 in its low word and the height 40 in its high word.
    EXPECT_EQ(LOWORD(size->lParam), 30);
    EXPECT_EQ(HIWORD(size->lParam), 40);
    EXPECT_EQ(Messages(WM_MOVE).size(), 1u);
}

// The owning thread answers questions about its own windows from what it knows of them: that
// must be unitd's word right after any change, its own (the reply carries it) and another
// thread's (unitd's notice, there before the owner handled it).
TEST_F(WindowLayer, TheOwnerReadsWhatUnitdHoldsAfterEveryChangeWhoeverMadeIt)
{
    const HWND first = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300});
    const HWND second = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300});
    const HWND child = Make(WS_CHILD | WS_VISIBLE, first, RECT{10, 10, 110, 60}, 7);
    Settle();
    using Snapshot = std::tuple<LONG, LONG, LONG, LONG, LONG, HWND, BOOL, HWND>;
    // Reads eight things about child: style, extended style, id, client width and height, parent,
    // enabled state and GetDlgItem's lookup by its id.
    const auto read = [child] {
        RECT client{};
        GetClientRect(child, &client);
        const HWND parent = GetParent(child);
        return Snapshot{GetWindowLong(child, GWL_STYLE),
                        GetWindowLong(child, GWL_EXSTYLE),
                        GetDlgCtrlID(child),
                        client.right,
                        client.bottom,
                        parent,
                        IsWindowEnabled(child),
                        GetDlgItem(parent, GetDlgCtrlID(child))};
    };
    // Asked from a thread that owns no window: every answer is unitd's.
    const auto unitds = [&] {
        Snapshot s;
        // Read from a new thread that owns no window, so every answer comes from unitd.
        std::thread([&] { s = read(); }).join();
        return s;
    };
    // Each change undoes itself the second time.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"style", [&] { SetWindowLong(child, GWL_STYLE, GetWindowLong(child, GWL_STYLE) ^ 0x20); }},
        {"extended style", [&] { SetWindowLong(child, GWL_EXSTYLE, GetWindowLong(child, GWL_EXSTYLE) ^ 0x4); }},
        {"size",
         [&] {
             RECT r{};
             GetClientRect(child, &r);
             // The width toggles between 100 and 50, and the height becomes 20.
             SetWindowPos(child, nullptr, 0, 0, r.right == 100 ? 50 : 100, 20, SWP_NOMOVE | SWP_NOZORDER);
         }},
        {"enabled", [&] { EnableWindow(child, !IsWindowEnabled(child)); }},
        {"shown", [&] { ShowWindow(child, (GetWindowLong(child, GWL_STYLE) & WS_VISIBLE) ? SW_HIDE : SW_SHOW); }},
        {"id", [&] { SetWindowLong(child, GWL_ID, GetDlgCtrlID(child) ^ 1); }},
        {"parent", [&] { SetParent(child, GetParent(child) == first ? second : first); }},
    };
    // Each change is made by the owner and by another thread, two rounds each, so the second round
    // undoes the first.
    for (const bool elsewhere : {false, true}) {
        for (int round = 0; round < 2; ++round) {
            for (const auto& [what, change] : changes) {
                SCOPED_TRACE(std::string(what) + (elsewhere ? ", by another thread" : ", by the owner"));
                const Snapshot before = unitds();
                if (elsewhere)
                    std::thread(change).join();
                else
                    change();
                const Snapshot after = unitds();
                // Guards against a change that left every field as it was.
                ASSERT_NE(after, before) << "the change changed nothing";
                // read() runs on the owner before Settle has handled anything the change caused,
                // yet must already match unitd.
                EXPECT_EQ(read(), after) << "before the owner handled the change";
                Settle();
                EXPECT_EQ(read(), after);
            }
        }
    }
}

// The owner's questions about its own windows cost no look at its connection (a list of
// thousands of rows asks several per row); another process's change reaches those answers with
// the owner's next look at its queue, as it reaches the window's procedure.
TEST_F(WindowLayer, TheOwnersQuestionsLeaveItsConnectionUnreadTillItLooksAtItsQueue)
{
    const HWND parent = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300});
    const HWND child = Make(WS_CHILD | WS_VISIBLE, parent, RECT{10, 10, 110, 60}, 7);
    Settle();
    const LONG style = GetWindowLong(child, GWL_STYLE);
    namespace unit = oz::unit;
    const uint32_t wire = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(child));
    std::thread([&] {
        auto peer = oz::test::RawClient::OfAnotherProcess(m_unit->Socket(), 4242);
        // A raw client presented as another process flips style bit 0x20 of child through the
        // unit, and the reply confirms it.
        const auto reply = peer.Call<unit::WindowSetLongReply>(
            unit::WindowSetLong{wire, unit::kFieldStyle, static_cast<uint32_t>(style ^ 0x20)});
        EXPECT_EQ(reply.error, 0u);
    }).join();
    // unitd wrote the notice before it answered the peer: it waits in the connection now.
    RECT client{};
    const std::pair<const char*, std::function<bool()>> questions[] = {
        {"style", [&] { return GetWindowLong(child, GWL_STYLE) != 0; }},
        {"id", [&] { return GetDlgCtrlID(child) == 7; }},
        {"client", [&] { return GetClientRect(child, &client) && client.right == 100; }},
        {"parent", [&] { return GetParent(child) == parent; }},
        {"enabled", [&] { return IsWindowEnabled(child) != FALSE; }},
        {"child by id", [&] { return GetDlgItem(parent, 7) == child; }},
    };
    for (const auto& [what, ask] : questions) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(ask());
        // IncomingQueue stays empty as long as nothing has been taken off this thread's
        // connection, which is what each question must leave true.
        ASSERT_TRUE(oz::user::ThreadContext::Existing());
        EXPECT_TRUE(oz::user::ThreadContext::Existing()->IncomingQueue().empty()) << "the connection was read";
    }
    Settle();
    // The owner's next look at its queue brings in the notice, and the style changes.
    EXPECT_EQ(GetWindowLong(child, GWL_STYLE), style ^ 0x20);
}

// ---- Without a unit ---------------------------------------------------------------------------

TEST(WindowLayerWithoutUnit, CallsFailCleanly)
{
    // A folder unique to this process is named by OZ_UNIT_ROOT, and OZ_UNIT_SOCKET names a socket
    // that does not exist in it.
    const auto folder = std::filesystem::temp_directory_path() / ("oz-no-unit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("OZ_UNIT_ROOT", folder.c_str(), 1);
    ::setenv("OZ_UNIT_SOCKET", (folder / "nothing.sock").c_str(), 1);
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DefWindowProc;
    windowClass.lpszClassName = u"Lonely";
    RegisterClass(&windowClass);
    SetLastError(0);
    // SetLastError(0) just before makes sure ERROR_DEVICE_NOT_CONNECTED comes from this creation.
    EXPECT_EQ(CreateWindowEx(0, u"Lonely", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(FindWindow(nullptr, u"OzMain"), nullptr);
    EXPECT_EQ(RegisterWindowMessage(u"OZ:MSG:APP_EXECUTE"), 0u);
    EXPECT_FALSE(PostMessage(HWND_BROADCAST, 8590, 0, 0));
    EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(0x10001), WM_USER, 0, 0), 0);
    MSG msg;
    // GetMessage returns FALSE with WM_QUIT instead of waiting.
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    std::filesystem::remove_all(folder);
}

}  // namespace
