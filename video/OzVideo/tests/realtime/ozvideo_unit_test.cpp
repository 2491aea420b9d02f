// OzVideo and OzVideoWnd on a headless unit beside a recording "OzMain" stand-in: a file given at
// the start plays in "VUDARU" and its subtitle reaches the overlay buffer; pause and seek keep the
// window; closing stores the resume point and a start without a file resumes there; a file that
// is no video gets the codec question and a broken subtitle file changes nothing but the text; a
// window's question holds the controller's transport, and a window replaced while it asks ends
// with its process; the task bar follows the settings' audio updates.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include "AppVocabulary.h"
#include "RegisteredMessages.h"
#include "common.h"
#include "oz/base/codepage.h"
#include "oz/base/utf.h"
#include "oz/display/pixel_format.h"
#include "oz/display/png.h"
#include "oz/unit/board_protocol.h"
#include "reference_screen.h"
#include "shell_unit.h"
#include "standin_unit.h"
#include "video_processes.h"

namespace ozvideo::test {
namespace {

namespace fs = std::filesystem;
using oz::test::ShellUnit;

constexpr char16_t kFolder[] = u"\\SDMMC Card\\VIDEO\\";
constexpr char16_t kSubtitled[] = u"\\SDMMC Card\\VIDEO\\b.avi";
// Long enough for any test, at a rate that leaves the screen at rest between pictures.
constexpr char16_t kDemo[] = u"\\SDMMC Card\\DEMO\\도로 주행.avi";
constexpr int kLayerBytes = 720 * 150 * 2;
constexpr int kLayerLeft = 40;

class OzVideoUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_unit.LayAt("\\NAND Flash\\OzVideo.exe", OZ_VIDEO_PROGRAM);
        m_unit.LayAt("\\NAND Flash\\OzVideoWnd.exe", OZ_VIDEOWND_PROGRAM);
        m_unit.Lay("OzMain");
        const fs::path folder = m_unit.Root() / "SDMMC Card" / "VIDEO";
        fs::create_directories(folder);
        const fs::path bars = fs::path(OZ_TEST_MEDIA_DIR) / "bars.avi";
        fs::copy_file(bars, folder / "a.avi");
        fs::copy_file(bars, folder / "b.avi");
        // Code page 949: "안녕" and "하세요" on two lines from the start.
        std::ofstream(folder / "b.smi", std::ios::binary)
            << "<SAMI><BODY><SYNC Start=0><P Class=KRCC>\xBE\xC8\xB3\xE7<br>\xC7\xCF\xBC\xBC\xBF\xE4\r\n"
               "<SYNC Start=2500><P Class=KRCC>&nbsp;\r\n</BODY></SAMI>";
        const fs::path demo = m_unit.Root() / "SDMMC Card" / "DEMO";
        fs::create_directories(demo);
        for (const char* name : {"도로 주행.avi", "도로 주행.smi"})
            fs::copy_file(fs::path(OZ_TEST_MEDIA_DIR) / "VIDEO" / name, demo / name);
        m_unit.StartDirect("OzMain");
        ASSERT_TRUE(m_unit.WaitWindow(u"OzMain"));
        // The shell places the overlay buffer at its start.
        ASSERT_TRUE(CCommon::SetLayerWindow(0, 330, 720, 480, 1));
    }

    // Starts the controller, lets its start-up timers run and returns once "VUDARU" plays (or,
    // with `expectWindow` false, once the controller is up).
    void StartVideo(const std::u16string& argument, bool expectWindow = true)
    {
        m_unit.StartDirect("OzVideo", argument);
        if (!expectWindow) return;
        ASSERT_TRUE(m_unit.WaitWindow(u"VUDARU", false, 20));
    }
    std::optional<std::u16string> PlayedFile() { return m_unit.Control().GetString(u"OzVideo", u"PLAYED FILE"); }
    std::optional<uint32_t> PlayedTime() { return m_unit.Control().GetNumber(u"OzVideo", u"PLAYED TIME"); }
    void Key(WPARAM key, LPARAM lParam = 0)
    {
        ::PostMessage(::FindWindow(nullptr, u"OzVideo"), ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), key, lParam);
    }
    // The controller, still there, closes with its window.
    void CloseVideo()
    {
        EXPECT_NE(::FindWindow(nullptr, u"OzVideo"), nullptr);
        Key(OZKEY_BACK);
        ASSERT_TRUE(m_unit.WaitWindow(u"OzVideo", true, 100));
        ASSERT_TRUE(m_unit.WaitWindow(u"VUDARU", true, 100));
    }
    // The overlay buffer against a reference picture of its words (OZ_UPDATE_GOLDEN=1 records it);
    // a difference leaves the actual picture beside the build's test output.
    ::testing::AssertionResult LayerMatches(const std::string& name)
    {
        void* layer = nullptr;
        CCommon::GetLayerBuffer(&layer);
        if (!layer) return ::testing::AssertionFailure() << "no overlay buffer";
        const auto* words = static_cast<const uint16_t*>(layer);
        const oz::display::Image565 shown{words, 720, 150, 720};
        return oz::test::MatchesReference(shown, fs::path(OZ_VIDEO_TEST_DIR) / (name + ".png"),
                                          OZ_VIDEO_TEST_OUTPUT_DIR);
    }
    // White text pixels in the overlay buffer.
    int LayerTextPixels()
    {
        void* layer = nullptr;
        CCommon::GetLayerBuffer(&layer);
        if (!layer) return -1;
        const auto* pixels = static_cast<const uint16_t*>(layer);
        int count = 0;
        for (int i = 0; i < kLayerBytes / 2; ++i) count += pixels[i] == 0xFFFF ? 1 : 0;
        return count;
    }

    const oz::unit::WindowSummary* Summary(const std::vector<oz::unit::WindowSummary>& windows, std::string_view title)
    {
        const auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.title == title; });
        return it == windows.end() ? nullptr : &*it;
    }
    // The black cover the video window puts over the controller's picture band while its file
    // loads, until the picture has started.
    bool LoadCoverShown()
    {
        const auto windows = m_unit.Control().Windows();
        return std::any_of(windows.begin(), windows.end(), [](const auto& w) {
            return w.visible && w.depth == 0 && w.className == "STATIC" && w.x == 0 && w.y == 42 && w.cx == 800 &&
                   w.cy == 350;
        });
    }
    bool VideoWindowAt(int y, int height)
    {
        const auto windows = m_unit.Control().Windows();
        const auto* vudaru = Summary(windows, "VUDARU");
        return vudaru && vudaru->visible && vudaru->x == 0 && vudaru->y == y && vudaru->cx == 800 &&
               vudaru->cy == height;
    }
    // The layer's text pixels that the screen shows white at their place on it, and all of them.
    // The 720-pixel layer lies in the middle of the 800-pixel screen, from row 330 down.
    std::pair<int, int> SubtitleShown()
    {
        void* layer = nullptr;
        CCommon::GetLayerBuffer(&layer);
        const auto* pixels = static_cast<const uint16_t*>(layer);
        const oz::unitctl::ScreenPixels screen = m_unit.Control().Screenshot();
        int shown = 0, text = 0;
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 720; ++x) {
                if (pixels[y * 720 + x] != 0xFFFF) continue;
                ++text;
                shown += screen.At(kLayerLeft + x, 330 + y) == 0xFFFF ? 1 : 0;
            }
        }
        return {shown, text};
    }

    // Plays the demo clip, long enough for a test, until its first picture has placed the window
    // and the renderer's start-up calls are done.
    void StartPlayingDemo()
    {
        StartVideo(kDemo);
        ASSERT_TRUE(m_unit.WaitLogged("OzMain", "msg OZ:MSG:ACTIVE 4 0", 0, 10));
        ASSERT_TRUE(m_unit.WaitUntil([&] { return VideoWindowAt(45, 344) && m_unit.Control().Idle(200); }, 10));
    }
    // What the programs asked of the board's video renderer after log sequence `after`: the code
    // and the arguments of each call.
    using RendererCall = std::pair<uint32_t, std::vector<int32_t>>;
    std::vector<RendererCall> RendererCalls(uint64_t after)
    {
        std::vector<RendererCall> calls;
        for (const auto& entry : m_unit.Control().Log(oz::unit::board::kRendererDevice, after)) {
            std::vector<int32_t> args(entry.input.size() / 4);
            std::memcpy(args.data(), entry.input.data(), args.size() * 4);
            calls.emplace_back(entry.code, std::move(args));
        }
        return calls;
    }
    // Posts a message to "VUDARU" and returns the renderer calls it made, once as many as
    // expected came and the unit is idle.
    std::vector<RendererCall> RendererCallsOf(UINT message, WPARAM wParam, LPARAM lParam, size_t expected)
    {
        const uint64_t after = m_unit.Control().LastLogSequence();
        ::PostMessage(::FindWindow(nullptr, u"VUDARU"), message, wParam, lParam);
        std::vector<RendererCall> calls;
        EXPECT_TRUE(m_unit.WaitUntil(
            [&] {
                calls = RendererCalls(after);
                return calls.size() >= expected && m_unit.Control().Idle(200);
            },
            10));
        return RendererCalls(after);
    }

    // The card's VIDEO folder gains a WMV above the size limit (c.wmv, its size question) and,
    // with `unrenderable`, an AVI that cannot be rendered (d.avi, the codec question).
    void LayQuestionFiles(bool unrenderable)
    {
        const fs::path folder = m_unit.Root() / "SDMMC Card" / "VIDEO";
        fs::copy_file(fs::path(OZ_TEST_MEDIA_DIR) / "cif.wmv", folder / "c.wmv");
        if (!unrenderable) return;
        std::string junk(400, 'x');
        std::memcpy(junk.data() + 112, "DIVX", 4);
        std::ofstream(folder / "d.avi", std::ios::binary) << junk;
    }
    std::vector<std::string> VideoWindows() { return VideoWindowArguments(m_unit.Root()); }

    ShellUnit m_unit{oz::test::kNoPrograms};
};

TEST_F(OzVideoUnit, AFileGivenAtTheStartPlaysWithItsSubtitleInTheOverlayBuffer)
{
    StartVideo(kSubtitled);
    // The band over the controller's dialog, between the task bar and the controls.
    EXPECT_TRUE(m_unit.WaitUntil(
        [&] {
            const auto windows = m_unit.Control().Windows();
            const auto vudaru =
                std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.title == "VUDARU"; });
            return vudaru != windows.end() && vudaru->visible && vudaru->y == 45 && vudaru->cy == 344 &&
                   vudaru->cx == 800;
        },
        10));
    EXPECT_TRUE(m_unit.WaitUntil([&] { return PlayedFile() == std::u16string(kSubtitled); }, 10));
    EXPECT_TRUE(m_unit.WaitLogged("OzMain", "msg OZ:MSG:APP_EXECUTE 4 0"));
    // The first entry is drawn once the block after creation has passed.
    EXPECT_TRUE(m_unit.WaitUntil([&] { return LayerTextPixels() > 100; }, 100));
    // Its two lines, byte for byte: the 16-bit words of the whole 720 x 150 buffer, once the
    // drawing has settled.
    EXPECT_TRUE(m_unit.WaitUntil([&] {
        const int before = LayerTextPixels();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return LayerTextPixels() == before;
    }));
    EXPECT_TRUE(LayerMatches("subtitle_layer"));

    // Pause and seek act on the window, which stays.
    Key(129, 0);
    ::PostMessage(::FindWindow(nullptr, u"VUDARU"), ::RegisterWindowMessage(u"OZ:MSG:M_VIDEO_OPER"), 5, 50);
    EXPECT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
    EXPECT_NE(::FindWindow(nullptr, u"VUDARU"), nullptr);

    // The end of the file: the next title (wrapping to the first) plays.
    Key(126);
    EXPECT_TRUE(m_unit.WaitUntil([&] { return PlayedFile() == std::u16string(kFolder) + u"a.avi"; }, 200));
}

TEST_F(OzVideoUnit, ClosingWhilePlayingStoresTheResumePointAndAStartWithoutAFileResumesThere)
{
    StartVideo(kSubtitled);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return PlayedFile() == std::u16string(kSubtitled); }, 10));
    Key(OZKEY_BACK);
    ASSERT_TRUE(m_unit.WaitWindow(u"OzVideo", true, 100));
    EXPECT_TRUE(m_unit.WaitWindow(u"VUDARU", true, 100));
    // -1, as the stand-in writes an LPARAM.
    EXPECT_TRUE(m_unit.WaitLogged("OzMain", "msg OZ:MSG:APP_EXIT 4 18446744073709551615"));
    EXPECT_EQ(PlayedFile(), std::u16string(kSubtitled));

    ASSERT_TRUE(m_unit.Control().SetNumber(u"OzVideo", u"PLAYED TIME", 1));
    StartVideo(u"");
    // The window starts the file at that second and keeps it as the point.
    EXPECT_EQ(VideoWindows(), std::vector<std::string>{oz::ToUtf8(kSubtitled) + ";0;1;DIVX"});
    EXPECT_TRUE(m_unit.WaitUntil([&] { return PlayedFile() == std::u16string(kSubtitled) && PlayedTime() == 1u; }, 10));
}

// Files that cannot be shown: one that is no video at all (rendering fails) and sound named as an
// MPEG file (it renders, but without a picture). OK plays the next title; Cancel stops the
// controller as for a declined large file, which stores the file with time 0.
TEST_F(OzVideoUnit, AFileThatCannotBeShownGetsTheCodecQuestion)
{
    const fs::path folder = m_unit.Root() / "SDMMC Card" / "VIDEO";
    std::string junk(400, 'x');
    std::memcpy(junk.data() + 112, "DIVX", 4);
    std::ofstream(folder / "c.avi", std::ios::binary) << junk;
    // A subtitle file of garbage beside it changes nothing.
    std::ofstream(folder / "c.smi", std::ios::binary) << "<SYNC<SYNC Start=\xFF\xFE<br";
    fs::copy_file(fs::path(OZ_TEST_MEDIA_DIR) / "tone.mp3", folder / "d.mpg");
    struct Case {
        const char16_t* file;
        WPARAM answer;
        const char16_t* storedAfter;
    };
    const Case cases[] = {
        {u"c.avi", IDCANCEL, u"c.avi"},
        {u"d.mpg", IDCANCEL, u"d.mpg"},
        {u"c.avi", IDOK, u"d.mpg"},
        {u"d.mpg", IDOK, u"a.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file, c.file + 5) + (c.answer == IDOK ? " OK" : " Cancel"));
        ASSERT_TRUE(m_unit.Control().SetString(u"OzVideo", u"PLAYED FILE", u""));
        StartVideo(std::u16string(kFolder) + c.file, false);
        ASSERT_TRUE(m_unit.WaitWindow(u"OzMessage", false, 20));
        // A person reads the question longer than the controller's button lock lasts.
        m_unit.Control().ClockAdvance(1000);
        ::PostMessage(::FindWindow(nullptr, u"OzMessage"), WM_COMMAND, c.answer, 0);
        // What plays next after OK has its own question when it cannot be shown either: declined.
        EXPECT_TRUE(m_unit.WaitUntil(
            [&] {
                if (const HWND box = ::FindWindow(nullptr, u"OzMessage")) ::PostMessage(box, WM_COMMAND, IDCANCEL, 0);
                return PlayedFile() == std::u16string(kFolder) + c.storedAfter;
            },
            20));
        ASSERT_NO_FATAL_FAILURE(CloseVideo());
    }
}

// A tap on the picture switches to full screen, where the subtitle shows over the picture, and
// back; the controller, the shell and the settings follow every switch. The file is paused on a
// subtitle first: playback keeps real time while the window's subtitle timer runs on the manual
// clock, and the demo's first subtitle ends at 5 s, which a busy machine could pass during the
// switch, leaving full screen in a gap with no clock moving to show the next one. Full screen
// keeps a paused file paused.
TEST_F(OzVideoUnit, ATapSwitchesToFullScreenWhereTheSubtitleShowsOverThePicture)
{
    const std::u16string demo = u"\\SDMMC Card\\DEMO\\도로 주행.avi";
    StartVideo(demo);
    // The first picture places the window for normal mode and tells the shell.
    ASSERT_TRUE(m_unit.WaitLogged("OzMain", "msg OZ:MSG:ACTIVE 4 0", 0, 10));
    ASSERT_TRUE(m_unit.WaitUntil([&] { return VideoWindowAt(45, 344) && LayerTextPixels() > 100; }, 100));
    Key(129, 0);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
    // The subtitle timer looks at the paused position, which is still inside the entry.
    m_unit.Control().ClockAdvance(300);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
    ASSERT_GT(LayerTextPixels(), 100) << "paused past the subtitle";
    const auto [shownNormal, text] = SubtitleShown();
    EXPECT_GT(text, 100);
    EXPECT_LT(shownNormal, text) << "the overlay is off on the main display in normal mode";

    m_unit.Control().Tap(400, 200);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return VideoWindowAt(0, 480); }, 10));
    EXPECT_TRUE(m_unit.WaitLogged("OzMain", "msg OZ:MSG:ACTIVE 4 1", 0, 10));
    EXPECT_FALSE(m_unit.Visible(u"OzVideo"));
    EXPECT_EQ(m_unit.Control().GetNumber(u"OZVIDEO", u"PIPMODE"), 1u);
    EXPECT_TRUE(m_unit.WaitUntil([&] {
        const auto [shown, all] = SubtitleShown();
        return all > 100 && shown == all;
    }));

    // The tap lock passes (its timer handled before the next tap, which input would overtake);
    // the next tap returns to the band.
    m_unit.Control().ClockAdvance(600);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
    m_unit.Control().Tap(400, 240);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return VideoWindowAt(45, 344); }, 10));
    EXPECT_TRUE(m_unit.Visible(u"OzVideo"));
    EXPECT_EQ(m_unit.Control().GetNumber(u"OZVIDEO", u"PIPMODE"), 0u);
}

// A video window that no longer answers (stopped here by a signal, as a window stuck in a file or a
// fault would be) does not outlive its controller: once the controller has closed, the window's
// process is ended within the controller's bound.
TEST_F(OzVideoUnit, AVideoWindowThatDoesNotAnswerTheCloseIsEnded)
{
    StartVideo(kDemo);
    const auto windows = m_unit.Control().Windows();
    const auto* vudaru = Summary(windows, "VUDARU");
    ASSERT_NE(vudaru, nullptr);
    const auto pid = static_cast<pid_t>(vudaru->pid);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    Key(OZKEY_BACK);
    const bool closed = m_unit.WaitWindow(u"OzVideo", true, 500);
    const bool ended = m_unit.WaitWindow(u"VUDARU", true, 500);
    if (!ended) ::kill(pid, SIGKILL);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(ended);
}

// Subtitle text as it was written: an "&" of its own and character references in code page 949,
// and a UTF-8 file with its byte-order mark; in full screen the layer's text sits in the middle of
// the screen (the moving picture masked).
TEST_F(OzVideoUnit, SubtitlesShowAsWrittenAndInTheMiddleOfTheFullScreen)
{
    const fs::path demo = m_unit.Root() / "SDMMC Card" / "DEMO";
    const struct {
        const char* name;
        std::string smi;
        bool fullScreen;
    } cases[] = {
        {"subtitle_references",
         oz::Utf16ToCp949(u"<SYNC Start=0><P Class=KRCC>R&B &amp; 소울 &lt;3&gt;<br>&quot;톰&quot;과 &#51228;&#xB9AC;"),
         false},
        {"subtitle_utf8", "\xEF\xBB\xBF" + oz::ToUtf8(u"<SYNC Start=0><P Class=KRCC>유니코드 자막<br>UTF-8로 쓴 줄"),
         false},
        {"subtitle_full_screen",
         oz::Utf16ToCp949(u"<SYNC Start=0><P Class=KRCC>가운데에 놓인 자막<br>A WIDE LINE OF TEXT REACHES BOTH BANDS"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file(demo / "도로 주행.avi", demo / (std::string(c.name) + ".avi"));
        std::ofstream(demo / (std::string(c.name) + ".smi"), std::ios::binary) << c.smi;
        StartVideo(u"\\SDMMC Card\\DEMO\\" + std::u16string(c.name, c.name + std::strlen(c.name)) + u".avi");
        ASSERT_TRUE(m_unit.WaitUntil([&] { return VideoWindowAt(45, 344) && LayerTextPixels() > 100; }, 100));
        ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
        if (!c.fullScreen) {
            EXPECT_TRUE(LayerMatches(c.name));
        } else {
            Key(129, 0);
            ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
            m_unit.Control().Tap(400, 200);
            ASSERT_TRUE(m_unit.WaitUntil([&] { return VideoWindowAt(0, 480); }, 10));
            EXPECT_TRUE(m_unit.WaitUntil([&] {
                const auto [shown, all] = SubtitleShown();
                return all > 100 && shown == all && m_unit.Control().Idle(200);
            }));
            const RECT picture{80, 0, 720, 480};
            EXPECT_TRUE(oz::test::ScreenMatches(m_unit.Control(), OZ_VIDEO_TEST_DIR, c.name, {.masked = {picture}}));
        }
        ASSERT_NO_FATAL_FAILURE(CloseVideo());
    }
}

// Started without a file, the controller resumes the stored file at the stored second: the first
// tick after its start reports that second, which the controller stores again.
TEST_F(OzVideoUnit, AStartWithoutAFileResumesTheStoredFileAtItsSecond)
{
    const std::u16string demo = u"\\SDMMC Card\\DEMO\\도로 주행.avi";
    ASSERT_TRUE(m_unit.Control().SetString(u"OzVideo", u"PLAYED FILE", demo));
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OzVideo", u"PLAYED TIME", 30));
    StartVideo(u"");
    EXPECT_TRUE(m_unit.WaitUntil([&] { return PlayedFile() == demo && PlayedTime() == 30u; }, 100));
    EXPECT_TRUE(m_unit.WaitLogged("OzMain", "msg OZ:MSG:M_LOAD_COMPLETE 4 0", 0, 10));
}

// Started without a file, the controller shows its start picture until its skin is read, then
// the skin with the first file of the folder and no time; both screens stay as their references.
TEST_F(OzVideoUnit, TheStartPictureGivesWayToTheSkinWithTheFirstFileAndNoTime)
{
    StartVideo(u"", false);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Visible(u"OzVideo"); }));
    ASSERT_TRUE(m_unit.Control().Idle());
    EXPECT_TRUE(oz::test::ScreenMatches(m_unit.Control(), OZ_VIDEO_TEST_DIR, "start_picture"));
    ASSERT_TRUE(m_unit.WaitLogged("OzMain", "msg OZ:MSG:M_LOAD_COMPLETE 4 0", 0, 1));
    ASSERT_TRUE(m_unit.Control().Idle());
    EXPECT_TRUE(oz::test::ScreenMatches(m_unit.Control(), OZ_VIDEO_TEST_DIR, "skin_without_time"));
}

// A second start with a file while one plays: the old controller and its window go, the new file
// plays, and one of each remains.
TEST_F(OzVideoUnit, ASecondStartWithAFileReplacesThePlayingController)
{
    StartVideo(kSubtitled);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return PlayedFile() == std::u16string(kSubtitled); }, 10));
    const std::u16string demo = u"\\SDMMC Card\\DEMO\\도로 주행.avi";
    m_unit.StartDirect("OzVideo", demo);
    EXPECT_TRUE(m_unit.WaitUntil(
        [&] {
            const auto windows = m_unit.Control().Windows();
            const auto count = [&](std::string_view title) {
                return std::count_if(windows.begin(), windows.end(), [&](const auto& w) { return w.title == title; });
            };
            return PlayedFile() == demo && count("OzVideo") == 1 && count("VUDARU") == 1 && VideoWindowAt(45, 344);
        },
        50));
}

// The caption opens the chooser on the play list's folder; the video pauses while it is open and
// plays on when it is cancelled.
TEST_F(OzVideoUnit, TheCaptionOpensTheChooser)
{
    // The demo clip runs long enough, at a rate that leaves the screen at rest between pictures.
    const std::u16string demo = u"\\SDMMC Card\\DEMO\\도로 주행.avi";
    StartVideo(demo);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return PlayedFile() == demo; }, 10));
    // The button lock of the start passes; a tap that the screen's pictures let overtake the
    // lock's timer is tried again.
    m_unit.Control().ClockAdvance(2100);
    ASSERT_TRUE(m_unit.WaitUntil(
        [&] {
            if (::FindWindow(nullptr, u"OzSelectDlg")) return true;
            m_unit.Control().Tap(300, 20);
            return false;
        },
        10));
    // The chooser is made before it is shown.
    EXPECT_TRUE(m_unit.WaitUntil([&] { return m_unit.Visible(u"OzSelectDlg"); }, 10));
    EXPECT_NE(::FindWindow(nullptr, u"VUDARU"), nullptr);
    // The load's cover goes after a pause on the unit clock once the picture has started: the
    // clock moves until it has, as a running unit's does.
    EXPECT_TRUE(m_unit.WaitUntil([&] { return !LoadCoverShown(); }, 10));
    // The picture's band is the video's own; the rest of the screen settles before it is compared.
    const RECT band{0, 45, 800, 389};
    const auto outsideBand = [&] {
        auto screen = m_unit.Control().Screenshot();
        std::fill(screen.pixels.begin() + band.top * screen.width, screen.pixels.begin() + band.bottom * screen.width,
                  0);
        return screen.pixels;
    };
    auto before = outsideBand();
    EXPECT_TRUE(m_unit.WaitUntil([&] {
        auto now = outsideBand();
        const bool settled = now == before;
        before = std::move(now);
        return settled;
    }));
    EXPECT_TRUE(oz::test::ScreenMatches(m_unit.Control(), OZ_VIDEO_TEST_DIR, "controller_chooser", {.masked = {band}}));
    m_unit.Control().ClockAdvance(2100);
    ::PostMessage(::FindWindow(nullptr, u"OzSelectDlg"), WM_COMMAND, 1027, 0);
    EXPECT_TRUE(m_unit.WaitWindow(u"OzSelectDlg", true, 10));
    EXPECT_NE(::FindWindow(nullptr, u"VUDARU"), nullptr);
}

// A WMV larger than 320 x 240 asks first: Cancel stops the controller on that file and the window
// goes; OK plays it in the band.
TEST_F(OzVideoUnit, ALargeWmvAsksBeforeItPlays)
{
    const fs::path folder = m_unit.Root() / "SDMMC Card" / "VIDEO";
    fs::copy_file(fs::path(OZ_TEST_MEDIA_DIR) / "cif.wmv", folder / "c.wmv");
    const std::u16string file = std::u16string(kFolder) + u"c.wmv";
    for (const WPARAM answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        ASSERT_TRUE(m_unit.Control().SetString(u"OzVideo", u"PLAYED FILE", u""));
        StartVideo(file, false);
        ASSERT_TRUE(m_unit.WaitWindow(u"OzMessage", false, 20));
        ::PostMessage(::FindWindow(nullptr, u"OzMessage"), WM_COMMAND, answer, 0);
        if (answer == IDOK) {
            EXPECT_TRUE(m_unit.WaitUntil([&] { return VideoWindowAt(45, 344) && PlayedFile() == file; }, 20));
        } else {
            EXPECT_TRUE(m_unit.WaitWindow(u"VUDARU", true, 20));
            EXPECT_EQ(PlayedFile(), file);
        }
        ASSERT_NO_FATAL_FAILURE(CloseVideo());
    }
}

// The navigation program's voice: the video's sound goes down to -60 dB while it speaks and back
// to -20 dB after, as the mixer's recording sink hears it.
TEST_F(OzVideoUnit, TheNavigationVoiceLowersTheVideosSound)
{
    const std::u16string demo = u"\\SDMMC Card\\DEMO\\도로 주행.avi";
    StartVideo(demo);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return PlayedFile() == demo; }, 10));
    const HWND window = ::FindWindow(nullptr, u"VUDARU");
    // The peak of half a second of the video's sound heard after the change, once the half second
    // that was already on its way has passed (the window's short pauses are on the unit's clock,
    // which moves a little meanwhile).
    const auto peakAfter = [&](WPARAM event) {
        ::PostMessage(window, NAVI_MESSAGE, event, 0);
        uint32_t peak = 0;
        for (int half = 0; half < 2; ++half) {
            m_unit.Control().SoundsHeard(true);
            EXPECT_TRUE(m_unit.WaitUntil(
                [&] {
                    uint32_t frames = 0;
                    peak = 0;
                    for (const auto& sound : m_unit.Control().SoundsHeard()) {
                        frames += sound.frames;
                        peak = std::max(peak, sound.peak);
                    }
                    return frames >= 11025;
                },
                10));
        }
        return peak;
    };
    const uint32_t loud = peakAfter(NAVI_SOUND_END);
    const uint32_t quiet = peakAfter(NAVI_SOUND_START);
    const uint32_t again = peakAfter(NAVI_SOUND_END);
    const auto decibels = [](uint32_t a, uint32_t b) {
        return 20 * std::log10(static_cast<double>(a) / std::max(b, 1u));
    };
    EXPECT_GT(loud, 100u);
    // 40 dB apart, within what a peak of a few steps can tell.
    EXPECT_NEAR(decibels(loud, quiet), 40, 5) << loud << " " << quiet;
    EXPECT_NEAR(decibels(again, quiet), 40, 5) << again << " " << quiet;
}

// The seek bar dragged to 69 % and held there across several of the window's ticks before the
// finger lets go: the video goes on from 69 % of its minute (41 s), not from where a tick had put
// the thumb. The second the controller stores at its close is the last tick's.
TEST_F(OzVideoUnit, TheSeekBarHeldAcrossTicksSeeksToWhereTheFingerLetGo)
{
    StartPlayingDemo();
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
    // The seek bar (1006): 570 x 34 at 10, 392.
    constexpr int kY = 392 + 17;
    const int at69 = 10 + 570 * 69 / 100 + 1;
    m_unit.Control().Press(10 + 12, kY);
    m_unit.Control().Move(at69, kY);
    for (int tick = 0; tick < 3; ++tick) {
        m_unit.Control().ClockAdvance(1000);
        ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
    }
    m_unit.Control().Release(at69, kY);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
    // A tick after the seek: its second is what the close stores.
    m_unit.Control().ClockAdvance(1000);
    ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
    ASSERT_NO_FATAL_FAILURE(CloseVideo());
    const auto time = PlayedTime();
    ASSERT_TRUE(time);
    EXPECT_GE(*time, 41u) << "the video went on from where a tick had put the thumb";
    EXPECT_LE(*time, 45u);
}

// The settings program's full-screen and dual-display updates reach the board's renderer as its
// own calls; the dual display is on by default, the picture fitted (aspect mode 1).
TEST_F(OzVideoUnit, OptionUpdatesMakeTheRenderersCalls)
{
    StartPlayingDemo();
    using namespace oz::unit::board;
    const struct {
        LPARAM option;
        std::vector<RendererCall> calls;
    } rows[] = {
        {2, {{kRendererDisplayOutput, {2, 0}}}},
        {1, {{kRendererAspectMode, {0}}}},
        {3, {{kRendererDisplayOutput, {2, 1}}, {kRendererOutputRect, {0, 0, 0, 0, 0, 1, 2}}}},
        {0, {{kRendererAspectMode, {1}}, {kRendererOutputRect, {0, 0, 0, 0, 1, 1, 2}}}},
        {1, {{kRendererAspectMode, {0}}, {kRendererOutputRect, {0, 0, 0, 0, 0, 1, 2}}}},
        {4, {}},
    };
    const UINT update = ::RegisterWindowMessage(u"OZ:MSG:OPTIONUPDATE");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        EXPECT_EQ(RendererCallsOf(update, 1, row.option, row.calls.size()), row.calls);
    }
}

// The navigation program's events: its voice lowers and restores the sound, its end puts a full
// screen picture back on the whole screen, its loading hides and pauses without the renderer.
TEST_F(OzVideoUnit, NavigationEventsMakeTheRenderersCalls)
{
    StartPlayingDemo();
    using namespace oz::unit::board;
    const struct {
        WPARAM event;
        bool fullScreen;
        std::vector<RendererCall> calls;
    } rows[] = {
        {NAVI_SOUND_START, false, {{kRendererVolume, {-6000}}}},
        {NAVI_SOUND_END, false, {{kRendererVolume, {-2000}}}},
        {NAVI_EXIT, false, {}},
        {NAVI_LOAD_START, false, {}},
        {NAVI_LOAD_END, false, {}},
        {MULTIMODE_MSG, false, {}},
        {NAVI_EXIT, true, {{kRendererWindowPosition, {0, 0, 800, 480}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.event);
        if (row.fullScreen && !VideoWindowAt(0, 480)) {
            m_unit.Control().ClockAdvance(600);
            m_unit.Control().Tap(400, 200);
            // The window moves before it places the picture: the switch's own renderer call
            // must be behind the log mark.
            ASSERT_TRUE(m_unit.WaitUntil([&] { return VideoWindowAt(0, 480) && m_unit.Control().Idle(200); }, 10));
        }
        EXPECT_EQ(RendererCallsOf(NAVI_MESSAGE, row.event, 0, row.calls.size()), row.calls);
    }
}

// The next file's window starts while the last one still asks its size or its codec question
// (as the controller's Play starts it after a Stop, a Next or a pick in the chooser): the asking
// window ends with its process, the question nobody answered moves the controller nowhere, and
// the next file plays.
TEST_F(OzVideoUnit, AWindowReplacedWhileItAsksEndsWithItsProcess)
{
    LayQuestionFiles(true);
    const std::string next = oz::ToUtf8(kDemo) + ";0;0;DIVX";
    for (const char16_t* asking : {u"c.wmv", u"d.avi"}) {
        SCOPED_TRACE(oz::ToUtf8(asking));
        ASSERT_TRUE(m_unit.Control().SetString(u"OzVideo", u"PLAYED FILE", u""));
        StartVideo(std::u16string(kFolder) + asking, false);
        ASSERT_TRUE(m_unit.WaitWindow(u"OzMessage", false, 20));
        ASSERT_EQ(VideoWindows().size(), 1u);
        std::u16string argument = oz::ToUtf16(next);
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcess(u"\\NAND Flash\\OzVideoWnd.exe", argument.data(), nullptr, nullptr, FALSE, 0,
                                    nullptr, nullptr, nullptr, &process));
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        EXPECT_TRUE(m_unit.WaitUntil(
            [&] {
                return VideoWindows() == std::vector<std::string>{next} && PlayedFile() == std::u16string(kDemo) &&
                       VideoWindowAt(45, 344) && m_unit.Control().Idle(200);
            },
            20))
            << VideoWindows().size() << " video windows";
        EXPECT_EQ(::FindWindow(nullptr, u"OzMessage"), nullptr);
        ASSERT_NO_FATAL_FAILURE(CloseVideo());
        EXPECT_TRUE(m_unit.WaitUntil([&] { return VideoWindows().empty(); }));
    }
}

// While the video window asks, the controller's transport waits for the answer as for one of its
// own boxes: Next, Stop and Play, and the chooser do nothing; then Cancel moves the controller on
// by one title (from c.wmv to a.avi), which Play starts.
TEST_F(OzVideoUnit, TheTransportWaitsForTheVideoWindowsQuestion)
{
    LayQuestionFiles(false);
    const std::u16string asking = std::u16string(kFolder) + u"c.wmv";
    const struct {
        const char* name;
        std::vector<UINT> buttons;
    } rows[] = {{"next", {1004}}, {"stop, play", {1003, 1000}}, {"chooser", {1005}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_unit.Control().SetString(u"OzVideo", u"PLAYED FILE", u""));
        StartVideo(asking, false);
        ASSERT_TRUE(m_unit.WaitWindow(u"OzMessage", false, 20));
        const HWND controller = ::FindWindow(nullptr, u"OzVideo");
        for (const UINT button : row.buttons) {
            // Past the button lock of the last action.
            m_unit.Control().ClockAdvance(2100);
            ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
            ::PostMessage(controller, WM_COMMAND, button, 0);
            ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
        }
        EXPECT_TRUE(m_unit.Visible(u"OzMessage"));
        EXPECT_EQ(::FindWindow(nullptr, u"OzSelectDlg"), nullptr);
        const auto windows = VideoWindows();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].rfind(oz::ToUtf8(asking) + ";", 0), 0u) << windows[0];

        ::PostMessage(::FindWindow(nullptr, u"OzMessage"), WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(m_unit.WaitWindow(u"VUDARU", true, 20));
        m_unit.Control().ClockAdvance(2100);
        ASSERT_TRUE(m_unit.WaitUntil([&] { return m_unit.Control().Idle(200); }));
        ::PostMessage(controller, WM_COMMAND, 1000, 0);
        EXPECT_TRUE(m_unit.WaitUntil([&] { return PlayedFile() == std::u16string(kFolder) + u"a.avi"; }, 20));
        ASSERT_NO_FATAL_FAILURE(CloseVideo());
    }
}

// The settings program's audio update reaches the controller's task bar, which shows the mute at
// once.
TEST_F(OzVideoUnit, TheTaskBarFollowsAnAudioUpdate)
{
    StartVideo(u"", false);
    ASSERT_TRUE(m_unit.WaitLogged("OzMain", "msg OZ:MSG:M_LOAD_COMPLETE 4 0", 0, 10));
    ASSERT_TRUE(m_unit.Control().Idle());
    const auto before = m_unit.Control().Screenshot().pixels;
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OZSETUP", u"Mute", 1));
    ::SendMessage(::FindWindow(nullptr, u"OzVideo"), ::RegisterWindowMessage(u"OZ:MSG:AUDIOUPDATE"), 0, 0);
    ASSERT_TRUE(m_unit.Control().Idle());
    EXPECT_NE(m_unit.Control().Screenshot().pixels, before);
}

}  // namespace
}  // namespace ozvideo::test
