// OzVideoIn on a headless unit with the manual clock: the rear view handed over by the real
// shell, and a normal start beside a recording "OzMain" stand-in (its life-cycle messages, the
// rear view's key sequence with the driver calls it makes, the exit button, the animation).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "AppVocabulary.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/window_protocol.h"
#include "oztestunit.h"
#include "shell_unit.h"
#include "standin_unit.h"

namespace ozvideoin::test {
namespace {

using oz::test::ShellUnit;
using oz::unit::board::kBoardCamera;
using oz::unit::board::kBoardGear;

constexpr uint32_t kVipMode = 0xE0032624;
constexpr uint32_t kVipStatus = 0xE0032640;
constexpr uint32_t kDebounceMs = 1500;

ShellUnit& LayVideoIn(ShellUnit& unit)
{
    unit.LayAt("\\NAND Flash\\OzVideoIn.exe", OZ_VIDEOIN_PROGRAM);
    return unit;
}

// The modes given to "VIP0:" since `after`, in order.
std::vector<uint32_t> VipModes(ShellUnit& unit, uint64_t after)
{
    std::vector<uint32_t> modes;
    for (const auto& entry : unit.Control().Log("VIP0:", after))
        if (entry.code == kVipMode && entry.input.size() >= 4) modes.push_back(entry.input[0]);
    return modes;
}

const oz::unit::WindowSummary* FindSummary(const std::vector<oz::unit::WindowSummary>& windows, std::string_view title)
{
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.title == title; });
    return it == windows.end() ? nullptr : &*it;
}

void Gear(ShellUnit& unit, bool on)
{
    unit.Control().BoardInput(kBoardGear, on);
    ASSERT_TRUE(unit.Control().Idle());
}

// The left edge of the rear camera's marker on the screen, a white square in the picture's upper
// part, or -1 when the screen shows none.
int CameraMarker(ShellUnit& unit)
{
    const auto screen = unit.Control().Screenshot();
    const auto white = [&](int x, int y) {
        const uint16_t p = screen.At(x, y);
        return (p >> 11) >= 28 && ((p >> 5) & 63) >= 56 && (p & 31) >= 28;
    };
    // About 53 pixels square on the screen: a run of 40 at its top, middle and bottom rows.
    constexpr int kRun = 40;
    for (int x = 0; x + kRun <= screen.width; ++x) {
        int run = 0;
        while (run < kRun && white(x + run, 100) && white(x + run, 118) && white(x + run, 136)) ++run;
        if (run == kRun) return x;
        x += run;
    }
    return -1;
}

// A tick of the animation later nothing covers the picture: the middle shows the camera's road,
// not the black of the "no signal" animation's window. Then the gear goes out and so does the
// camera program.
void ExpectUncoveredThenGearOff(ShellUnit& unit)
{
    unit.Control().ClockAdvance(400);
    ASSERT_TRUE(unit.Control().Idle());
    EXPECT_NE(unit.Control().Screenshot().At(400, 240), 0);
    unit.Control().ClockAdvance(kDebounceMs);
    unit.Control().BoardInput(kBoardGear, false);
    ASSERT_TRUE(unit.WaitWindow(u"OzVideoIn", true, 100));
}

// ---- The rear view with the real shell ----------------------------------------------------------

TEST(VideoInRearView, ReverseGearFromTheHomeMenuShowsTheCameraTopmostAndItsEndClosesSilently)
{
    ShellUnit unit(oz::test::kNoPrograms);
    LayVideoIn(unit);
    unit.StartShell();
    const uint64_t mark = unit.Control().LastLogSequence();
    const uint32_t source = unit.Control().BoardValue("video source");
    Gear(unit, true);
    ASSERT_TRUE(unit.WaitUntil(
        [&] {
            const auto windows = unit.Control().Windows();
            const auto* camera = FindSummary(windows, "OzVideoIn");
            return camera && camera->visible && camera->topmost && unit.Control().BoardValue("video input mode") == 4;
        },
        10));
    const auto windows = unit.Control().Windows();
    const auto* camera = FindSummary(windows, "OzVideoIn");
    EXPECT_EQ(camera->x, 0);
    EXPECT_EQ(camera->cx, 800);
    EXPECT_EQ(camera->cy, 480);
    EXPECT_EQ(VipModes(unit, mark), std::vector<uint32_t>{4});
    EXPECT_EQ(unit.Control().BoardValue("video input mode"), 4u);
    EXPECT_EQ(unit.AppState(), u"0;") << "the rear view is no program of the stack";

    unit.Control().ClockAdvance(kDebounceMs);
    // Its close waits on the unit's clock: moved on, not awaited idle.
    unit.Control().BoardInput(kBoardGear, false);
    ASSERT_TRUE(unit.WaitWindow(u"OzVideoIn", true, 100));
    EXPECT_EQ(unit.AppState(), u"0;");
    // Started with "4": the close leaves the driver in rear-view mode and the source as it was.
    EXPECT_EQ(VipModes(unit, mark), (std::vector<uint32_t>{4, 4}));
    EXPECT_EQ(unit.Control().BoardValue("video source"), source);
    EXPECT_TRUE(unit.Visible(u"OzMain"));
}

// The driver in reverse gear must see behind the car at once: from the gear to the camera on the
// screen nothing waits for time to pass (the manual clock stands still throughout).
TEST(VideoInRearView, TheCameraComesUpWithoutWaitingOnTheClock)
{
    ShellUnit unit(oz::test::kNoPrograms);
    LayVideoIn(unit);
    unit.StartShell();
    unit.Control().BoardInput(kBoardCamera, true);
    unit.Control().BoardInput(kBoardGear, true);
    EXPECT_TRUE(unit.WaitUntil([&] { return unit.Visible(u"OzVideoIn") && CameraMarker(unit) >= 0; }));
    unit.Control().ClockAdvance(kDebounceMs);
    unit.Control().BoardInput(kBoardGear, false);
    ASSERT_TRUE(unit.WaitWindow(u"OzVideoIn", true, 100));
}

// The camera's pictures move on the plane: its marker shows at one place, then at another.
TEST(VideoInRearView, TheRearViewShowsTheCamerasMovingPictures)
{
    ShellUnit unit(oz::test::kNoPrograms);
    LayVideoIn(unit);
    unit.StartShell();
    unit.Control().BoardInput(kBoardCamera, true);
    Gear(unit, true);
    int first = -1;
    ASSERT_TRUE(unit.WaitUntil(
        [&] {
            first = unit.Visible(u"OzVideoIn") ? CameraMarker(unit) : -1;
            return first >= 0;
        },
        10));
    EXPECT_TRUE(unit.WaitUntil(
        [&] {
            const int now = CameraMarker(unit);
            return now >= 0 && now != first;
        },
        10));
    ExpectUncoveredThenGearOff(unit);
}

// Reverse gear before the camera gives a picture: the "no signal" animation shows, and goes as
// soon as the camera's picture comes, however late that is.
TEST(VideoInRearView, ACameraThatComesAfterTheGearIsNotCoveredByTheNoSignalAnimation)
{
    ShellUnit unit(oz::test::kNoPrograms);
    LayVideoIn(unit);
    unit.StartShell();
    Gear(unit, true);
    ASSERT_TRUE(unit.WaitUntil([&] { return unit.Visible(u"OzVideoIn"); }, 10));
    for (int tick = 0; tick < 3; ++tick) {
        unit.Control().ClockAdvance(400);
        ASSERT_TRUE(unit.Control().Idle());
    }
    unit.Control().BoardInput(kBoardCamera, true);
    ASSERT_TRUE(unit.WaitUntil([&] { return CameraMarker(unit) >= 0; }, 10));
    ExpectUncoveredThenGearOff(unit);
}

// Programs that hold the video plane's memory: one that takes all it can, on connection after
// connection, still leaves the camera its picture; when two fill the plane, the camera's refused
// picture is asked for again and shows once they have gone.
TEST(VideoInRearView, ProgramsHoldingThePlanesMemoryLeaveTheCameraItsPictureOrItComesOnceTheyGo)
{
    ShellUnit unit(oz::test::kNoPrograms);
    LayVideoIn(unit);
    unit.StartShell();
    unit.Control().BoardInput(kBoardCamera, true);
    constexpr int32_t kLargest = oz::unit::board::kMaxVideoPictureSide;
    const auto rearView = [&](const std::function<void()>& whileOn) {
        Gear(unit, true);
        ASSERT_TRUE(unit.WaitUntil([&] { return unit.Visible(u"OzVideoIn"); }, 10));
        whileOn();
        EXPECT_TRUE(unit.WaitUntil([&] { return CameraMarker(unit) >= 0; }, 10));
        unit.Control().ClockAdvance(kDebounceMs);
        unit.Control().BoardInput(kBoardGear, false);
        ASSERT_TRUE(unit.WaitWindow(u"OzVideoIn", true, 100));
    };
    {
        std::vector<oz::test::RawClient> hog;
        for (uint32_t tid = 1; tid <= 4; ++tid) {
            hog.emplace_back(unit.Unit().Socket(), tid);
            hog.back().Call<oz::unit::VideoPictureOpenReply>(oz::unit::VideoPictureOpen{kLargest, kLargest});
        }
        rearView([] {});
    }
    std::vector<oz::test::RawClient> hogs;
    for (uint32_t tid = 1; tid <= 2; ++tid) {
        hogs.push_back(oz::test::RawClient::OfAnotherProcess(unit.Unit().Socket(), tid));
        ASSERT_EQ(
            hogs.back().Call<oz::unit::VideoPictureOpenReply>(oz::unit::VideoPictureOpen{kLargest, kLargest}).error,
            0u);
    }
    // The hogs go only once the camera's picture has been refused.
    const size_t logged = unit.Unit().LogText().size();
    rearView([&] {
        EXPECT_TRUE(unit.WaitUntil(
            [&] { return unit.Unit().LogText().find("no video picture of 720 x 480", logged) != std::string::npos; }));
        hogs.clear();
    });
}

TEST(VideoInRearView, AGraphThatCannotStartIsRebuiltWhileTheRearViewLasts)
{
    ShellUnit unit(oz::test::kNoPrograms);
    LayVideoIn(unit);
    unit.StartShell();
    unit.Control().SetFailure("VIP0:", kVipStatus, true);
    Gear(unit, true);
    ASSERT_TRUE(unit.WaitWindow(u"OzVideoIn", false, 10));
    unit.Control().ClockAdvance(1000);
    ASSERT_TRUE(unit.Control().Idle());
    const uint64_t mark = unit.Control().LastLogSequence();
    unit.Control().SetFailure("VIP0:", kVipStatus, false);
    // The next attempt builds the graph: the picture's window is placed over the screen.
    ASSERT_TRUE(unit.WaitUntil(
        [&] {
            for (const auto& entry : unit.Control().Log("VIP0:", mark))
                if (entry.code == kVipStatus && entry.result != 0) return true;
            return false;
        },
        100));
    EXPECT_TRUE(unit.Visible(u"OzVideoIn"));
    unit.Control().ClockAdvance(kDebounceMs);
    // Its close waits on the unit's clock: moved on, not awaited idle.
    unit.Control().BoardInput(kBoardGear, false);
    ASSERT_TRUE(unit.WaitWindow(u"OzVideoIn", true, 100));
}

// ---- A normal start beside a recording shell ----------------------------------------------------

class VideoInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LayVideoIn(m_unit);
        m_unit.Lay("OzMain");
        m_unit.StartDirect("OzMain");
        ASSERT_TRUE(m_unit.WaitWindow(u"OzMain"));
        m_unit.Control().BoardInput(kBoardCamera, false);
        m_mark = m_unit.Control().LastLogSequence();
        // Not StartDirect: the program's first step waits on the unit's clock, which the wait
        // for its announcement moves.
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcess(u"\\NAND Flash\\OzVideoIn.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                    nullptr, nullptr, &process));
        ::CloseHandle(process.hThread);
        m_process = process.hProcess;
        ASSERT_TRUE(m_unit.WaitLogged("OzMain", "msg OZ:MSG:M_LOAD_COMPLETE 7 0", 0, 10));
        m_video = ::FindWindow(nullptr, u"OzVideoIn");
        ASSERT_NE(m_video, nullptr);
    }
    void TearDown() override
    {
        if (!m_process) return;
        ::TerminateProcess(m_process, 1);
        ::CloseHandle(m_process);
    }

    LRESULT Key(int key) { return ::SendMessage(m_video, ::RegisterWindowMessage(OZMSG_KEYDOWN), key, 0); }
    size_t Count(std::string_view what) { return m_unit.Count("OzMain", what); }
    void Advance(uint32_t ms)
    {
        m_unit.Control().ClockAdvance(ms);
        ASSERT_TRUE(m_unit.Control().Idle());
    }
    void Tap(int x, int y)
    {
        m_unit.Control().Tap(x, y);
        ASSERT_TRUE(m_unit.Control().Idle());
    }
    bool ExitButtonShown() { return ::FindWindow(nullptr, u"OzVideoInExit") != nullptr; }

    ShellUnit m_unit{oz::test::kNoPrograms};
    uint64_t m_mark = 0;
    HWND m_video = nullptr;
    HANDLE m_process = nullptr;
};

TEST_F(VideoInTest, StartsAnnouncedOnTheAvInputAndTheRearViewSwitchesTheDriverBackAndForth)
{
    EXPECT_EQ(Count("msg OZ:MSG:APP_EXECUTE 7 1"), 1u);
    EXPECT_EQ(m_unit.Control().GetNumber(u"OZVIDEOIN", u"PIPMODE"), 1u);
    EXPECT_EQ(VipModes(m_unit, m_mark), std::vector<uint32_t>{1});
    EXPECT_EQ(m_unit.Control().BoardValue("video source"), 0u);

    // 135 without a 133 only gives the sound back.
    EXPECT_EQ(Key(OZKEY_BACKVIEW_OFF), 1);
    EXPECT_EQ(VipModes(m_unit, m_mark), std::vector<uint32_t>{1});
    EXPECT_EQ(Key(OZKEY_BACKVIEW_ON), 0);
    EXPECT_EQ(Key(OZKEY_BACKVIEW_ON), 1) << "the second 133 is ignored";
    EXPECT_EQ(m_unit.Control().BoardValue("i2s mode"), 1u);
    const size_t announced = Count("msg OZ:MSG:ACTIVE 7 1");
    EXPECT_EQ(Key(OZKEY_BACKVIEW_OFF), 0);
    EXPECT_EQ(VipModes(m_unit, m_mark), (std::vector<uint32_t>{1, 4, 1}));
    EXPECT_EQ(m_unit.Control().BoardValue("i2s mode"), 0u);
    EXPECT_EQ(m_unit.Control().BoardValue("codec reg 5"), 7680u);
    EXPECT_EQ(Count("msg OZ:MSG:ACTIVE 7 1"), announced + 1);

    // M_CHANGEMODE changes nothing.
    EXPECT_EQ(::SendMessage(m_video, ::RegisterWindowMessage(OZMSG_M_CHANGEMODE), 2, 0), 0);

    // The back key closes with lParam 1, and the source is switched back.
    ::PostMessage(m_video, ::RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_BACK, 0);
    ASSERT_TRUE(m_unit.WaitWindow(u"OzVideoIn", true, 100));
    EXPECT_EQ(Count("msg OZ:MSG:M_CLOSE_START 7 0"), 1u);
    EXPECT_EQ(Count("msg OZ:MSG:APP_EXIT 7 1"), 1u);
    EXPECT_EQ(Count("msg OZ:MSG:M_CLOSE_COMPLETE 7 0"), 1u);
    EXPECT_EQ(m_unit.Control().BoardValue("video source"), 1u);
}

TEST_F(VideoInTest, AMiddleTapShowsTheExitButtonForThreeSecondsAndItsReleaseCloses)
{
    Advance(1000);
    Tap(400, 240);
    ASSERT_TRUE(ExitButtonShown());
    EXPECT_TRUE(oz::test::ScreenMatches(m_unit.Control(), OZ_VIDEOIN_TEST_DIR, "videoin_exit_button",
                                        {.area = RECT{700, 400, 800, 480}}));
    const auto windows = m_unit.Control().Windows();
    const auto* button = FindSummary(windows, "OzVideoInExit");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(std::make_pair(button->x, button->y), std::make_pair(700, 400));
    Advance(2999);
    EXPECT_TRUE(ExitButtonShown());
    Advance(1);
    EXPECT_FALSE(ExitButtonShown());

    // A second tap within 400 ms does nothing at all: the button goes 3 s after the first.
    Advance(1000);
    Tap(400, 240);
    Advance(399);
    Tap(400, 240);
    Advance(2601);
    EXPECT_FALSE(ExitButtonShown());

    // In the rear view the middle shows no button.
    Advance(1000);
    Key(OZKEY_BACKVIEW_ON);
    Tap(400, 240);
    EXPECT_FALSE(ExitButtonShown());
    Key(OZKEY_BACKVIEW_OFF);

    // Any release on the button closes, as the back key does; the close waits on the clock.
    Advance(1000);
    Tap(400, 240);
    ASSERT_TRUE(ExitButtonShown());
    m_unit.Control().Tap(730, 430);
    ASSERT_TRUE(m_unit.WaitWindow(u"OzVideoIn", true, 100));
    EXPECT_EQ(Count("msg OZ:MSG:APP_EXIT 7 1"), 1u);
}

TEST_F(VideoInTest, WithoutASignalTheAnimationRunsItsThreeFramesAndASignalHidesIt)
{
    // The lit dot of frame N (1..3) sits at x = 376 + 24 (N - 1), y 292 on the screen.
    const auto litFrame = [&] {
        const auto screen = m_unit.Control().Screenshot();
        int lit = 0;
        for (int n = 1; n <= 3; ++n) {
            const uint16_t pixel = screen.At(376 + 24 * (n - 1), 292);
            const int red = pixel >> 11, blue = pixel & 0x1F;
            if (red > 24 && blue < 12) lit = lit == 0 ? n : -1;
        }
        return lit;
    };
    // The start moved the clock while it waited for the program, so the phase is unknown: each
    // 400 ms the next frame, 01 -> 02 -> 03 -> 01.
    Advance(0);
    int frame = litFrame();
    ASSERT_GE(frame, 1);
    // The whole screen at the first frame: the black picture without a signal under the animation.
    for (int i = 0; i < 3 && frame != 1; ++i) {
        Advance(400);
        frame = litFrame();
    }
    EXPECT_TRUE(oz::test::ScreenMatches(m_unit.Control(), OZ_VIDEOIN_TEST_DIR, "videoin_no_signal"));
    for (int i = 0; i < 4; ++i) {
        Advance(400);
        const int next = litFrame();
        EXPECT_EQ(next, frame % 3 + 1) << "after " << frame;
        frame = next;
    }
    m_unit.Control().BoardInput(kBoardCamera, true);
    Advance(400);
    EXPECT_EQ(litFrame(), 0);
}

}  // namespace
}  // namespace ozvideoin::test
