// OzVideo with the real shell on a headless unit: reverse gear while a file plays hands the
// screen to the camera and its end resumes the file at its last second; a file that a peer asks
// the shell to open plays; the launcher bar pauses the video while it shows; a card pulled while
// playing leaves the notice for 12 s and no file in the caption, and its return resumes the file
// where it stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <thread>

#include "AppVocabulary.h"
#include "OpenFileRequest.h"
#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "shell_unit.h"
#include "video_processes.h"

namespace ozvideo::shelltest {
namespace {

namespace fs = std::filesystem;
using oz::test::ShellUnit;
using oz::unit::board::kBoardCamera;
using oz::unit::board::kBoardGear;
using oz::unit::board::kBoardSdCard;

constexpr char16_t kDemo[] = u"\\SDMMC Card\\VIDEO\\도로 주행.avi";
constexpr uint32_t kGearDebounceMs = 1500;
constexpr uint32_t kMenuKey = 0x2000;

struct Area {
    int x, y, cx, cy;
};
// The controller's caption and its play button (the skin's places).
constexpr Area kCaption{88, 3, 540, 36};
constexpr Area kPlayButton{102, 428, 86, 50};
// The picture's band in normal mode, and its part below the launcher bar.
constexpr Area kBand{0, 45, 800, 344};
constexpr Area kLowerBand{0, 200, 800, 180};

class OzVideoWithShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_unit.LayAt("\\NAND Flash\\OzVideo.exe", OZ_VIDEO_PROGRAM);
        m_unit.LayAt("\\NAND Flash\\OzVideoWnd.exe", OZ_VIDEOWND_PROGRAM);
        m_unit.LayAt("\\NAND Flash\\OzVideoIn.exe", OZ_VIDEOIN_PROGRAM);
        m_unit.LayAt("\\NAND Flash\\OzRun.exe", OZ_RUN_PROGRAM);
    }

    // The demo clip (a minute of a moving ball) in the card's VIDEO folder.
    void LayDemo()
    {
        const fs::path folder = m_unit.Root() / "SDMMC Card" / "VIDEO";
        fs::create_directories(folder);
        for (const char* name : {"도로 주행.avi", "도로 주행.smi"})
            fs::copy_file(fs::path(OZ_TEST_MEDIA_DIR) / "VIDEO" / name, folder / name);
    }

    // As in a car, the camera's signal comes and goes with the gear.
    void Gear(bool on)
    {
        m_unit.Control().BoardInput(kBoardCamera, on);
        m_unit.Control().BoardInput(kBoardGear, on);
    }

    // As the file manager asks: the open-file block to the shell.
    void OpenFile(std::u16string_view path)
    {
        std::vector<std::byte> block = EncodeOpenFileRequest(path, APP_VIDEO);
        COPYDATASTRUCT data{0, static_cast<DWORD>(block.size()), block.data()};
        ::SendMessage(m_unit.Shell(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }

    std::optional<std::u16string> PlayedFile() { return m_unit.Control().GetString(u"OzVideo", u"PLAYED FILE"); }
    std::optional<uint32_t> PlayedTime() { return m_unit.Control().GetNumber(u"OzVideo", u"PLAYED TIME"); }

    // The argument of the running OzVideoWnd ("path;mode;start;fourcc"), empty when none runs.
    std::string VideoWindowArgument() const
    {
        const auto arguments = ozvideo::test::VideoWindowArguments(m_unit.Root());
        return arguments.empty() ? std::string() : arguments.front();
    }
    // The start second in that argument, -1 without one.
    int VideoWindowStart() const
    {
        const std::string argument = VideoWindowArgument();
        const size_t fourcc = argument.rfind(';');
        if (fourcc == std::string::npos || fourcc == 0) return -1;
        const size_t start = argument.rfind(';', fourcc - 1);
        if (start == std::string::npos) return -1;
        return std::atoi(argument.substr(start + 1, fourcc - start - 1).c_str());
    }

    const oz::unit::WindowSummary* Summary(const std::vector<oz::unit::WindowSummary>& windows, std::string_view title)
    {
        const auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.title == title; });
        return it == windows.end() ? nullptr : &*it;
    }
    std::string Dump()
    {
        std::string text;
        for (const auto& w : m_unit.Control().Windows())
            text += w.title + " v" + std::to_string(w.visible) + " t" + std::to_string(w.topmost) + " " +
                    std::to_string(w.y) + "\n";
        text += "mode " + std::to_string(m_unit.Control().BoardValue("video input mode")) + " camera " +
                std::to_string(m_unit.Control().BoardValue("camera")) + " state " + oz::ToUtf8(m_unit.AppState());
        return text;
    }
    bool PlaysInTheBand()
    {
        const auto windows = m_unit.Control().Windows();
        const auto* vudaru = Summary(windows, "VUDARU");
        return vudaru && vudaru->visible && vudaru->y == kBand.y && vudaru->cy == kBand.cy;
    }
    std::vector<uint16_t> Pixels(const Area& area)
    {
        const auto screen = m_unit.Control().Screenshot();
        std::vector<uint16_t> pixels;
        for (int y = area.y; y < area.y + area.cy; ++y)
            for (int x = area.x; x < area.x + area.cx; ++x) pixels.push_back(screen.At(x, y));
        return pixels;
    }

    // The ball of the demo clip moves (10 pictures a second) or rests: two pictures of the lower
    // band, taken 300 ms apart, differ or are the same; a paused picture may still be settling.
    // The window's short pauses are on the unit's clock, which moves a little between tries.
    bool PictureMoves()
    {
        return m_unit.WaitUntil(
            [&] {
                const auto before = Pixels(kLowerBand);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return Pixels(kLowerBand) != before;
            },
            10);
    }
    bool PictureRests()
    {
        return m_unit.WaitUntil(
            [&] {
                const auto before = Pixels(kLowerBand);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return Pixels(kLowerBand) == before;
            },
            10);
    }

    ShellUnit m_unit{oz::test::kNoPrograms};
};

// Twice: at once after a resumed start (before the window's first tick) and after a tick.
TEST_F(OzVideoWithShell, ReverseGearWhilePlayingShowsTheCameraAndItsEndResumesAtTheLastSecond)
{
    LayDemo();
    m_unit.StartShell();
    ASSERT_TRUE(m_unit.Control().SetString(u"OzVideo", u"PLAYED FILE", kDemo));
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OzVideo", u"PLAYED TIME", 30));
    m_unit.StartDirect("OzVideo");
    ASSERT_TRUE(m_unit.WaitUntil([&] { return VideoWindowStart() == 30; }, 10));
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "after a tick" : "before the first tick");
        auto since = std::chrono::steady_clock::now();
        if (ticked) {
            // The first tick of the resumed file reports its start second, which the controller
            // stores.
            ASSERT_TRUE(m_unit.Control().SetNumber(u"OzVideo", u"PLAYED TIME", 1));
            ASSERT_TRUE(m_unit.WaitUntil([&] { return PlayedTime() == 30u; }, 100));
            since = std::chrono::steady_clock::now();
        }
        ASSERT_TRUE(m_unit.WaitUntil([&] { return PlaysInTheBand(); }));
        EXPECT_EQ(m_unit.AppState(), u"0;4;");

        Gear(true);
        ASSERT_TRUE(m_unit.WaitUntil(
            [&] {
                const auto windows = m_unit.Control().Windows();
                const auto* camera = Summary(windows, "OzVideoIn");
                return camera && camera->visible && camera->topmost && !Summary(windows, "VUDARU") &&
                       m_unit.Control().BoardValue("video input mode") == 4;
            },
            10))
            << Dump();
        // The seconds that may have been played since the resumed start.
        const auto played = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
        EXPECT_EQ(m_unit.AppState(), u"0;4;") << "the camera is no program of the stack";
        // Kept for a unit switched off while reversing.
        EXPECT_GE(PlayedTime().value_or(0), 30u);
        EXPECT_EQ(PlayedFile(), std::u16string(kDemo));

        m_unit.Control().ClockAdvance(kGearDebounceMs);
        // The camera's close waits on the unit's clock: moved on, not awaited idle.
        Gear(false);
        ASSERT_TRUE(m_unit.WaitWindow(u"OzVideoIn", true, 100));
        ASSERT_TRUE(m_unit.WaitUntil([&] { return PlaysInTheBand() && VideoWindowStart() >= 0; }, 10));
        const int resumedAt = VideoWindowStart();
        EXPECT_GE(resumedAt, 30) << VideoWindowArgument();
        EXPECT_LE(resumedAt, ticked ? 30 + static_cast<int>(std::ceil(played)) : 30);
        EXPECT_EQ(PlayedFile(), std::u16string(kDemo));
        EXPECT_EQ(m_unit.AppState(), u"0;4;");
        // The gear's debounce ends before the next round.
        m_unit.Control().ClockAdvance(kGearDebounceMs);
    }
}

// The file manager's request, sent by a peer: the shell starts the controller with the file.
TEST_F(OzVideoWithShell, AFileThatAPeerAsksTheShellToOpenPlays)
{
    LayDemo();
    m_unit.StartShell();
    OpenFile(kDemo);
    EXPECT_TRUE(m_unit.WaitUntil(
        [&] {
            return PlaysInTheBand() && VideoWindowArgument() == oz::ToUtf8(kDemo) + ";0;0;DIVX" &&
                   PlayedFile() == kDemo;
        },
        10));
    EXPECT_EQ(m_unit.AppState(), u"0;4;");
}

// The mode key shows the launcher bar over the playing video, which pauses; the bar hides itself
// 4 s later and the video plays on.
TEST_F(OzVideoWithShell, TheLauncherBarPausesTheVideoWhileItShows)
{
    LayDemo();
    m_unit.StartShell();
    ASSERT_TRUE(m_unit.WaitWindow(u"OzRun"));
    OpenFile(kDemo);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return PlaysInTheBand(); }, 10));
    ASSERT_TRUE(PictureMoves());
    const auto pauseLook = Pixels(kPlayButton);

    m_unit.Control().Event(kMenuKey, 0);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Visible(u"OzRun") && Pixels(kPlayButton) != pauseLook; }));
    EXPECT_TRUE(PictureRests());

    // The bar's own time runs out on the unit's clock.
    m_unit.Control().ClockAdvance(4000);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return !m_unit.Visible(u"OzRun") && Pixels(kPlayButton) == pauseLook; }));
    EXPECT_TRUE(PictureMoves());
    EXPECT_EQ(m_unit.AppState(), u"0;4;");
}

// The card goes while its file plays: the notice shows without a button and goes 12 s later on
// the unit's clock, and the caption says that no file is chosen, as after a start without files.
// The point the file stopped at stays stored: the card back resumes there. The hardware keys
// reach the player again once the notice is gone.
TEST_F(OzVideoWithShell, ACardPulledWhilePlayingShowsTheNoticeTwelveSecondsAndNoFile)
{
    m_unit.StartShell();
    m_unit.StartDirect("OzVideo");
    // The skin replaces the start picture: the buttons are drawn.
    ASSERT_TRUE(m_unit.WaitUntil(
        [&] {
            const auto button = Pixels(kPlayButton);
            return std::set<uint16_t>(button.begin(), button.end()).size() > 4 && m_unit.Control().Idle(200);
        },
        10));
    const auto noFile = Pixels(kCaption);
    ::PostMessage(::FindWindow(nullptr, u"OzVideo"), ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), OZKEY_BACK, 0);
    ASSERT_TRUE(m_unit.WaitWindow(u"OzVideo", true, 100));
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.AppState() == u"0;"; }, 100));

    m_unit.Control().BoardInput(kBoardSdCard, true);
    LayDemo();
    ASSERT_TRUE(m_unit.Control().SetString(u"OzVideo", u"PLAYED FILE", kDemo));
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OzVideo", u"PLAYED TIME", 30));
    m_unit.StartDirect("OzVideo");
    ASSERT_TRUE(m_unit.WaitUntil([&] { return PlaysInTheBand() && VideoWindowStart() == 30; }, 10));
    // A tick has come: the file plays from its second.
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OzVideo", u"PLAYED TIME", 1));
    ASSERT_TRUE(m_unit.WaitUntil([&] { return PlayedTime() == 30u; }, 100));
    ASSERT_NE(Pixels(kCaption), noFile);

    // The notice's time starts after the pull and no later than its showing.
    const uint64_t pulled = m_unit.Control().ClockAdvance(0);
    m_unit.Control().BoardInput(kBoardSdCard, false);
    // The notice's window may outlive its showing: what counts is what the screen shows.
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Visible(u"OzMessage"); }, 10));
    const uint64_t shown = m_unit.Control().ClockAdvance(0);
    EXPECT_TRUE(m_unit.WaitWindow(u"VUDARU", true, 10));
    EXPECT_GE(PlayedTime().value_or(0), 30u);
    EXPECT_EQ(PlayedFile(), std::u16string(kDemo));
    m_unit.Control().ClockAdvance(static_cast<uint32_t>(pulled + 11980 - m_unit.Control().ClockAdvance(0)));
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
    EXPECT_TRUE(m_unit.Visible(u"OzMessage"));
    ASSERT_TRUE(m_unit.WaitUntil([&] { return !m_unit.Visible(u"OzMessage"); }, 10));
    EXPECT_LE(m_unit.Control().ClockAdvance(0) - shown, 12020u);
    EXPECT_EQ(Pixels(kCaption), noFile);
    EXPECT_TRUE(m_unit.Visible(u"OzVideo"));

    m_unit.Control().BoardInput(kBoardSdCard, true);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return PlaysInTheBand() && VideoWindowStart() >= 30; }, 100));
    ASSERT_TRUE(PictureMoves());
    const auto playing = Pixels(kPlayButton);
    m_unit.Control().Key(VK_F15);
    EXPECT_TRUE(m_unit.WaitUntil([&] { return Pixels(kPlayButton) != playing; })) << "OK pauses";
    m_unit.Control().Key(VK_UP);
    m_unit.Control().Key(VK_F17);
    EXPECT_TRUE(m_unit.WaitWindow(u"OzVideo", true, 100)) << "back closes the player";
}

// The settings program's option updates change how the paused picture fills the band: fitted
// (its 4:3 shape, dark at the band's sides) or stretched over the whole band.
TEST_F(OzVideoWithShell, OptionUpdatesFitOrStretchThePicture)
{
    const fs::path folder = m_unit.Root() / "SDMMC Card" / "VIDEO";
    fs::create_directories(folder);
    fs::copy_file(fs::path(OZ_TEST_MEDIA_DIR) / "bars.avi", folder / "bars.avi");
    m_unit.StartShell();
    // The bars reach the band's left edge only when stretched.
    const auto lit = [&](int x) {
        const uint16_t pixel = m_unit.Control().Screenshot().At(x, 200);
        return pixel != 0 && pixel != 0xF81F;
    };
    OpenFile(u"\\SDMMC Card\\VIDEO\\bars.avi");
    // Paused once its picture shows.
    ASSERT_TRUE(m_unit.WaitUntil([&] { return PlaysInTheBand() && lit(300); }, 10));
    ::PostMessage(::FindWindow(nullptr, u"OzVideo"), ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), 129, 0);
    const struct {
        LPARAM option;
        bool stretched;
    } rows[] = {{1, true}, {0, false}, {1, true}};
    const HWND window = ::FindWindow(nullptr, u"VUDARU");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        ::PostMessage(window, ::RegisterWindowMessage(u"OZ:MSG:OPTIONUPDATE"), 0, row.option);
        EXPECT_TRUE(m_unit.WaitUntil([&] { return lit(20) == row.stretched; }, 10));
    }
}

}  // namespace
}  // namespace ozvideo::shelltest
