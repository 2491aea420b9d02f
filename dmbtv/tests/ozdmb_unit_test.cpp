// OzDMB on a headless unit with the real shell (its "TPEGSHELL" tunes), the demo air and a
// manual clock: the start-up chain from the stored channel to the picture in the picture area.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Brodix.h"
#include "jpeg_files.h"
#include "oz/base/utf.h"
#include "oz/gdi/jpeg_decoder.h"
#include "oz/unit/board_protocol.h"
#include "shell_unit.h"
#include "standin_unit.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace ozdmb::test {
namespace {

using oz::test::kNoPrograms;
using oz::test::ShellUnit;

// The picture area of the skin (custom 1).
constexpr int kAreaLeft = 10, kAreaTop = 52, kAreaWidth = 460, kAreaHeight = 402;
const CRect kArea(kAreaLeft, kAreaTop, kAreaLeft + kAreaWidth, kAreaTop + kAreaHeight);

bool Near(uint16_t pixel, int r, int g, int b, int tolerance = 40)
{
    const int pr = ((pixel >> 11) & 0x1F) * 255 / 31, pg = ((pixel >> 5) & 0x3F) * 255 / 63,
              pb = (pixel & 0x1F) * 255 / 31;
    return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
}

class OzDmbStart : public ::testing::Test {
protected:
    OzDmbStart() : m_shell(kNoPrograms)
    {
        const auto loaded = m_shell.Unit().Unitctl({"air", "load", OZ_DEMO_AIR_DIR});
        EXPECT_EQ(loaded.status, 0) << loaded.err;
        std::ofstream(m_shell.Root() / "NAND Flash" / "dmb.chi", std::ios::binary) << std::string(65536, '\0');
        m_shell.LayAt("\\NAND Flash\\OzDMB.exe", OZ_DMB_PROGRAM);
    }
    ~OzDmbStart() override
    {
        if (HasFailure())
            for (const std::string& line : DebugLog()) std::cerr << "log: " << line.substr(0, 200) << "\n";
        for (HANDLE process : {m_dmb, m_rivor})
            if (process) {
                ::TerminateProcess(process, 1);
                ::CloseHandle(process);
            }
    }

    void StartNavigation()
    {
        m_shell.LayAt("\\NAND Flash\\Rivor.exe", OZ_RIVOR);
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcess(u"\\NAND Flash\\Rivor.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    nullptr, &process));
        ::CloseHandle(process.hThread);
        m_rivor = process.hProcess;
        ASSERT_TRUE(m_shell.WaitWindow(u"Rivor"));
    }
    // The navigation program reads its load time from the card, not from beside the program.
    void NavigationLoadEnd(std::string_view delay)
    {
        const fs::path folder = m_shell.Root() / "SDMMC Card" / "Rivor";
        fs::create_directories(folder);
        std::ofstream(folder / "Rivor.ini") << "[Rivor]\nLoadEndDelay=" << delay << "\n";
    }

    // A fresh flash without a channel file, the navigation program on the storage card where
    // the shell starts it from (its load ends at once), and the shell up.
    void StartFreshWithNavigationOnCard()
    {
        fs::remove(m_shell.Root() / "NAND Flash" / "dmb.chi");
        m_shell.Control().BoardInput(oz::unit::board::kBoardSdCard, true);
        fs::create_directories(m_shell.Root() / "SDMMC Card" / "Rivor");
        m_shell.LayAt("\\SDMMC Card\\Rivor\\Rivor.exe", OZ_RIVOR);
        NavigationLoadEnd("0");
        m_shell.StartShell();
    }
    // The navigation program started by the shell, as its menu does.
    void RunNavigation()
    {
        ASSERT_EQ(m_shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 1), 1);
        ASSERT_TRUE(m_shell.WaitWindow(u"Rivor", false, 10));
    }

    // Scans the air with a receiver of the test and saves the channel file, as a scan of OzDMB
    // leaves it.
    void ScanAndSave()
    {
        CBrodix scanner;
        scanner.InitTpegModule(nullptr, nullptr);
        scanner.ScanChannel(30);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return scanner.IsScanEnd() && scanner.GetScanIndex() >= 21; }, 50));
        ASSERT_EQ(scanner.ParseChannelInfo(), 1);
        ASSERT_EQ(scanner.SaveChannelList(), 1);
        for (int i = 0; i < scanner.GetCount(); ++i) m_labels.push_back(std::u16string(scanner.GetLabel(i)));
        scanner.UninitTpegModule();
    }
    void StartDmb(const std::u16string& argument = u"")
    {
        std::u16string command = argument;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcess(u"\\NAND Flash\\OzDMB.exe", argument.empty() ? nullptr : command.data(), nullptr,
                                    nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process));
        ::CloseHandle(process.hThread);
        m_dmb = process.hProcess;
    }
    std::vector<std::string> DebugLog() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_shell.Root() / ".board" / "debug.log");
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    // OzDMB's own lines, "[OZDMB] " removed.
    std::vector<std::string> DmbLines() const
    {
        static constexpr std::string_view kPrefix = "[OZDMB] ";
        std::vector<std::string> lines;
        for (const std::string& line : DebugLog())
            if (const size_t at = line.find(kPrefix); at != std::string::npos)
                lines.push_back(line.substr(at + kPrefix.size()));
        return lines;
    }
    bool Logged(std::string_view what) const
    {
        for (const std::string& line : DmbLines())
            if (line.rfind(what, 0) == 0) return true;
        return false;
    }
    bool WaitLogged(std::string_view what, uint32_t stepMs = 10)
    {
        return m_shell.WaitUntil([&] { return Logged(what); }, stepMs);
    }

    // The channels tuned so far, in order, with the shell's answer.
    std::vector<std::string> Tunes() const
    {
        std::vector<std::string> tunes;
        for (const std::string& line : DmbLines())
            if (line.rfind("tune ", 0) == 0) tunes.push_back(line.substr(5));
        return tunes;
    }
    // Starts OzDMB on the scanned channel file and waits until channel 0 is tuned and the
    // buttons are unlocked.
    void StartOnChannelFile()
    {
        ScanAndSave();
        m_shell.StartShell();
        StartDmb();
        ASSERT_TRUE(WaitLogged("started"));
        ASSERT_TRUE(m_shell.WaitUntil([&] { return !Tunes().empty(); }, 10));
        m_shell.Control().ClockAdvance(1000);
        ASSERT_TRUE(m_shell.Control().Idle());
    }
    // The station's red band a sixth down the picture, at the middle of `picture`, and not at
    // `elsewhere`.
    bool PictureAt(const CRect& picture, CPoint elsewhere)
    {
        const auto screen = m_shell.Control().Screenshot();
        return Near(screen.At(picture.CenterPoint().x, picture.top + picture.Height() / 6), 0xE0, 0x20, 0x20) &&
               !Near(screen.At(elsewhere.x, elsewhere.y), 0xE0, 0x20, 0x20);
    }
    // The screen against its reference in the tests' golden folder, the live picture masked.
    ::testing::AssertionResult ScreenIs(const std::string& name, std::vector<RECT> masked = {})
    {
        return oz::test::ScreenMatches(m_shell.Control(), OZDMB_GOLDEN_DIR, name,
                                       {.masked = std::move(masked), .failureDir = OZDMB_FAILURE_DIR});
    }
    // Moves the clock in small steps until the number of tunings reaches `count`.
    bool WaitTunes(size_t count)
    {
        return m_shell.WaitUntil([&] { return Tunes().size() >= count; }, 10);
    }

    // The demo air with 누리 FM's first label 3 s and its first slide 5 s after the sound starts,
    // and nothing after them: the still that follows the sound by a second empties both, so they
    // come after it and then stand. `quietNeighbour`: 가람 음악 sends neither slides nor labels.
    // `laterSlides`: "ms file" lines of slides after the first, files in the air's folder.
    void LoadStandingRadioAir(bool quietNeighbour = false, const std::vector<std::string>& laterSlides = {})
    {
        const fs::path air = m_shell.Root() / "standing_air";
        fs::create_directories(air);
        for (const auto& entry : fs::directory_iterator(OZ_DEMO_AIR_DIR))
            if (entry.path().filename() != "air.txt") fs::create_symlink(entry.path(), air / entry.path().filename());
        {
            std::ifstream in(fs::path(OZ_DEMO_AIR_DIR) / "air.txt");
            std::ofstream out(air / "air.txt");
            bool radio = false, neighbour = false;
            for (std::string line; std::getline(in, line);) {
                if (line.rfind('[', 0) == 0) radio = neighbour = false;
                if (line == "label = 누리 FM") radio = true;
                if (line == "label = 가람 음악") neighbour = quietNeighbour;
                const bool slide = line.rfind("slide = ", 0) == 0, dls = line.rfind("dls = ", 0) == 0;
                if (neighbour && (slide || dls)) continue;
                if (radio && slide) {
                    if (line.rfind("slide = 0 ", 0) == 0) {
                        out << "slide = 5000" << line.substr(9) << "\n";
                        for (const std::string& later : laterSlides) out << "slide = " << later << "\n";
                    }
                    continue;
                }
                if (radio && dls) {
                    if (line.rfind("dls = 0 ", 0) == 0) out << "dls = 3000" << line.substr(7) << "\n";
                    continue;
                }
                out << line << "\n";
            }
        }
        const auto loaded = m_shell.Unit().Unitctl({"air", "load", air.string()});
        ASSERT_EQ(loaded.status, 0) << loaded.err;
    }
    // Taps the radio service "누리 FM" on the first page and waits for its tuning.
    void TapRadio()
    {
        const auto radio = std::find(m_labels.begin(), m_labels.end(), u"누리 FM");
        ASSERT_NE(radio, m_labels.end());
        const int index = static_cast<int>(radio - m_labels.begin());
        ASSERT_LT(index, 8);
        const size_t before = Tunes().size();
        m_shell.Control().Tap(480 + 154, 52 + 48 * index + 22);
        ASSERT_TRUE(WaitTunes(before + 1));
        ASSERT_EQ(Tunes().back(), std::to_string(index) + " 1");
    }
    // The radio service's status in the picture area: the slide's colour band a little below
    // its top, and the label written in white in the strip under the slide. The still follows
    // a second after the sound runs; the air's slides and labels come in real time.
    // `picture`: where the status control stands, the picture area unless told.
    bool SlideBand(int r, int g, int b, const CRect& picture = kArea)
    {
        const CPoint band(picture.CenterPoint().x, picture.top + (picture.Height() - 48) / 8);
        return Near(m_shell.Control().Screenshot().At(band.x, band.y), r, g, b, 24);
    }
    bool WaitSlideBand(int r, int g, int b, const CRect& picture = kArea)
    {
        return m_shell.WaitUntil([&] { return SlideBand(r, g, b, picture); }, 100);
    }
    bool LabelDrawn(const CRect& picture = kArea)
    {
        const auto screen = m_shell.Control().Screenshot();
        for (int y = picture.bottom - 48; y < picture.bottom; ++y)
            for (int x = picture.left; x < picture.right; ++x)
                if (Near(screen.At(x, y), 0xFF, 0xFF, 0xFF, 16)) return true;
        return false;
    }
    bool WaitLabelDrawn(const CRect& picture = kArea)
    {
        return m_shell.WaitUntil([&] { return LabelDrawn(picture); }, 100);
    }

    ShellUnit m_shell;
    HANDLE m_dmb = nullptr;
    HANDLE m_rivor = nullptr;
    std::vector<std::u16string> m_labels;
};

TEST_F(OzDmbStart, TunesTheStoredChannelOrTheFirstWhenTheStoredOneIsNotInTheTable)
{
    ScanAndSave();
    ASSERT_GT(m_labels.size(), 2u);
    m_shell.StartShell();
    const int count = static_cast<int>(m_labels.size());
    struct Case {
        std::optional<uint32_t> stored;
        int tuned;
    } cases[] = {{std::nullopt, 0}, {1, 1}, {static_cast<uint32_t>(count), 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(static_cast<int32_t>(*c.stored)) : "none");
        if (c.stored) {
            m_shell.Control().SetNumber(u"OZDMB", u"DMBMODE", 1);
            m_shell.Control().SetNumber(u"OZDMB", u"CChannel", *c.stored);
        }
        std::ofstream(m_shell.Root() / ".board" / "debug.log", std::ios::trunc).close();
        StartDmb();
        ASSERT_TRUE(WaitLogged("started"));
        ASSERT_TRUE(WaitLogged("tune "));
        EXPECT_TRUE(Logged("tune " + std::to_string(c.tuned) + " 1"));
        // Saved a second after the tuning, or as soon as the picture runs if that comes first:
        // the clock stands still here, so only the running picture can have saved it.
        ASSERT_TRUE(WaitLogged("running", 0));
        EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"CChannel"), static_cast<uint32_t>(c.tuned));
        ::TerminateProcess(m_dmb, 1);
        ::CloseHandle(m_dmb);
        m_dmb = nullptr;
        ASSERT_TRUE(m_shell.WaitWindow(u"VOVI", true));
    }
}

TEST_F(OzDmbStart, ShowsTheFirstTelevisionServiceInThePictureAreaAndTellsTheShell)
{
    ScanAndSave();
    ASSERT_EQ(m_labels.front(), u"누리 TV");
    m_shell.StartShell();
    StartDmb();
    ASSERT_TRUE(WaitLogged("started"));
    ASSERT_TRUE(WaitLogged("running"));
    // The station's red band across the top of the picture, inside the area only, once the
    // video layer is back after the normal screen's buttons.
    const CRect area(kAreaLeft, kAreaTop, kAreaLeft + kAreaWidth, kAreaTop + kAreaHeight);
    EXPECT_TRUE(m_shell.WaitUntil(
        [&] {
            return PictureAt(area, {kAreaLeft + kAreaWidth + 40, kAreaTop + kAreaHeight / 6});
        },
        50));
    EXPECT_TRUE(m_shell.Visible(u"VOVI"));
    // The shell took the start as OzDMB's: on top of its stack.
    EXPECT_TRUE(m_shell.WaitUntil([&] { return m_shell.AppState() == u"0;2;"; })) << oz::ToUtf8(m_shell.AppState());
}

TEST_F(OzDmbStart, WithoutAChannelFileScansSavesTheFileAndCompletesItsStart)
{
    // The flash's channel file as shipped: zeros, which no copy's CRC matches.
    m_shell.StartShell();
    StartDmb();
    ASSERT_TRUE(WaitLogged("scan"));
    EXPECT_FALSE(Logged("started"));
    ASSERT_TRUE(WaitLogged("scan found", 100));
    // The start completes at the scan's end: the shell is told and takes OzDMB on its stack, and
    // the first channel is tuned and saved.
    ASSERT_TRUE(WaitLogged("started"));
    EXPECT_TRUE(m_shell.WaitUntil([&] { return m_shell.AppState() == u"0;2;"; }, 10)) << oz::ToUtf8(m_shell.AppState());
    ASSERT_TRUE(WaitLogged("tune 0 1"));
    CBrodix reader;
    EXPECT_EQ(reader.LoadChannelList(), 1);
}

TEST_F(OzDmbStart, ArrowKeysWrapAndASecondChannelTapWithinTheLockIsIgnored)
{
    constexpr uint32_t kVkUp = 0x26, kVkDown = 0x28;
    StartOnChannelFile();
    const std::string last = std::to_string(m_labels.size() - 1);
    // The hardware arrows through the shell to the program on top.
    struct Step {
        uint32_t vk;
        std::string tuned;
    } steps[] = {{kVkUp, last}, {kVkDown, "0"}, {kVkDown, "1"}, {kVkUp, "0"}};
    for (const Step& step : steps) {
        const size_t before = Tunes().size();
        m_shell.Control().Key(step.vk);
        ASSERT_TRUE(WaitTunes(before + 1)) << step.tuned;
        EXPECT_EQ(Tunes().back(), step.tuned + " 1");
    }
    // Channel buttons 0..7 stand in a column at x 480..788 from y 52, 48 apart.
    const auto tap = [&](int button) { m_shell.Control().Tap(480 + 154, 52 + 48 * button + 22); };
    size_t before = Tunes().size();
    tap(2);
    ASSERT_TRUE(WaitTunes(before + 1));
    EXPECT_EQ(Tunes().back(), "2 1");
    // Within 700 ms of that tap a second one changes nothing.
    tap(1);
    m_shell.Control().ClockAdvance(100);
    ASSERT_TRUE(m_shell.Control().Idle());
    EXPECT_EQ(Tunes().size(), before + 1);
    m_shell.Control().ClockAdvance(600);
    ASSERT_TRUE(m_shell.Control().Idle());
    tap(1);
    ASSERT_TRUE(WaitTunes(before + 2));
    EXPECT_EQ(Tunes().back(), "1 1");
}

TEST_F(OzDmbStart, TheLastTuningsRunningReportAfterANewSelectionDoesNotCancelIt)
{
    constexpr uint32_t kVkDown = 0x28;
    StartOnChannelFile();
    const size_t before = Tunes().size();
    m_shell.Control().Key(kVkDown);
    ASSERT_TRUE(m_shell.Control().Idle());
    // The graph of channel 0 reports late, once the arrow has been taken but before its tuning.
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), ::RegisterWindowMessage(u"OZ:MSG:DMBRUN"), 0, 0);
    ASSERT_TRUE(m_shell.Control().Idle());
    ASSERT_TRUE(WaitTunes(before + 1));
    EXPECT_EQ(Tunes().back(), "1 1");
}

TEST_F(OzDmbStart, ClosingTellsTheShellInOrderWithTheBackKeysFlag)
{
    // A recording "OzMain" in place of the shell, so that every message it gets is seen.
    m_shell.Lay("OzMain");
    ScanAndSave();
    m_shell.StartShell();
    struct Case {
        const char* how;
        std::string exitCode;
    } cases[] = {{"back key", "1"}, {"exit button", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const size_t from = oz::test::ReadLog(m_shell.Root(), "OzMain").size();
        StartDmb();
        ASSERT_TRUE(m_shell.WaitUntil([&] { return Logged("started"); }, 10));
        m_shell.Control().ClockAdvance(1000);
        ASSERT_TRUE(m_shell.Control().Idle());
        if (c.exitCode == "1")
            ::PostMessage(::FindWindow(nullptr, u"VOVI"), ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), 128, 0);
        else
            m_shell.Control().Tap(442 + 50, 20);
        ASSERT_TRUE(m_shell.WaitWindow(u"VOVI", true, 50));
        std::vector<std::string> messages;
        const auto log = oz::test::ReadLog(m_shell.Root(), "OzMain");
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].what.rfind("msg OZ:MSG:", 0) == 0) messages.push_back(log[i].what.substr(11));
        EXPECT_EQ(messages, (std::vector<std::string>{"M_LOAD_COMPLETE 2 0", "APP_EXECUTE 2 0", "M_CLOSE_START 2 0",
                                                      "APP_EXIT 2 " + c.exitCode, "M_CLOSE_COMPLETE 2 0"}));
        ::CloseHandle(m_dmb);
        m_dmb = nullptr;
        std::ofstream(m_shell.Root() / ".board" / "debug.log", std::ios::trunc).close();
    }
}

// The bar does not watch the store: only the shell's audio update shows the mute in it.
TEST_F(OzDmbStart, TheShellsMuteKeyShowsInTheTaskBar)
{
    constexpr uint32_t kVkMute = 0x72;
    constexpr int kBarLeft = 635, kBarWidth = 165, kBarHeight = 42;
    StartOnChannelFile();
    const auto bar = [&] {
        const auto screen = m_shell.Control().Screenshot();
        std::vector<uint16_t> pixels;
        for (int y = 0; y < kBarHeight; ++y)
            for (int x = kBarLeft; x < kBarLeft + kBarWidth; ++x) pixels.push_back(screen.At(x, y));
        return pixels;
    };
    const std::vector<uint16_t> sounding = bar();
    m_shell.Control().Key(kVkMute);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return m_shell.Control().GetNumber(u"OZSETUP", u"Mute") == 1u; }));
    ASSERT_TRUE(m_shell.Control().Idle());
    EXPECT_NE(bar(), sounding);
    m_shell.Control().Key(kVkMute);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return m_shell.Control().GetNumber(u"OZSETUP", u"Mute") == 0u; }));
    ASSERT_TRUE(m_shell.Control().Idle());
    EXPECT_EQ(bar(), sounding);
    EXPECT_EQ(::SendMessage(::FindWindow(nullptr, u"VOVI"), ::RegisterWindowMessage(u"OZ:MSG:AUDIOUPDATE"), 3, 0), 1);
}

TEST_F(OzDmbStart, ARadioServiceShowsItsSlidesLabelsAndSignalBars)
{
    StartOnChannelFile();
    TapRadio();
    EXPECT_TRUE(WaitSlideBand(0xE0, 0x40, 0x80)) << "first slide";
    EXPECT_TRUE(m_shell.WaitUntil([&] { return Logged("label 누리 FM 아침을 여는 음악"); }, 100));
    EXPECT_TRUE(WaitLabelDrawn());
    EXPECT_TRUE(WaitSlideBand(0x40, 0xA0, 0xE0)) << "second slide";
    EXPECT_TRUE(m_shell.WaitUntil([&] { return Logged("label 지금 나오는 곡: 봄날의 산책 - 누리 악단"); }, 100));
    // The bars in the top-left corner follow the signal level, read every 5 s.
    const auto bars = [&] {
        const auto screen = m_shell.Control().Screenshot();
        std::vector<uint16_t> pixels;
        for (int y = kArea.top + 3; y < kArea.top + 34; ++y)
            for (int x = kArea.left + 3; x < kArea.left + 38; ++x) pixels.push_back(screen.At(x, y));
        return pixels;
    };
    m_shell.Control().ClockAdvance(5000);
    ASSERT_TRUE(m_shell.Control().Idle());
    const auto strong = bars();
    ASSERT_EQ(m_shell.Unit().Unitctl({"signal", "8A", "25"}).status, 0);
    EXPECT_TRUE(m_shell.WaitUntil([&] { return bars() != strong; }, 1000));
}

// A slide of valid JPEG whose one scan is repeated two hundred thousand times, just under the
// 8 MiB a slide may have, would take a decoder more than a minute: it is refused within bounded
// time, taps on OzDMB are answered while it comes, and the slide after it shows. A slide at the
// scan limit still decodes, and a flood of notices for it keeps taps answered too.
TEST_F(OzDmbStart, HostileSlidesAreDecodedInBoundedTimeAndTapsAreAnsweredWhileTheyCome)
{
    using namespace std::chrono_literals;
    // 2048 x 2048, the largest slide taken; its luminance's AC scan is some 40 bytes.
    const auto slide = [](uint32_t rgb, int scans) {
        const auto flat = [rgb](int, int) { return rgb; };
        return oz::test::RepeatScan(oz::test::EncodeJpeg(2048, 2048, flat, 90, oz::test::Progression::FullPrecision), 1,
                                    scans);
    };
    const std::vector<uint8_t> hostile = slide(0x808080, 200000);
    ASSERT_LT(hostile.size(), size_t{8} << 20);
    ASSERT_GT(hostile.size(), size_t{7} << 20);
    const fs::path air = m_shell.Root() / "standing_air";
    fs::create_directories(air);
    std::ofstream(air / "hostile.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(hostile.data()), static_cast<std::streamsize>(hostile.size()));
    // Both slides of the demo air around it: the first (band 0xE04080), the hostile one 2 s later
    // and the second (band 0x40A0E0) a second after that.
    LoadStandingRadioAir(false, {"7000 hostile.jpg", "8000 nuri_fm_2.jpg"});
    ASSERT_FALSE(HasFatalFailure());
    StartOnChannelFile();
    TapRadio();
    m_shell.Control().ClockAdvance(1000);
    ASSERT_TRUE(m_shell.Control().Idle());
    ASSERT_TRUE(WaitSlideBand(0xE0, 0x40, 0x80)) << "first slide";
    // The air keeps the unit clock: the clock moves in steps of a tenth of the second between
    // the two slides.
    const fs::path body = m_shell.Root() / "MotBody.dat";
    ASSERT_TRUE(m_shell.WaitUntil(
        [&] {
            std::error_code error;
            return fs::file_size(body, error) == hostile.size();
        },
        100))
        << "the hostile slide never came";
    // Taps on a bare spot of the top bar, between the exit button and the task bar, each to be
    // taken within half a second of real time, until the second slide shows. Its decoding waits
    // for the hostile one's, so it shows only once that one has ended.
    bool late = false;
    const auto tappedUntilSecond = [&] {
        m_shell.Control().Tap(588, 20);
        if (!m_shell.Control().Idle(500)) {
            late = true;
            return true;
        }
        return SlideBand(0x40, 0xA0, 0xE0);
    };
    const bool second = oz::test::WaitUntil(m_shell.Control(), 100, tappedUntilSecond, {.limit = 10s});
    EXPECT_FALSE(late) << "a tap waited more than half a second";
    EXPECT_TRUE(second) << "the slide after the hostile one did not show";

    // A green slide of as many scans as a picture may have, and a hundred notices of it at once.
    // Its luminance's AC scan read kJpegMostScans - 3 times makes kJpegMostScans in all.
    const std::vector<uint8_t> atLimit = slide(0x20C040, oz::gdi::kJpegMostScans - 3);
    const fs::path aside = m_shell.Root() / "MotBody.dat.test";
    std::ofstream(aside, std::ios::binary)
        .write(reinterpret_cast<const char*>(atLimit.data()), static_cast<std::streamsize>(atLimit.size()));
    fs::rename(aside, body);
    const HWND dmb = ::FindWindow(nullptr, u"VOVI");
    for (int notice = 0; notice < 100; ++notice) ::PostMessage(dmb, ::RegisterWindowMessage(u"OZ:MSG:DMBSLS"), 0, 0);
    m_shell.Control().Tap(588, 20);
    EXPECT_TRUE(m_shell.Control().Idle(500)) << "the tap waited more than half a second behind the notices";
    EXPECT_TRUE(oz::test::WaitUntil([&] { return SlideBand(0x20, 0xC0, 0x40); }, {.limit = 10s}))
        << "the slide at the scan limit did not show";
}

// A tap in the first moment after the start, while the first television service's graph has
// not yet shown a picture: its video window, placed at nothing until then, must not cover the
// screen, so the normal screen stays drawn around the radio service's slide and label.
TEST_F(OzDmbStart, ARadioServiceTappedAtOnceShowsItsSlideAndLabelOnTheNormalScreen)
{
    LoadStandingRadioAir();
    StartOnChannelFile();
    TapRadio();
    m_shell.Control().ClockAdvance(1000);
    ASSERT_TRUE(m_shell.Control().Idle());
    ASSERT_FALSE(Logged("label")) << "the label, and so the slide after it, came before the still, which empties both";
    ASSERT_TRUE(WaitSlideBand(0xE0, 0x40, 0x80)) << "first slide";
    ASSERT_TRUE(WaitLabelDrawn());
    ASSERT_TRUE(m_shell.Control().Idle());
    EXPECT_TRUE(ScreenIs("normal_radio_tapped_at_once"));
}

// Moves the unit clock by `ms` in steps of at most `step`, the unit idle after each.
void Advance(ShellUnit& shell, uint32_t ms, uint32_t step = 1000)
{
    for (uint32_t done = 0; done < ms;) {
        const uint32_t now = std::min(step, ms - done);
        shell.Control().ClockAdvance(now);
        ASSERT_TRUE(shell.Control().Idle());
        done += now;
    }
}

// The top bar's 음량+ and 음량- are the shell's quiet volume keys; its 모드 is the shell's mode
// key, as in every program (a recording "OzMain" sees it).
TEST_F(OzDmbStart, TheTopBarsVolumeButtonsStepTheShellsVolume)
{
    StartOnChannelFile();
    const CPoint up(196, 20), down(124, 20);
    m_shell.Control().SetNumber(u"OZSETUP", u"Volume", 5);
    const uint32_t volume = 5;
    for (const auto& [tap, expected] :
         {std::pair{up, volume + 1}, std::pair{down, volume}, std::pair{down, volume - 1}}) {
        Advance(m_shell, 600, 100);
        m_shell.Control().Tap(tap.x, tap.y);
        EXPECT_TRUE(
            m_shell.WaitUntil([&] { return m_shell.Control().GetNumber(u"OZSETUP", u"Volume") == expected; }, 10))
            << tap.x << " " << expected;
    }
}

TEST_F(OzDmbStart, TheTopBarsModeButtonIsTheShellsModeKey)
{
    m_shell.Lay("OzMain");
    ScanAndSave();
    m_shell.StartShell();
    StartDmb();
    ASSERT_TRUE(WaitLogged("started"));
    Advance(m_shell, 1000, 100);
    // The recording shell names the messages it knows, this one by its number.
    char name[32];
    std::snprintf(name, sizeof name, "msg 0x%04X 0 0", ::RegisterWindowMessage(u"OZ:MSG:M_ON_MODE"));
    const auto modeKeys = [&] {
        size_t count = 0;
        for (const auto& entry : oz::test::ReadLog(m_shell.Root(), "OzMain")) count += entry.what == name;
        return count;
    };
    m_shell.Control().Tap(45, 20);
    EXPECT_TRUE(m_shell.WaitUntil([&] { return modeKeys() == 1; }, 10));
}

// The scan button and the shell's scan key: the picture gives way to the search animation with
// its titles and progress, over the normal screen.
TEST_F(OzDmbStart, TheScanButtonAndTheScanKeyStartAScanShownOverTheNormalScreen)
{
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    Advance(m_shell, 1000, 100);
    m_shell.Control().Tap(234 + 50, 20);
    // The first poll, a second on, would show how far the shell's scan has come.
    ASSERT_TRUE(WaitLogged("scan", 1));
    ASSERT_TRUE(m_shell.Control().Idle());
    EXPECT_TRUE(ScreenIs("normal_scan"));
    // The scan key of the shell starts one too once that one has ended.
    ASSERT_TRUE(WaitLogged("scan found", 100));
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), 127, 0);
    EXPECT_TRUE(m_shell.WaitUntil(
        [&] {
            const auto lines = DmbLines();
            return std::count(lines.begin(), lines.end(), "scan") == 2;
        },
        10));
}

TEST_F(OzDmbStart, ATelevisionServiceWithoutPictureIsTunedAgain18SecondsAfterItsTuningARadioServiceIsNot)
{
    constexpr uint32_t kVkDown = 0x28;
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    // Nothing of the block reaches the receiver: the tuning succeeds, the graph never runs.
    ASSERT_EQ(m_shell.Unit().Unitctl({"signal", "8A", "5"}).status, 0);
    m_shell.Control().Key(kVkDown);
    ASSERT_TRUE(WaitTunes(2));
    ASSERT_EQ(Tunes().back(), "1 1");
    ASSERT_TRUE(m_shell.Control().Idle());
    Advance(m_shell, 17900);
    EXPECT_EQ(Tunes().size(), 2u);
    Advance(m_shell, 200, 10);
    ASSERT_EQ(Tunes().size(), 3u);
    EXPECT_EQ(Tunes().back(), "1 1");

    const auto radio = std::find(m_labels.begin(), m_labels.end(), u"누리 FM");
    ASSERT_NE(radio, m_labels.end());
    const int index = static_cast<int>(radio - m_labels.begin());
    Advance(m_shell, 1000);
    m_shell.Control().Tap(480 + 154, 52 + 48 * index + 22);
    ASSERT_TRUE(WaitTunes(4));
    ASSERT_EQ(Tunes().back(), std::to_string(index) + " 1");
    Advance(m_shell, 40000);
    EXPECT_EQ(Tunes().size(), 4u);
}

TEST_F(OzDmbStart, AFailedTuningShowsTheWeakAnimationRetriesEvery10SecondsAndArmsOneRescan)
{
    constexpr uint32_t kVkDown = 0x28;
    constexpr DWORD kTuneCode = 0xB9002014;
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    m_shell.Control().SetNumber(u"OZDMB", u"DMBAutoScan", 2);
    m_shell.Control().SetFailure("DMB1:", kTuneCode, true);
    m_shell.Control().Key(kVkDown);
    ASSERT_TRUE(WaitTunes(2));
    ASSERT_EQ(Tunes().back(), "1 0");
    ASSERT_TRUE(m_shell.Control().Idle());
    // The weak animation over black in place of the picture.
    const CPoint band(kAreaLeft + kAreaWidth / 2, kAreaTop + kAreaHeight / 6);
    EXPECT_TRUE(
        m_shell.WaitUntil([&] { return Near(m_shell.Control().Screenshot().At(band.x, band.y), 0, 0, 0, 24); }, 100));
    // Counted from the first failure on; later failures leave the rescan where it is.
    uint32_t elapsed = 0;
    for (size_t tunes = 3; tunes <= 5; ++tunes) {
        Advance(m_shell, 9900);
        EXPECT_EQ(Tunes().size(), tunes - 1);
        Advance(m_shell, 100, 10);
        ASSERT_EQ(Tunes().size(), tunes);
        EXPECT_EQ(Tunes().back(), "1 0");
        elapsed += 10000;
    }
    Advance(m_shell, 2 * 600000 - elapsed - 500, 10000);
    EXPECT_FALSE(Logged("scan"));
    Advance(m_shell, 1000, 100);
    EXPECT_TRUE(Logged("scan"));
}

TEST_F(OzDmbStart, ATuningThatSucceedsAfterFailuresCancelsTheRescan)
{
    constexpr uint32_t kVkDown = 0x28;
    constexpr DWORD kTuneCode = 0xB9002014;
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    m_shell.Control().SetFailure("DMB1:", kTuneCode, true, 1);
    m_shell.Control().Key(kVkDown);
    ASSERT_TRUE(WaitTunes(2));
    ASSERT_EQ(Tunes().back(), "1 0");
    ASSERT_TRUE(m_shell.Control().Idle());
    Advance(m_shell, 10000, 100);
    ASSERT_EQ(Tunes().size(), 3u);
    EXPECT_EQ(Tunes().back(), "1 1");
    EXPECT_TRUE(WaitLogged("running", 100));
    Advance(m_shell, 600000, 10000);
    EXPECT_FALSE(Logged("scan"));
}

// A fresh flash has no channel file: the first scan makes it, and the next start needs no scan.
TEST_F(OzDmbStart, WithoutAnyChannelFileTheFirstScanMakesOne)
{
    fs::remove(m_shell.Root() / "NAND Flash" / "dmb.chi");
    m_shell.StartShell();
    StartDmb();
    ASSERT_TRUE(WaitLogged("scan found", 100));
    ASSERT_TRUE(WaitLogged("started"));
    CBrodix reader;
    EXPECT_EQ(reader.LoadChannelList(), 1);
}

// A fresh flash's first start, through the shell's DMB key, alone and in front of the navigation
// program: while the first scan runs the shell has OzDMB on top of its stack, the skin shows
// with its buttons and empty channel slots, an arrow reaches it and leaves the scan running, and
// the back key or the exit button ends it; the shell then shows what was in front before.
TEST_F(OzDmbStart, TheFirstScanIsInFrontAndTheBackKeyOrTheExitButtonEndsIt)
{
    constexpr uint32_t kVkUp = 0x26, kVkDmb = 0x7D, kVkBack = 0x80;
    ASSERT_NO_FATAL_FAILURE(StartFreshWithNavigationOnCard());
    struct Case {
        const char* what;
        bool navigation, backKey;
        const char16_t* before;
    } cases[] = {{"back key", false, true, u"0;"},
                 {"exit button", false, false, u"0;"},
                 {"back key beside the navigation program", true, true, u"0;1;"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.navigation) {
            ASSERT_NO_FATAL_FAILURE(RunNavigation());
        }
        ASSERT_TRUE(m_shell.WaitUntil([&] { return m_shell.AppState() == c.before; }, 10))
            << oz::ToUtf8(m_shell.AppState());
        std::ofstream(m_shell.Root() / ".board" / "debug.log", std::ios::trunc).close();
        m_shell.Control().Key(kVkDmb);
        ASSERT_TRUE(WaitLogged("scan", 1));
        ASSERT_TRUE(m_shell.Control().Idle());
        EXPECT_EQ(m_shell.AppState(), std::u16string(c.before) + u"2;");
        EXPECT_FALSE(m_shell.Visible(u"OzMain"));
        EXPECT_TRUE(ScreenIs("first_scan", {kArea}));
        // The arrow has no channel to go to yet: the scan goes on.
        m_shell.Control().Key(kVkUp);
        ASSERT_TRUE(m_shell.Control().Idle());
        if (c.backKey)
            m_shell.Control().Key(kVkBack);
        else
            m_shell.Control().Tap(442 + 50, 20);
        ASSERT_TRUE(m_shell.WaitWindow(u"VOVI", true, 100));
        EXPECT_TRUE(Logged(c.backKey ? "closed 1" : "closed 0"));
        EXPECT_FALSE(Logged("scan found") || Logged("scan empty") || Logged("started"));
        EXPECT_TRUE(m_shell.WaitUntil([&] { return m_shell.AppState() == c.before; }, 10))
            << oz::ToUtf8(m_shell.AppState());
        EXPECT_TRUE(m_shell.WaitUntil([&] { return m_shell.Visible(c.navigation ? u"Rivor" : u"OzMain"); }, 10));
        if (c.navigation) {
            EXPECT_FALSE(m_shell.Visible(u"OzMain"));
        }
        // The next start scans again: no channel file was made.
        EXPECT_FALSE(fs::exists(m_shell.Root() / "NAND Flash" / "dmb.chi"));
        // The shell takes the DMB key again once OzDMB's close is 3 s behind it.
        m_shell.Control().ClockAdvance(3500);
        ASSERT_TRUE(m_shell.Control().Idle());
    }
}

// The navigation key during the first scan puts the scan in its corner over the navigation
// program, and the start that completes at the scan's end leaves it there.
TEST_F(OzDmbStart, TheNavigationKeyDuringTheFirstScanPutsItInTheCornerWhereTheStartLeavesIt)
{
    constexpr uint32_t kVkNavigation = 0x7C, kVkDmb = 0x7D;
    ASSERT_NO_FATAL_FAILURE(StartFreshWithNavigationOnCard());
    ASSERT_NO_FATAL_FAILURE(RunNavigation());
    ASSERT_TRUE(m_shell.WaitUntil([&] { return m_shell.AppState() == u"0;1;"; }, 10));
    m_shell.Control().Key(kVkDmb);
    ASSERT_TRUE(WaitLogged("scan", 1));
    ASSERT_TRUE(m_shell.Control().Idle());
    m_shell.Control().Key(kVkNavigation);
    ASSERT_TRUE(WaitLogged("mode 2", 10));
    ASSERT_TRUE(WaitLogged("started", 100));
    ASSERT_TRUE(WaitLogged("tune 0 1", 10));
    const std::vector<std::string> lines = DmbLines();
    const auto lastMode =
        std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) { return line.rfind("mode ", 0) == 0; });
    ASSERT_NE(lastMode, lines.rend());
    EXPECT_EQ(*lastMode, "mode 2");
    EXPECT_EQ(m_shell.AppState(), u"0;1;2;");
    EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"PIPMODE"), 2u);
    EXPECT_TRUE(m_shell.Visible(u"Rivor"));
}

// Channel keys and taps during the first scan have no channel to tune: the scan goes on and the
// start completes at its end.
TEST_F(OzDmbStart, ChannelKeysAndTapsDuringTheFirstScanLeaveItRunning)
{
    constexpr uint32_t kVkDown = 0x28;
    fs::remove(m_shell.Root() / "NAND Flash" / "dmb.chi");
    m_shell.StartShell();
    StartDmb();
    ASSERT_TRUE(WaitLogged("scan", 1));
    ASSERT_TRUE(m_shell.Control().Idle());
    m_shell.Control().Key(kVkDown);
    m_shell.Control().Tap(480 + 154, 52 + 22);
    ASSERT_TRUE(WaitLogged("scan found", 100));
    ASSERT_TRUE(WaitLogged("started"));
    EXPECT_TRUE(WaitLogged("tune 0 1"));
}

// "DMBAutoScan" outside 1 .. 144 (here 0) is held to that range as the shell holds it: a failed
// tuning does not start a rescan at once, and so not one after another.
TEST_F(OzDmbStart, ARescanPeriodOfZeroIsHeldToTheShortestPeriod)
{
    constexpr DWORD kTuneCode = 0xB9002014;
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    m_shell.Control().SetNumber(u"OZDMB", u"DMBAutoScan", 0);
    m_shell.Control().SetFailure("DMB1:", kTuneCode, true);
    m_shell.Control().Key(0x28);
    ASSERT_TRUE(WaitTunes(2));
    ASSERT_EQ(Tunes().back(), "1 0");
    Advance(m_shell, 2000, 100);
    EXPECT_FALSE(Logged("scan"));
}

// The arrows between two radio stations: the old station's slide and label give way to the
// change picture with the new station's label at once, before the new station sends anything
// (here it never does), as a tap on its button does.
TEST_F(OzDmbStart, ChannelKeysBetweenRadioStationsShowTheChangeAtOnce)
{
    constexpr uint32_t kVkDown = 0x28;
    LoadStandingRadioAir(true);
    ASSERT_FALSE(HasFatalFailure());
    StartOnChannelFile();
    TapRadio();
    m_shell.Control().ClockAdvance(1000);
    ASSERT_TRUE(m_shell.Control().Idle());
    ASSERT_TRUE(WaitSlideBand(0xE0, 0x40, 0x80));
    const auto neighbour = std::find(m_labels.begin(), m_labels.end(), u"가람 음악");
    ASSERT_NE(neighbour, m_labels.end());
    const int index = static_cast<int>(neighbour - m_labels.begin());
    const size_t before = Tunes().size();
    m_shell.Control().Key(kVkDown);
    ASSERT_TRUE(WaitTunes(before + 1));
    ASSERT_EQ(Tunes().back(), std::to_string(index) + " 1");
    ASSERT_TRUE(m_shell.Control().Idle());
    EXPECT_FALSE(SlideBand(0xE0, 0x40, 0x80)) << "the old station's slide stayed";
}

// The second display output follows "OZSETUP" "DualDisplay" (on when missing): switched on with
// the first picture of a tuning, and at once by the settings program's update.
TEST_F(OzDmbStart, TheSecondDisplayFollowsTheDualDisplaySetting)
{
    using namespace oz::unit::board;
    using Call = std::pair<uint32_t, std::vector<int32_t>>;
    // The request log keeps only the latest requests, and the tuner's fill it fast: the calls
    // are gathered as they come.
    std::vector<Call> gathered;
    uint64_t seen = 0;
    const auto gather = [&] {
        for (const auto& entry : m_shell.Control().Log(kRendererDevice, seen)) {
            seen = entry.sequence;
            if (entry.code != kRendererDisplayOutput && entry.code != kRendererOutputRect) continue;
            std::vector<int32_t> args(entry.input.size() / 4);
            std::memcpy(args.data(), entry.input.data(), args.size() * 4);
            gathered.emplace_back(entry.code, std::move(args));
        }
        return gathered;
    };
    const auto from = [&](uint64_t after) {
        seen = after;
        gathered.clear();
    };
    const std::vector<Call> on = {{kRendererDisplayOutput, {2, 1}}, {kRendererOutputRect, {0, 0, 0, 0, 0, 1, 2}}},
                            off = {{kRendererDisplayOutput, {2, 0}}};
    ScanAndSave();
    m_shell.StartShell();
    const struct {
        std::optional<uint32_t> stored;
        std::vector<Call> atStart;
        uint32_t updated;
        std::vector<Call> atUpdate;
    } cases[] = {{std::nullopt, on, 0, off}, {1, on, 0, off}, {0, {}, 1, on}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "missing");
        if (c.stored) m_shell.Control().SetNumber(u"OZSETUP", u"DualDisplay", *c.stored);
        std::ofstream(m_shell.Root() / ".board" / "debug.log", std::ios::trunc).close();
        from(m_shell.Control().LastLogSequence());
        StartDmb();
        ASSERT_TRUE(m_shell.WaitUntil([&] { return gather().size() >= c.atStart.size() && Logged("running"); }, 10));
        ASSERT_TRUE(m_shell.Control().Idle());
        EXPECT_EQ(gather(), c.atStart);
        m_shell.Control().SetNumber(u"OZSETUP", u"DualDisplay", c.updated);
        from(m_shell.Control().LastLogSequence());
        ::PostMessage(::FindWindow(nullptr, u"VOVI"), ::RegisterWindowMessage(u"OZ:MSG:OPTIONUPDATE"), 0, 0);
        EXPECT_TRUE(m_shell.WaitUntil([&] { return gather().size() >= c.atUpdate.size(); }, 10));
        EXPECT_EQ(gather(), c.atUpdate);
        ::TerminateProcess(m_dmb, 1);
        ::CloseHandle(m_dmb);
        m_dmb = nullptr;
        ASSERT_TRUE(m_shell.WaitWindow(u"VOVI", true));
    }
}

// A window of the test in place of one of the shell's, on a thread of its own: `handle` answers
// what it takes, the rest goes to the default handling.
class PeerWindow {
public:
    using Handler = std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)>;

    PeerWindow(const char16_t* title, Handler handle) : m_handle(std::move(handle))
    {
        std::promise<HWND> made;
        m_thread = std::thread([&made, title, this] {
            t_peer = this;
            WNDCLASS windowClass{};
            windowClass.lpfnWndProc = Proc;
            windowClass.lpszClassName = u"OzDmbTestPeer";
            ::RegisterClass(&windowClass);
            made.set_value(
                ::CreateWindowEx(0, u"OzDmbTestPeer", title, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
            MSG message;
            while (::GetMessage(&message, nullptr, 0, 0) > 0) ::DispatchMessage(&message);
        });
        m_window = made.get_future().get();
    }
    ~PeerWindow()
    {
        ::PostMessage(m_window, WM_CLOSE, 0, 0);
        m_thread.join();
    }

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_CLOSE) {
            ::DestroyWindow(window);
            ::PostQuitMessage(0);
            return 0;
        }
        if (t_peer)
            if (const std::optional<LRESULT> answer = t_peer->m_handle(message, wParam, lParam)) return *answer;
        return ::DefWindowProc(window, message, wParam, lParam);
    }

    static inline thread_local PeerWindow* t_peer = nullptr;
    Handler m_handle;
    std::thread m_thread;
    HWND m_window = nullptr;
};

// The screen modes through the mode key and taps, beside the navigation stand-in: each mode puts
// the dialog and the picture where it belongs, tells the navigation program and keeps "PIPMODE".
class OzDmbModes : public OzDmbStart {
protected:
    // The program running, the navigation program up with that load time, and the picture in
    // its corner as the shell asks when the navigation program comes forward.
    void PictureBesideNavigation(std::string_view loadEndDelay)
    {
        StartOnChannelFile();
        ASSERT_TRUE(WaitLogged("running"));
        NavigationLoadEnd(loadEndDelay);
        StartNavigation();
        const size_t changes = ModeChanges();
        ::PostMessage(::FindWindow(nullptr, u"VOVI"), ::RegisterWindowMessage(u"OZ:MSG:M_CHANGEMODE"), 2, 0);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return ModeChanges() > changes; }, 10));
        ASSERT_TRUE(Rest());
    }
    // The unit at rest, the clock moved on through the waits of its programs (the shell's
    // arrangement of the windows for the picture beside the navigation program waits 300 ms).
    bool Rest()
    {
        return m_shell.WaitUntil([&] { return m_shell.Control().Idle(20); }, 10);
    }
    size_t ModeChanges() const
    {
        size_t count = 0;
        for (const std::string& line : DmbLines()) count += line.rfind("mode ", 0) == 0;
        return count;
    }
    std::vector<std::string> RivorLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : DebugLog())
            if (const size_t at = line.find("multimode request"); at != std::string::npos)
                lines.push_back(line.substr(at));
        return lines;
    }
    CRect DialogRect() const
    {
        CRect rect;
        ::GetWindowRect(::FindWindow(nullptr, u"VOVI"), &rect);
        return rect;
    }
};

TEST_F(OzDmbModes, EachModePutsThePictureWhereItBelongs)
{
    constexpr WPARAM kModeKey = 125;
    // A navigation program that stays loading: its load end would move the picture on its own.
    NavigationLoadEnd("never");
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    const HWND dmb = ::FindWindow(nullptr, u"VOVI");
    const UINT keyDown = ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN");
    const CRect normal(kAreaLeft, kAreaTop, kAreaLeft + kAreaWidth, kAreaTop + kAreaHeight), full(0, 0, 800, 480);
    enum Action { kKey, kTap, kNavigation, kStartMulti };
    struct Step {
        const char* what;
        Action action;
        CPoint tap;
        int mode;
        CRect dialog, picture;
        CPoint elsewhere;
        std::optional<uint32_t> startMulti;
        std::vector<std::string> rivor;  // the multi-mode requests the navigation program got so far
        // clang-format off
    } steps[] = {
        {"key: full screen", kKey, {}, 1, full, full, {790, 470}, std::nullopt, {}},
        {"key without navigation: normal", kKey, {}, 0, full, normal, {510, 80}, std::nullopt, {}},
        {"picture tap without navigation: full", kTap, {200, 200}, 1, full, full, {790, 470}, std::nullopt, {}},
        {"centre tap: normal", kTap, {400, 200}, 0, full, normal, {510, 80}, std::nullopt, {}},
        {"navigation up, picture tap: corner", kNavigation, {200, 200}, 2, {0, 0, 400, 240}, {0, 0, 400, 240},
         {510, 80}, 0u, {"multimode request 0", "multimode request 0"}},
        {"key from the corner: normal", kKey, {}, 0, full, normal, {510, 80}, 0u, {"multimode request 0", "multimode request 0"}},
        {"key: full screen", kKey, {}, 1, full, full, {790, 470}, 0u, {"multimode request 0", "multimode request 0"}},
        {"key with STARTMULTIMODE: multi", kStartMulti, {}, 5, {400, 135, 800, 480}, {400, 135, 800, 480}, {200, 80}, 1u,
         {"multimode request 0", "multimode request 0", "multimode request 1"}},
        {"key from multi: normal, remembered", kKey, {}, 0, full, normal, {510, 80}, 1u,
         {"multimode request 0", "multimode request 0", "multimode request 1", "multimode request 0"}},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const size_t before = ModeChanges();
        switch (step.action) {
        case kKey: ::PostMessage(dmb, keyDown, kModeKey, 0); break;
        case kStartMulti:
            m_shell.Control().SetNumber(u"OZDMB", u"STARTMULTIMODE", 1);
            ::PostMessage(dmb, keyDown, kModeKey, 0);
            break;
        case kNavigation:
            StartNavigation();
            // Rivor comes up over the program: the mode key brings the program back in full
            // screen, the centre tap returns to normal, and there the picture tap is made.
            ::PostMessage(dmb, keyDown, kModeKey, 0);
            ASSERT_TRUE(m_shell.WaitUntil([&] { return ModeChanges() >= before + 1; }, 10));
            ASSERT_TRUE(m_shell.Control().Idle());
            m_shell.Control().ClockAdvance(600);
            ASSERT_TRUE(m_shell.Control().Idle());
            m_shell.Control().Tap(400, 200);
            ASSERT_TRUE(m_shell.WaitUntil([&] { return ModeChanges() >= before + 2; }, 10));
            m_shell.Control().ClockAdvance(600);
            ASSERT_TRUE(m_shell.Control().Idle());
            m_shell.Control().Tap(step.tap.x, step.tap.y);
            break;
        case kTap: m_shell.Control().Tap(step.tap.x, step.tap.y); break;
        }
        ASSERT_TRUE(
            m_shell.WaitUntil([&] { return ModeChanges() > before + (step.action == kNavigation ? 2 : 0); }, 10));
        EXPECT_TRUE(Logged("mode " + std::to_string(step.mode))) << DmbLines().back();
        EXPECT_EQ(DmbLines().back(), "mode " + std::to_string(step.mode));
        EXPECT_EQ(DialogRect(), step.dialog);
        EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"PIPMODE"), static_cast<uint32_t>(step.mode));
        EXPECT_TRUE(m_shell.WaitUntil([&] { return PictureAt(step.picture, step.elsewhere); }, 50));
        if (step.startMulti) {
            EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"STARTMULTIMODE"), *step.startMulti);
        }
        // The navigation program logs the requests as it takes them.
        EXPECT_TRUE(m_shell.WaitUntil([&] { return RivorLines() == step.rivor; })) << RivorLines().size();
        // Past the tap guard.
        m_shell.Control().ClockAdvance(600);
        ASSERT_TRUE(m_shell.Control().Idle());
    }
}

// Back from the full screen to the normal one, as the start ends in it, the program waits for
// nothing: with the clock standing still the change ends with the dialog in place, redrawn and
// in front, and the picture comes back in its area once the dialog is drawn around it.
TEST_F(OzDmbModes, TheNormalScreenComesBackWithoutTheClockMoving)
{
    constexpr WPARAM kModeKey = 125;
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    const HWND dmb = ::FindWindow(nullptr, u"VOVI");
    const UINT keyDown = ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN");
    for (const int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        ::SetForegroundWindow(::FindWindow(nullptr, u"OzMain"));
        const size_t before = ModeChanges();
        ::PostMessage(dmb, keyDown, kModeKey, 0);
        // Into the full screen the shell is told, and its answer awaited on the unit's clock.
        ASSERT_TRUE(m_shell.WaitUntil([&] { return ModeChanges() > before; }, mode == 1 ? 10 : 0));
        EXPECT_EQ(DmbLines().back(), "mode " + std::to_string(mode));
        EXPECT_EQ(DialogRect(), CRect(0, 0, 800, 480));
        EXPECT_EQ(::GetForegroundWindow(), dmb);
        EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"PIPMODE"), static_cast<uint32_t>(mode));
    }
    EXPECT_TRUE(m_shell.WaitUntil([&] { return PictureAt(kArea, {510, 80}); }));
    EXPECT_EQ(m_shell.Control().BoardValue("layer 3 display 1"), 1u);
}

// The shell answers "OZ:MSG:ACTIVE" with its window arrangement, which makes the program on top
// the foreground window. A shell that does so at once, while the picture is being put in its
// corner beside the navigation program, leaves the picture in its corner each time.
TEST_F(OzDmbModes, AShellArrangingItsWindowsAtOnceLeavesThePictureInItsCorner)
{
    constexpr WPARAM kModeKey = 125;
    ScanAndSave();
    NavigationLoadEnd("never");
    const UINT command = ::RegisterWindowMessage(u"OZ:MSG:M_TPEG_COMMAND"),
               active = ::RegisterWindowMessage(u"OZ:MSG:ACTIVE");
    PeerWindow tpeg(u"TPEGSHELL", [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == command ? std::optional<LRESULT>(1) : std::nullopt;
    });
    PeerWindow shell(u"OzMain", [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != active) return std::nullopt;
        // Over and over, so that it falls anywhere in what OzDMB does next.
        if (wParam == 2 && lParam == 2)
            for (int i = 0; i < 300; ++i) ::SetForegroundWindow(::FindWindow(nullptr, u"VOVI"));
        return 0;
    });
    StartNavigation();
    StartDmb();
    ASSERT_TRUE(WaitLogged("started"));
    const HWND dmb = ::FindWindow(nullptr, u"VOVI");
    Advance(m_shell, 1000, 100);
    // The status control goes where the picture goes; once the picture runs it keeps only the
    // signal indicator at the picture's top-left corner.
    const auto statusCorner = [&] {
        CRect rect;
        ::GetWindowRect(::GetDlgItem(dmb, 0xFFFF), &rect);
        return rect.TopLeft();
    };
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        size_t changes = ModeChanges();
        ::PostMessage(dmb, ::RegisterWindowMessage(u"OZ:MSG:M_CHANGEMODE"), 2, 0);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return ModeChanges() > changes; }, 10));
        ASSERT_EQ(DmbLines().back(), "mode 2");
        EXPECT_EQ(DialogRect(), CRect(0, 0, 400, 240));
        EXPECT_EQ(statusCorner(), CPoint(0, 0));
        changes = ModeChanges();
        ::PostMessage(dmb, ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), kModeKey, 0);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return ModeChanges() > changes; }, 10));
        ASSERT_EQ(DmbLines().back(), "mode 0");
        ASSERT_EQ(statusCorner(), CPoint(kAreaLeft, kAreaTop));
    }
}

TEST_F(OzDmbModes, TheShellsRequestPutsThePictureInItsCornerWhereTapsMoveAndLeaveIt)
{
    // A navigation program that stays loading: only the shell's request moves the picture.
    PictureBesideNavigation("never");
    EXPECT_EQ(DmbLines().back(), "mode 2");
    EXPECT_EQ(DialogRect(), CRect(0, 0, 400, 240));
    EXPECT_TRUE(m_shell.WaitUntil([&] { return PictureAt({0, 0, 400, 240}, {510, 80}); }, 50));
    struct Step {
        const char* what;
        CPoint tap;
        CRect dialog;
        uint32_t corner, step;
    } steps[] = {
        {"bottom-right cell: to corner 3", {399, 239}, {400, 240, 800, 480}, 3, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Advance(m_shell, 600, 100);
        m_shell.Control().Tap(step.tap.x, step.tap.y);
        EXPECT_TRUE(m_shell.WaitUntil([&] { return DialogRect() == step.dialog; }, 100)) << DialogRect().left;
        EXPECT_TRUE(
            m_shell.WaitUntil([&] { return m_shell.Control().GetNumber(u"OZDMB", u"PIPPOS") == step.corner; }, 100));
        EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"REDUCESTEP"), step.step);
    }
    EXPECT_TRUE(m_shell.WaitUntil([&] { return PictureAt({400, 240, 800, 480}, {200, 80}); }, 50));
    // The centre cell is the mode key: back to the normal screen.
    Advance(m_shell, 600, 100);
    const size_t changes = ModeChanges();
    m_shell.Control().Tap(600, 360);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return ModeChanges() > changes; }, 10));
    EXPECT_EQ(DmbLines().back(), "mode 0");
    EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"STARTMULTIMODE"), 0u);
}

// Corner 3 at the first smaller size: the navigation program's screen around the picture.
TEST_F(OzDmbModes, ThePictureInCorner3AtTheFirstSmallerSize)
{
    PictureBesideNavigation("never");
    const CRect shrunk(480, 288, 800, 480);
    Advance(m_shell, 600, 100);
    m_shell.Control().Tap(399, 239);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return DialogRect() == CRect(400, 240, 800, 480); }, 100));
    ASSERT_TRUE(Rest());
    // The same corner again: one step smaller.
    m_shell.Control().Tap(790, 470);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return m_shell.Control().GetNumber(u"OZDMB", u"REDUCESTEP") == 1u; }, 100));
    ASSERT_TRUE(Rest());
    ASSERT_EQ(DialogRect(), shrunk);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return PictureAt(shrunk, {200, 80}); }, 50));
    EXPECT_TRUE(ScreenIs("pip_corner3_step1", {RECT{shrunk.left, shrunk.top, shrunk.right, shrunk.bottom}}));
}

// The navigation program's load end while the picture is in its corner puts the picture there
// again: where the taps left it, at the size they left it, and the unit comes to rest after.
TEST_F(OzDmbModes, TheNavigationProgramsLoadEndKeepsThePictureInTheCornerTheTapsChose)
{
    PictureBesideNavigation("5000");
    // The clock moves on through the program's waits in its moves, which keep the unit busy.
    const auto pass = [&](uint32_t ms) {
        for (uint32_t done = 0; done < ms; done += 100) {
            m_shell.Control().Idle(200);
            m_shell.Control().ClockAdvance(100);
        }
    };
    const CRect corner3(400, 240, 800, 480), shrunk(480, 288, 800, 480);
    pass(600);
    m_shell.Control().Tap(399, 239);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return DialogRect() == corner3; }, 100));
    // Past the move's wait, which holds the tap guard up.
    pass(1500);
    // The same corner again: one step smaller.
    m_shell.Control().Tap(790, 470);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return m_shell.Control().GetNumber(u"OZDMB", u"REDUCESTEP") == 1u; }, 100));
    ASSERT_TRUE(m_shell.Control().Idle());
    const size_t changes = ModeChanges();
    const auto loaded = [&] {
        for (const std::string& line : DebugLog())
            if (line.find("[RIVOR]load end") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(m_shell.WaitUntil([&] { return loaded() && ModeChanges() > changes; }, 100));
    pass(2000);
    ASSERT_TRUE(m_shell.Control().Idle());
    EXPECT_EQ(DmbLines().back(), "mode 2");
    EXPECT_EQ(DialogRect(), shrunk);
    EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"PIPPOS"), 3u);
    EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"REDUCESTEP"), 1u);
    EXPECT_TRUE(m_shell.WaitUntil([&] { return PictureAt(shrunk, {200, 80}); }, 50));
}

TEST_F(OzDmbModes, TheShellsRequestBeforeTheReceiverExistsIsAnsweredWhenTheStartCompletes)
{
    ScanAndSave();
    m_shell.StartShell();
    StartNavigation();
    StartDmb();
    // The window is up; with the clock standing, its start-up chain has not begun.
    ASSERT_TRUE(m_shell.WaitWindow(u"VOVI"));
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), ::RegisterWindowMessage(u"OZ:MSG:M_CHANGEMODE"), 2, 0);
    ASSERT_TRUE(WaitLogged("started"));
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Logged("mode 2"); }, 10));
    std::vector<std::string> modes;
    for (const std::string& line : DmbLines())
        if (line.rfind("mode ", 0) == 0) modes.push_back(line);
    EXPECT_EQ(modes, (std::vector<std::string>{"mode 0", "mode 2"}));
    EXPECT_TRUE(m_shell.WaitUntil([&] { return DialogRect() == CRect(0, 0, 400, 240); }, 10));
}

TEST_F(OzDmbModes, ThePanelOfTheNavigationProgramNarrowsOnlyTheFullScreenPictureOfTheProgramOnTop)
{
    constexpr UINT kNipMessage = 8599;
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    ASSERT_TRUE(m_shell.WaitUntil([&] { return m_shell.AppState() == u"0;2;"; }, 10));
    const HWND dmb = ::FindWindow(nullptr, u"VOVI");
    const auto narrowings = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : DmbLines())
            if (line.rfind("narrowed ", 0) == 0) lines.push_back(line.substr(9));
        return lines;
    };
    // In the normal screen the panel changes nothing.
    ::SendMessage(dmb, kNipMessage, 244, 0);
    EXPECT_EQ(DialogRect(), CRect(0, 0, 800, 480));
    ::PostMessage(dmb, ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), 125, 0);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Logged("mode 1"); }, 10));
    Advance(m_shell, 1000, 100);
    struct Step {
        WPARAM width;
        int dialogWidth;
        std::vector<std::string> narrowed;
    } steps[] = {
        {244, 556, {"556"}},
        {244, 556, {"556"}},         // the same panel again
        {300, 500, {"556", "500"}},  // any panel: 800 less its width
        {800, 500, {"556", "500"}},  // no panel is that wide: ignored
        {static_cast<WPARAM>(-20), 500, {"556", "500"}},
        {0, 800, {"556", "500"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(static_cast<long long>(step.width)));
        ::SendMessage(dmb, kNipMessage, step.width, 0);
        EXPECT_EQ(DialogRect(), CRect(0, 0, step.dialogWidth, 480));
        EXPECT_EQ(narrowings(), step.narrowed);
    }
    EXPECT_TRUE(m_shell.WaitUntil([&] { return PictureAt({0, 0, 800, 480}, {5, 470}); }, 50));
    // Narrowed, the picture fills what is left.
    ::SendMessage(dmb, kNipMessage, 300, 0);
    EXPECT_TRUE(m_shell.WaitUntil([&] { return PictureAt({0, 0, 500, 480}, {520, 80}); }, 50));
    // And so it does after a tuning, whatever the panel's width.
    const auto running = [&] {
        const std::vector<std::string> lines = DmbLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), "running"));
    };
    const size_t ran = running();
    for (WPARAM key : {40, 38}) {
        const size_t tunes = Tunes().size();
        ::PostMessage(dmb, ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), key, 0);
        ASSERT_TRUE(WaitTunes(tunes + 1));
    }
    EXPECT_EQ(Tunes().back(), "0 1");
    ASSERT_TRUE(m_shell.WaitUntil([&] { return running() >= ran + 1 && Logged("running"); }, 10));
    EXPECT_TRUE(m_shell.WaitUntil([&] { return PictureAt({0, 0, 500, 480}, {520, 80}); }, 50));
    ::SendMessage(dmb, kNipMessage, 0, 0);
    // Not on top of the shell's stack: ignored.
    m_shell.Control().SetString(u"OZMAIN", u"APPSTATE", u"0;2;1;");
    ::SendMessage(dmb, kNipMessage, 244, 0);
    EXPECT_EQ(DialogRect(), CRect(0, 0, 800, 480));
}

TEST_F(OzDmbModes, NavigationEventsMoveThePictureAndSilenceIt)
{
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    StartNavigation();
    const HWND dmb = ::FindWindow(nullptr, u"VOVI");
    constexpr UINT kNaviMessage = 8590;
    // The navigation program speaking: the program's sound stops, and comes back after.
    const auto heard = [&] {
        uint32_t loudest = 0;
        for (const auto& sound : m_shell.Control().SoundsHeard(true)) loudest = std::max<uint32_t>(loudest, sound.peak);
        return loudest;
    };
    EXPECT_TRUE(m_shell.WaitUntil([&] { return heard() > 0; }, 50));
    ::SendMessage(dmb, kNaviMessage, 1, 0);
    heard();
    Advance(m_shell, 300, 50);
    m_shell.Control().SoundsHeard(true);
    Advance(m_shell, 500, 50);
    EXPECT_EQ(heard(), 0u);
    ::SendMessage(dmb, kNaviMessage, 0, 0);
    EXPECT_TRUE(m_shell.WaitUntil([&] { return heard() > 0; }, 50));

    // MULTIMODE_MSG 1 while the program is the foreground window only notes the mode.
    ::SetForegroundWindow(dmb);
    ::SendMessage(dmb, kNaviMessage, 30, 1);
    EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"ScreenMode"), 5u);
    EXPECT_FALSE(Logged("mode 5"));
    // MULTIMODE_MSG 11 brings it beside the navigation program, on top; 10 puts it away.
    ::PostMessage(dmb, kNaviMessage, 30, 11);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Logged("mode 5"); }, 10));
    EXPECT_TRUE(
        m_shell.WaitUntil([&] { return DialogRect() == CRect(400, 135, 800, 480) && m_shell.Visible(u"VOVI"); }, 10));
    ::SendMessage(dmb, kNaviMessage, 30, 10);
    EXPECT_FALSE(m_shell.Visible(u"VOVI"));
    EXPECT_EQ(::GetForegroundWindow(), ::FindWindow(nullptr, u"Rivor"));
    // The navigation program's exit brings the normal screen back.
    const size_t before = ModeChanges();
    ::PostMessage(dmb, kNaviMessage, 10, 0);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return ModeChanges() > before; }, 10));
    EXPECT_EQ(DmbLines().back(), "mode 0");
    EXPECT_TRUE(
        m_shell.WaitUntil([&] { return m_shell.Visible(u"VOVI") && DialogRect() == CRect(0, 0, 800, 480); }, 10));
}

// A radio station's still fills the status control, which lies over the picture wherever it
// goes: taps on it reach the program and lead from mode to mode, and in each mode the slide and
// its label are drawn at the size the picture has there. The page slider shows only on the
// normal screen.
TEST_F(OzDmbModes, ARadioStationIsDrawnWholeInEachModeAndTapsOnItChangeTheMode)
{
    LoadStandingRadioAir();
    ASSERT_FALSE(HasFatalFailure());
    NavigationLoadEnd("never");
    StartOnChannelFile();
    TapRadio();
    m_shell.Control().ClockAdvance(1000);
    ASSERT_TRUE(m_shell.Control().Idle());
    ASSERT_TRUE(WaitSlideBand(0xE0, 0x40, 0x80));
    ASSERT_TRUE(WaitLabelDrawn());
    ASSERT_TRUE(Rest());
    EXPECT_TRUE(ScreenIs("radio_normal"));
    const HWND slider = ::GetDlgItem(::FindWindow(nullptr, u"VOVI"), 1013);
    const CRect full(0, 0, 800, 480), corner(0, 0, 400, 240), multi(400, 135, 800, 480);
    struct Step {
        const char* what;
        CPoint tap;
        int mode;
        CRect picture;
        const char* screen;
    } steps[] = {
        {"picture tap without navigation: full", {200, 200}, 1, full, "radio_full"},
        {"centre tap: normal", {400, 200}, 0, kArea, nullptr},
        {"navigation up, picture tap: corner", {200, 200}, 2, corner, "radio_pip"},
        {"the corner's centre cell: normal", {200, 120}, 0, kArea, nullptr},
        {"picture tap with STARTMULTIMODE: multi", {200, 200}, 5, multi, "radio_multi"},
        {"the multi area's centre cell: normal", {600, 307}, 0, kArea, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.mode == 2) {
            // The navigation program comes up over the program, which is brought back over it.
            StartNavigation();
            const HWND dmb = ::FindWindow(nullptr, u"VOVI");
            ASSERT_TRUE(m_shell.WaitUntil(
                [&] {
                    ::SetForegroundWindow(dmb);
                    return m_shell.Control().Idle() && ::WindowFromPoint(POINT{step.tap.x, step.tap.y}) == dmb;
                },
                100));
        }
        if (step.mode == 5) m_shell.Control().SetNumber(u"OZDMB", u"STARTMULTIMODE", 1);
        // Past the tap guard.
        Advance(m_shell, 600, 100);
        const size_t before = ModeChanges();
        m_shell.Control().Tap(step.tap.x, step.tap.y);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return ModeChanges() > before; }, 10));
        ASSERT_TRUE(Rest());
        EXPECT_EQ(DmbLines().back(), "mode " + std::to_string(step.mode));
        EXPECT_TRUE(SlideBand(0xE0, 0x40, 0x80, step.picture));
        EXPECT_TRUE(LabelDrawn(step.picture));
        EXPECT_EQ(::IsWindowVisible(slider) != FALSE, step.mode == 0);
        if (step.screen) {
            EXPECT_TRUE(ScreenIs(step.screen));
        }
    }
}

// Closed from multi mode: the navigation program leaves its multi layout, and the sound path is
// the one the other programs expect.
TEST_F(OzDmbModes, ClosingFromMultiModeEndsTheNavigationProgramsMultiLayout)
{
    NavigationLoadEnd("never");
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    StartNavigation();
    m_shell.Control().SetNumber(u"OZDMB", u"STARTMULTIMODE", 1);
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), ::RegisterWindowMessage(u"OZ:MSG:M_CHANGEMODE"), 2, 0);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Logged("mode 5"); }, 10));
    ASSERT_TRUE(Rest());
    ASSERT_TRUE(
        m_shell.WaitUntil([&] { return !RivorLines().empty() && RivorLines().back() == "multimode request 1"; }));
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), 128, 0);
    ASSERT_TRUE(m_shell.WaitWindow(u"VOVI", true, 50));
    EXPECT_TRUE(m_shell.WaitUntil([&] { return RivorLines().back() == "multimode request 0"; }));
    EXPECT_EQ(m_shell.Control().BoardValue("i2s mode"), 1u);
}

// A navigation program that hangs does not hang OzDMB when the picture goes beside it: here a
// "Rivor" of the test whose thread stops in a handler, as the stand-in's does at TPEG data.
TEST_F(OzDmbModes, AHungNavigationProgramDoesNotHoldThePictureGoingBesideIt)
{
    constexpr UINT kHang = WM_APP + 1;
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
    PeerWindow navigation(u"Rivor", [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != kHang) return std::nullopt;
        release.wait();
        return 0;
    });
    // Let go before the window's thread is joined, however the test ends.
    const std::unique_ptr<std::promise<void>, void (*)(std::promise<void>*)> letGo(
        &released, [](std::promise<void>* p) { p->set_value(); });
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    const HWND dmb = ::FindWindow(nullptr, u"VOVI");
    ::PostMessage(::FindWindow(nullptr, u"Rivor"), kHang, 0, 0);
    const size_t before = ModeChanges();
    ::PostMessage(dmb, ::RegisterWindowMessage(u"OZ:MSG:M_CHANGEMODE"), 2, 0);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return ModeChanges() > before; }, 10));
    EXPECT_EQ(DmbLines().back(), "mode 2");
    // And it goes on answering.
    DWORD_PTR answer = 0;
    EXPECT_NE(::SendMessageTimeout(dmb, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &answer), 0);
}

// Reverse gear: OzDMB releases its source, hides and starts the camera program, and rebuilds the
// same channel's picture when the gear comes out.
class OzDmbRearView : public OzDmbStart {
protected:
    static constexpr uint32_t kGearDebounceMs = 1500;
    static constexpr WPARAM kBackViewOn = 133, kBackViewOff = 135, kDown = 40;

    OzDmbRearView() { m_shell.LayAt("\\NAND Flash\\OzVideoIn.exe", OZ_VIDEOIN_PROGRAM); }

    // As in a car, the camera's signal comes and goes with the gear.
    void Gear(bool on)
    {
        m_shell.Control().BoardInput(oz::unit::board::kBoardCamera, on);
        m_shell.Control().BoardInput(oz::unit::board::kBoardGear, on);
    }
    // A key as the shell sends it, for cases that need the exact moment.
    void SendKey(WPARAM key)
    {
        ::SendMessage(::FindWindow(nullptr, u"VOVI"), ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), key, 0);
    }
    size_t Count(std::string_view line) const
    {
        const auto lines = DmbLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    bool CameraShown()
    {
        return !m_shell.Visible(u"VOVI") && m_shell.Visible(u"OzVideoIn") &&
               m_shell.Control().BoardValue("video input mode") == 4;
    }
    std::string Dump()
    {
        std::string text;
        for (const auto& w : m_shell.Control().Windows())
            text += w.title + " v" + std::to_string(w.visible) + " t" + std::to_string(w.topmost) + " " +
                    std::to_string(w.x) + "," + std::to_string(w.y) + " " + std::to_string(w.cx) + "x" +
                    std::to_string(w.cy) + "\n";
        for (const auto& v : m_shell.Control().BoardState()) text += v.name + "=" + std::to_string(v.value) + "\n";
        for (const auto& p : m_shell.Control().PlaneStamps())
            text +=
                "plane " + p.program + (p.showing ? " showing" : " ended") + " at " + std::to_string(p.unitMs) + "\n";
        const auto screen = m_shell.Control().Screenshot();
        const uint16_t p = screen.At(kAreaLeft + kAreaWidth / 2, kAreaTop + kAreaHeight / 6);
        text += "pixel " + std::to_string(p);
        return text;
    }
    // The program whose picture the video plane shows alone, and since when (unit clock).
    std::optional<std::pair<std::string, uint64_t>> OnPlane()
    {
        std::vector<std::pair<std::string, uint64_t>> showing;
        for (const auto& p : m_shell.Control().PlaneStamps()) {
            if (p.showing) showing.emplace_back(p.program, p.unitMs);
        }
        if (showing.size() != 1) return std::nullopt;
        return showing[0];
    }
    bool Shows(std::string_view program) { return OnPlane() && OnPlane()->first == program; }
    // A station's band a sixth down the picture area: channel 1's yellow one unless told.
    bool ChannelPicture(int r = 0xE0, int g = 0xC0, int b = 0x00)
    {
        const auto screen = m_shell.Control().Screenshot();
        return Near(screen.At(kAreaLeft + kAreaWidth / 2, kAreaTop + kAreaHeight / 6), r, g, b);
    }
};

// Twice in a row, on channel 1 so that a fall back to the first channel shows; a second yield
// while yielded does nothing.
TEST_F(OzDmbRearView, TheGearHandsTheScreenToTheCameraAndGivesTheSameChannelBack)
{
    StartOnChannelFile();
    m_shell.Control().Key(0x28);
    ASSERT_TRUE(WaitTunes(2));
    ASSERT_EQ(Tunes().back(), "1 1");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return Shows("OzDMB.exe") && ChannelPicture(); }, 50)) << Dump();
        const size_t tunes = Tunes().size();
        Gear(true);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return CameraShown() && Shows("OzVideoIn.exe"); }, 10)) << Dump();
        EXPECT_FALSE(ChannelPicture()) << "the source is released";
        SendKey(kBackViewOn);
        ASSERT_TRUE(m_shell.Control().Idle());
        EXPECT_EQ(Count("rear view"), static_cast<size_t>(round));
        EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"CChannel"), 1u);
        const uint64_t gearOff = m_shell.Control().ClockAdvance(kGearDebounceMs);
        Gear(false);
        ASSERT_TRUE(m_shell.WaitWindow(u"OzVideoIn", true, 100));
        ASSERT_TRUE(WaitTunes(tunes + 1));
        EXPECT_EQ(Tunes().back(), "1 1");
        EXPECT_EQ(Tunes().size(), tunes + 1);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return m_shell.Visible(u"VOVI") && Shows("OzDMB.exe"); }, 50)) << Dump();
        EXPECT_GE(OnPlane()->second, gearOff) << "a new first picture after the rear view";
        // The plane holds the picture before the window's key lets it be seen.
        EXPECT_TRUE(m_shell.WaitUntil([&] { return ChannelPicture(); }, 50)) << Dump();
        EXPECT_EQ(m_shell.AppState(), u"0;2;");
        m_shell.Control().ClockAdvance(kGearDebounceMs);
    }
}

// Beside the navigation program the start-up chain that follows a rear view keeps the channel
// watched, though it carries no TPEG (가람 TV's ensemble has none).
TEST_F(OzDmbRearView, AfterARearViewBesideTheNavigationProgramTheSameChannelComesBack)
{
    NavigationLoadEnd("never");
    StartOnChannelFile();
    const auto garam = std::find(m_labels.begin(), m_labels.end(), u"가람 TV");
    ASSERT_NE(garam, m_labels.end());
    const int index = static_cast<int>(garam - m_labels.begin());
    for (int i = 0; i < index; ++i) {
        const size_t tunes = Tunes().size();
        m_shell.Control().Key(0x28);
        ASSERT_TRUE(WaitTunes(tunes + 1));
    }
    ASSERT_EQ(Tunes().back(), std::to_string(index) + " 1");
    StartNavigation();
    ASSERT_TRUE(m_shell.Control().Idle());
    const size_t tunes = Tunes().size();
    Gear(true);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return CameraShown(); }, 10)) << Dump();
    m_shell.Control().ClockAdvance(kGearDebounceMs);
    Gear(false);
    ASSERT_TRUE(m_shell.WaitWindow(u"OzVideoIn", true, 100));
    ASSERT_TRUE(WaitTunes(tunes + 1));
    EXPECT_EQ(Tunes().back(), std::to_string(index) + " 1");
    Advance(m_shell, 4000, 100);
    EXPECT_FALSE(Logged("scan"));
}

// The shell sends the end of a rear view to every window: one that never yielded keeps the
// tuning it was about to make.
TEST_F(OzDmbRearView, AnEndWithoutABeginningKeepsAPendingTuning)
{
    StartOnChannelFile();
    const size_t tunes = Tunes().size();
    SendKey(kDown);
    SendKey(kBackViewOff);
    ASSERT_TRUE(WaitTunes(tunes + 1));
    EXPECT_EQ(Tunes().back(), "1 1");
    EXPECT_FALSE(Logged("rear view"));
}

// Between the receiver's creation and the loading of the stored channel the dialog holds only
// defaults: the stored channel survives the rear view and is the one tuned after it.
// Stored: television, channel 1; returns once OzDMB has made its receiver, before it loads them.
class OzDmbRearViewStartUp : public OzDmbRearView {
protected:
    void StartUntilTheReceiverIsMade()
    {
        ScanAndSave();
        m_shell.StartShell();
        m_shell.Control().SetNumber(u"OZDMB", u"DMBMODE", 1);
        m_shell.Control().SetNumber(u"OZDMB", u"CChannel", 1);
        StartDmb();
        ASSERT_TRUE(m_shell.WaitUntil([&] { return Logged("receiver"); }, 1));
    }
};

TEST_F(OzDmbRearViewStartUp, DuringTheStartUpTheStoredChannelIsKept)
{
    StartUntilTheReceiverIsMade();
    ASSERT_FALSE(HasFatalFailure());
    SendKey(kBackViewOn);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return CameraShown(); }, 10));
    EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"CChannel"), 1u);
    EXPECT_FALSE(Logged("started"));
    SendKey(kBackViewOff);
    ASSERT_TRUE(m_shell.WaitWindow(u"OzVideoIn", true, 100));
    ASSERT_TRUE(WaitLogged("started"));
    ASSERT_TRUE(WaitTunes(1));
    EXPECT_EQ(Tunes(), std::vector<std::string>{"1 1"});
    EXPECT_TRUE(m_shell.WaitUntil([&] { return m_shell.Visible(u"VOVI") && m_shell.AppState() == u"0;2;"; }, 10));
}

// Closed during the start-up, before the stored channel is loaded: the stored channel stays (the
// close saved the defaults over it).
TEST_F(OzDmbRearViewStartUp, AClosingDuringTheStartUpKeepsTheStoredChannel)
{
    StartUntilTheReceiverIsMade();
    ASSERT_FALSE(HasFatalFailure());
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(m_shell.WaitWindow(u"VOVI", true, 100));
    EXPECT_FALSE(Logged("started"));
    EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"CChannel"), 1u);
    EXPECT_EQ(m_shell.Control().GetNumber(u"OZDMB", u"DMBMODE"), 1u);
}

// A scan goes on behind the camera; its end, not a new start-up, brings the channels back.
TEST_F(OzDmbRearView, AScanGoesOnBehindTheCameraAndEndsAfterIt)
{
    m_shell.StartShell();
    StartDmb();
    ASSERT_TRUE(WaitLogged("scan"));
    Gear(true);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return CameraShown(); }, 10));
    // The air's scan ends behind the camera; its end waits for the gear.
    CBrodix reader;
    m_shell.Control().ClockAdvance(kGearDebounceMs);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return reader.IsScanEnd() && reader.GetScanIndex() >= 21; }, 100));
    EXPECT_FALSE(Logged("scan found"));
    Gear(false);
    ASSERT_TRUE(m_shell.WaitWindow(u"OzVideoIn", true, 100));
    ASSERT_TRUE(WaitLogged("scan found", 100));
    ASSERT_TRUE(WaitLogged("started"));
    ASSERT_TRUE(WaitTunes(1));
    EXPECT_EQ(Tunes(), std::vector<std::string>{"0 1"});
    EXPECT_EQ(Count("receiver"), 1u);
    EXPECT_TRUE(m_shell.WaitUntil([&] { return m_shell.Visible(u"VOVI") && m_shell.AppState() == u"0;2;"; }, 10));
}

// A failed tuning arms the rescan, which comes due while OzDMB has yielded to the camera: the
// scan starts once the camera is gone, in place of the tuning that the rear view's end makes, and
// its end tunes the first channel.
TEST_F(OzDmbRearView, ARescanThatComesDueBehindTheCameraStartsAfterIt)
{
    constexpr DWORD kTuneCode = 0xB9002014;
    StartOnChannelFile();
    ASSERT_TRUE(WaitLogged("running"));
    m_shell.Control().SetFailure("DMB1:", kTuneCode, true);
    m_shell.Control().Key(0x28);
    ASSERT_TRUE(WaitTunes(2));
    ASSERT_EQ(Tunes().back(), "1 0");
    Gear(true);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return CameraShown(); }, 10));
    m_shell.Control().SetFailure("DMB1:", kTuneCode, false);
    // Past the rescan's ten minutes in small steps, so that whatever it starts has time to run
    // (steps of 100 ms: two thousand round trips of 10 ms outran the time-out on a loaded machine).
    Advance(m_shell, 590000, 10000);
    Advance(m_shell, 20000, 100);
    EXPECT_FALSE(Logged("scan"));
    ASSERT_EQ(Count("rear view"), 1u);
    const size_t tunes = Tunes().size();
    const size_t running = Count("running");
    Gear(false);
    ASSERT_TRUE(m_shell.WaitWindow(u"OzVideoIn", true, 100));
    ASSERT_TRUE(WaitLogged("scan found", 100));
    ASSERT_TRUE(WaitTunes(tunes + 1));
    // The picture first: a unit clock run past the tuning's watchdog before a loaded machine's
    // graph runs would rightly tune once more.
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Count("running") > running; }, 10));
    Advance(m_shell, 20000, 1000);
    EXPECT_EQ(Count("scan"), 1u);
    const std::vector<std::string> all = Tunes();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(tunes), all.end()),
              std::vector<std::string>{"0 1"});
    EXPECT_TRUE(m_shell.WaitUntil([&] { return m_shell.Visible(u"VOVI") && ChannelPicture(0xE0, 0x20, 0x20); }, 50))
        << Dump();
}

// The begin comes while the tuning waits on "TPEGSHELL": OzDMB yields once that tuning is done.
TEST_F(OzDmbRearView, ABeginDuringATuningYieldsOnceTheTuningIsDone)
{
    ScanAndSave();
    // A "TPEGSHELL" whose first tuning answer comes after it has sent the rear view's begin to
    // OzDMB, as the shell does when the gear engages then.
    constexpr WPARAM kSetChannel = 3;
    bool yielded = false;
    PeerWindow peer(u"TPEGSHELL", [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != ::RegisterWindowMessage(u"OZ:MSG:M_TPEG_COMMAND")) return std::nullopt;
        if (wParam == kSetChannel && !yielded) {
            yielded = true;
            SendKey(kBackViewOn);
        }
        return 1;
    });
    StartDmb();
    ASSERT_TRUE(WaitTunes(1));
    EXPECT_FALSE(Logged("rear view"));
    ASSERT_TRUE(m_shell.WaitUntil([&] { return CameraShown(); }, 10));
    SendKey(kBackViewOff);
    ASSERT_TRUE(m_shell.WaitWindow(u"OzVideoIn", true, 100));
    ASSERT_TRUE(WaitTunes(2));
    EXPECT_EQ(Tunes(), (std::vector<std::string>{"0 1", "0 1"}));
    EXPECT_TRUE(m_shell.WaitUntil([&] { return m_shell.Visible(u"VOVI"); }, 10));
}

}  // namespace
}  // namespace ozdmb::test
