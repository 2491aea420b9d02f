// The wait dialog in a program of the unit: its place and first frame, its animation while the
// program's user-interface thread is busy, and its end, which waits for its drawing thread.
#include <array>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "OzUtil.h"
#include "dialog_fixture.h"
#include "wait_until.h"

using oz::test::probe::ProbeCommand;

namespace oz::test {
namespace {

constexpr int kX = 350;
constexpr int kY = 190;
constexpr int kSize = 99;

class WaitTest : public DialogTest {
protected:
    // Moves the unit clock on in 10 ms steps until `done`. The drawing thread wakes on the unit
    // clock, and on a loaded machine it may not run for many steps: the steps are not counted,
    // only real time bounds the wait.
    bool AdvanceUntil(const std::function<bool()>& done)
    {
        return oz::test::WaitUntil(Control(), 10, done, {.limit = std::chrono::seconds(30), .pause = {}});
    }
    // The distinct pictures the dialog's place shows while the unit clock moves on, as soon as
    // `wanted` of them were seen.
    size_t FramesSeen(size_t wanted)
    {
        std::set<std::vector<uint16_t>> seen{Region(kX, kY, kSize, kSize)};
        AdvanceUntil([&] {
            seen.insert(Region(kX, kY, kSize, kSize));
            return seen.size() >= wanted;
        });
        return seen.size();
    }
    // Ends a wait dialog; its end waits for the drawing thread, which sleeps on the unit clock.
    bool End(DialogPeer& peer, WPARAM number)
    {
        const size_t from = peer.Lines().size();
        peer.Post(ProbeCommand::WaitEnd, number);
        const std::string done = "wait destroyed " + std::to_string(number);
        return AdvanceUntil([&] { return peer.Has(done, from); });
    }
};

TEST_F(WaitTest, AnimatesWhileItsOwnerIsBusyAndEndsAfterItsThread)
{
    DialogPeer& peer = StartPeer();
    uint64_t mark = Mark();
    ASSERT_EQ(peer.Send(ProbeCommand::Wait), 0);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(AudioSwitches(mark), std::vector<uint32_t>{0});
    const auto window = Find("waitcurser");
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(window->topmost);
    EXPECT_EQ((std::array{window->x, window->y, window->cx, window->cy}), (std::array{kX, kY, kSize, kSize}));
    EXPECT_TRUE(ScreenMatches("wait_first_frame"));

    // Held here, the mutex keeps the program's user-interface thread waiting.
    const HANDLE busy = ::CreateMutex(nullptr, TRUE, oz::test::probe::kBusyMutex);
    const size_t from = peer.Lines().size();
    peer.Post(ProbeCommand::Busy);
    ASSERT_TRUE(peer.WaitForLine("busy", from));
    EXPECT_GE(FramesSeen(4), 4u);
    EXPECT_FALSE(peer.Has("idle", from)) << "the frames moved while the program was busy";
    ::ReleaseMutex(busy);
    ::CloseHandle(busy);
    ASSERT_TRUE(peer.WaitForLine("idle", from));

    mark = Mark();
    ASSERT_TRUE(End(peer, 0));
    EXPECT_EQ(AudioSwitches(mark), std::vector<uint32_t>{1});
    ASSERT_TRUE(Control().Idle());
    EXPECT_FALSE(Find("waitcurser").has_value());
}

TEST_F(WaitTest, TwoWaitDialogsOfOneProgramStopOnTheirOwn)
{
    DialogPeer& peer = StartPeer();
    ASSERT_EQ(peer.Send(ProbeCommand::Wait), 0);
    ASSERT_EQ(peer.Send(ProbeCommand::Wait), 1);
    ASSERT_TRUE(End(peer, 0));
    EXPECT_GE(FramesSeen(3), 3u) << "the other one still turns";
    ASSERT_TRUE(End(peer, 1));
}

TEST_F(WaitTest, AWaitDialogWhoseThreadNeverStartedEndsAtOnce)
{
    DialogPeer& peer = StartPeer();
    ASSERT_EQ(peer.Send(ProbeCommand::Wait, 1), 0);
    const size_t from = peer.Lines().size();
    peer.Post(ProbeCommand::WaitEnd, 0);
    EXPECT_TRUE(peer.WaitForLine("wait destroyed 0", from)) << "without moving the clock";
}

}  // namespace
}  // namespace oz::test
