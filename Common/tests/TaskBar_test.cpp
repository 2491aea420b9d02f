// The task bar: its rules on their own, and the bar as a child of a program's window on a
// private unit with a manual clock: what it sends to the board for the stored settings, where it
// sits, what it paints, and what a touch on it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common.h"
#include "ozcom.h"
#include "oztestunit.h"
#include "program_unit.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace {

using oz::test::PumpUntil;
using oz::test::TestUnit;
using oz::test::TestUnitOptions;

// ---- The rules --------------------------------------------------------------------------------

TEST(TaskBarRules, IconStateFollowsEarphoneRouteAndMute)
{
    // Each case gives the expected icon state for the routes 0, 1 and 2. Unmuted, route 1 gives 1
    // with or without an earphone. Muted, it gives 4 either way. So for the FM transmitter the
    // earphone never changes the icon.
    struct Case {
        DWORD earphone;
        DWORD mute;
        int states[3];  // for the routes 0, 1, 2
    };
    const Case cases[] = {
        {0, 0, {0, 1, 2}}, {0, 1, {3, 4, 5}},     {1, 0, {6, 1, 8}},
        {1, 1, {7, 4, 9}}, {5, 0x100, {7, 4, 9}},  // any non-zero value counts
    };
    for (const Case& c : cases) {
        // The loop index is both the route passed in and the index into states, which is why the
        // array has exactly three entries.
        for (DWORD output = 0; output < 3; ++output) {
            EXPECT_EQ(TaskBarIconState(output, c.earphone, c.mute), c.states[output])
                << "earphone " << c.earphone << ", mute " << c.mute << ", output " << output;
        }
        // A route past 2, up to the largest DWORD, yields the no-icon value rather than an index
        // past the icon table.
        EXPECT_EQ(TaskBarIconState(3, c.earphone, c.mute), TASKBAR_NO_ICON_STATE);
        EXPECT_EQ(TaskBarIconState(0xFFFFFFFF, c.earphone, c.mute), TASKBAR_NO_ICON_STATE);
    }
    // The icon table is checked by file name at states 3 and 9, for both the normal and the
    // pressed picture.
    EXPECT_EQ(std::u16string(TASKBAR_ICONS[3].normal), u"spk_NM_bt.bmp");
    EXPECT_EQ(std::u16string(TASKBAR_ICONS[3].pressed), u"spk_NA_bt.bmp");
    EXPECT_EQ(std::u16string(TASKBAR_ICONS[9].pressed), u"headfmt_MA_bt.bmp");
}

// The stored value becomes a level, the level a figure, and the figure a digit layout. Level n
// shows n × 9 up to 10, which shows 90, and 11 shows 100. One digit sits at x 102. Two digits
// start at 96 and three at 90, each digit 13 further right, so the figure stays centred.
TEST(TaskBarRules, VolumeFigureStaysOnTheScaleAndCentred)
{
    struct Case {
        DWORD stored;
        int figure;
        std::vector<std::pair<int, int>> digits;  // digit, x
    };
    const Case cases[] = {
        {0, 0, {{0, 102}}},
        {1, 9, {{9, 102}}},
        {2, 18, {{1, 96}, {8, 109}}},
        {10, 90, {{9, 96}, {0, 109}}},
        {11, 100, {{1, 90}, {0, 103}, {0, 116}}},
        // Stored values off the scale: the nearest end, never a figure with no place.
        {12, 100, {{1, 90}, {0, 103}, {0, 116}}},
        {0x7FFFFFFF, 100, {{1, 90}, {0, 103}, {0, 116}}},
        {0xFFFFFFFF, 0, {{0, 102}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // SCOPED_TRACE prints the stored value with any failure, since several cases share one
        // expected figure.
        const int figure = TaskBarVolumeFigure(TaskBarVolumeLevel(c.stored));
        EXPECT_EQ(figure, c.figure);
        const TaskBarFigureLayout layout = TaskBarFigureDigits(figure);
        std::vector<std::pair<int, int>> digits;
        // The layout is flattened into (digit, x) pairs so the whole layout, including its count,
        // is compared at once.
        for (int i = 0; i < layout.count; ++i) digits.emplace_back(layout.digits[i].digit, layout.digits[i].x);
        EXPECT_EQ(digits, c.digits);
    }
}

// Forward steps 0→1→2→0 and backward steps the other way. A start off the scale (3 or the largest
// DWORD) steps as route 2 does: 0 forward and 1 backward.
TEST(TaskBarRules, OutputStepsRoundBothWays)
{
    struct Case {
        DWORD from;
        DWORD forward;
        DWORD backward;
    };
    const Case cases[] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {3, 0, 1}, {0xFFFFFFFF, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(TaskBarNextOutput(c.from, FALSE), c.forward) << c.from;
        EXPECT_EQ(TaskBarNextOutput(c.from, TRUE), c.backward) << c.from;
    }
}

// ---- The bar in a program's window -------------------------------------------------------------

constexpr uint32_t GPIO_ON = 0xE2002430;
constexpr uint32_t GPIO_OFF = 0xE200242C;
constexpr uint32_t CODEC_MUTE = 0xF0002018;
constexpr uint32_t CODEC_REGISTER = 0xF0002010;
// The settings store's own request codes. Sent drops log entries with these two codes so only the
// bar's board and codec traffic is compared.
constexpr uint32_t SETTING_READ = 0xE2002464;
constexpr uint32_t SETTING_WRITE = 0xE2002468;

// The folder ends in a backslash so a bare file name can be appended, as ShowsIcon and ShowsDigit
// do.
const CString IMAGES = _T("\\NAND Flash\\skin\\Common\\img\\");

// A program's main window, counting the touches that reach it.
class CHostWnd : public CWnd {
public:
    // Releases that reach the host. A tap handled by the bar must leave this at 0. A release after
    // sliding off the bar must raise it to 1.
    int m_ups = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LBUTTONUP) ++m_ups;
        // The host only counts. Every message still goes to CWnd's handling.
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The bar with its state open to the test and its touches counted.
class CTestTaskBar : public CTaskBar {
public:
    using CTaskBar::m_bExternalPower;
    using CTaskBar::m_bPressed;
    using CTaskBar::m_bShell;
    using CTaskBar::m_nIconState;
    int m_downs = 0;
    int m_moves = 0;
    int m_ups = 0;
    // The counters rise after CTaskBar has handled the message. A PumpUntil waiting on a counter
    // therefore already sees the bar's own state, such as m_bPressed, updated.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = CTaskBar::WindowProc(message, wParam, lParam);
        if (message == WM_LBUTTONDOWN) ++m_downs;
        if (message == WM_MOUSEMOVE) ++m_moves;
        if (message == WM_LBUTTONUP) ++m_ups;
        return result;
    }
};

// Stands in for the volume overlay's window. The message's id is the unit's, asked for by name
// once the unit is there (a static initialiser of this test program runs before any unit).
class CVolumeWnd : public CWnd {
public:
    // One entry per show request, holding its wParam and lParam. A tap with the overlay open is
    // expected to add exactly {1, 0}.
    std::vector<std::pair<WPARAM, LPARAM>> m_shows;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RegisterWindowMessage(u"OZ:MSG:M_VOLUME_SHOW")) {
            m_shows.emplace_back(wParam, lParam);
            // Returning here keeps the show request away from CWnd's default handling.
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A board or codec request with its input read as words.
struct Request {
    std::string device;
    uint32_t code;
    // The input bytes packed four at a time, low byte first.
    std::vector<uint32_t> words;
    // Defaulted equality lets whole vectors of requests be compared with EXPECT_EQ.
    bool operator==(const Request&) const = default;
};

// Lets gtest print a mismatched request. Code and words are shown in hex, then the stream goes
// back to decimal so later output is unaffected.
std::ostream& operator<<(std::ostream& out, const Request& r)
{
    out << r.device << " " << std::hex << r.code << " [";
    for (const uint32_t w : r.words) out << " " << w;
    return out << " ]" << std::dec;
}

class TaskBarTest : public ::testing::Test {
protected:
    // Each test gets its own unit with default options. It is used in this process before the
    // program root is prepared, so the stored settings and skin pictures land in this unit.
    TaskBarTest() : m_unit(TestUnitOptions{})
    {
        m_unit.UseInThisProcess();
        EXPECT_GE(PrepareProgramUnit(m_unit.Root()), 0);
    }
    ~TaskBarTest() override
    {
        // Only windows that were actually created are destroyed. The bar is a child of the host
        // and goes with it. Temporary CWnd wrappers are deleted only after the windows are gone.
        if (m_volume.m_hWnd) m_volume.DestroyWindow();
        if (m_host.m_hWnd) m_host.DestroyWindow();
        AfxDeleteTempObjects();
        CoUninitialize();
    }

    // The program's window with its bar, everything drawn.
    void Open(LPCTSTR title)
    {
        // The host covers the 800 × 480 screen at the origin, so the bar's screen rectangle equals
        // its place in the host.
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr));
        // The bar is created with an empty rectangle. It sets its own place, as
        // PlacesItselfByItsParentsTitle shows.
        ASSERT_TRUE(m_bar.Create(_T("STATIC"), _T("taskbar"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &m_host, 0));
        // Dispatching the queued messages lets the first paint happen, so pixel checks read a
        // drawn bar.
        Drain();
    }
    void OpenVolumeOverlay()
    {
        ASSERT_TRUE(m_volume.CreateEx(0, nullptr, _T("OzVol"), WS_POPUP, 0, 0, 800, 480, nullptr, nullptr));
    }

    // PeekMessage never blocks: Drain returns as soon as the queue is empty.
    static void Drain()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }

    // Writes a four-byte DWORD under OZSETUP. A zero result fails the calling test.
    void Store(LPCTSTR name, DWORD value) { ASSERT_NE(CCommon::WriteSetting(_T("OZSETUP"), name, 4, &value), 0u); }
    uint32_t Board(const std::string& name) { return m_unit.Control().BoardValue(name); }
    // Sent(mark) reports only log entries after this sequence number, so each case sees only its
    // own requests.
    uint64_t Mark() { return m_unit.Control().LastLogSequence(); }
    // The board and codec requests since the mark, leaving out the settings store's.
    std::vector<Request> Sent(uint64_t mark)
    {
        std::vector<Request> sent;
        for (const auto& entry : m_unit.Control().Log({}, mark)) {
            if (entry.code == SETTING_READ || entry.code == SETTING_WRITE) continue;
            std::vector<uint32_t> words(entry.input.size() / 4);
            // Byte i goes into word i / 4, shifted by 8 × (i % 4). Bytes 54 00 00 00 thus read as
            // the word 84.
            for (size_t i = 0; i < entry.input.size(); ++i) words[i / 4] |= uint32_t{entry.input[i]} << (8 * (i % 4));
            sent.push_back({entry.device, entry.code, words});
        }
        return sent;
    }
    std::vector<std::string> SoundsHeard()
    {
        std::vector<std::string> sources;
        // The tests call this once to set aside earlier sounds. They then expect later calls to
        // report only new ones.
        for (const auto& sound : m_unit.Control().SoundsHeard(true)) sources.push_back(sound.source);
        return sources;
    }

    // Every pixel of the picture's cell that is not magenta shows at (x, y) of the bar.
    ::testing::AssertionResult Shows(const CString& picturePath, CRect cell, int x, int y)
    {
        const HBITMAP picture = SHLoadDIBitmap(picturePath);
        if (!picture) return ::testing::AssertionFailure() << "no picture";
        // An empty cell means the whole picture, sized from its BITMAP.
        if (cell.IsRectEmpty()) {
            BITMAP info{};
            ::GetObject(picture, sizeof info, &info);
            cell = CRect(0, 0, info.bmWidth, info.bmHeight);
        }
        const HDC source = CreateCompatibleDC(nullptr);
        // The picture must be selected into a memory DC before GetPixel can read it. The bar's own
        // DC supplies what is on screen.
        const HGDIOBJ old = SelectObject(source, picture);
        const HDC shown = ::GetDC(m_bar.m_hWnd);
        int compared = 0;
        int differing = 0;
        CPoint first;
        for (int py = cell.top; py < cell.bottom; ++py) {
            for (int px = cell.left; px < cell.right; ++px) {
                const COLORREF colour = GetPixel(source, px, py);
                // Colours are compared after To565 on both sides, so colours equal at that depth
                // count as equal. Key-coloured pixels are skipped as transparent.
                if (To565(colour) == 0xF81F) continue;
                ++compared;
                // The post-increment records the first differing pixel only, when differing is
                // still 0.
                if (To565(GetPixel(shown, x + px - cell.left, y + py - cell.top)) != To565(colour) && !differing++)
                    first = CPoint(px, py);
            }
        }
        ::ReleaseDC(m_bar.m_hWnd, shown);
        // The old bitmap is selected back before the DC and the picture are deleted.
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(picture);
        // A cell that is all key colour proves nothing, so it counts as a failure.
        if (compared == 0) return ::testing::AssertionFailure() << "nothing but the key";
        if (differing) {
            return ::testing::AssertionFailure()
                   << differing << " of " << compared << " pixels differ, first at " << first.x << "," << first.y;
        }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult ShowsIcon(LPCTSTR name) { return Shows(IMAGES + name, CRect(), 0, 0); }
    ::testing::AssertionResult ShowsDigit(int digit, int x)
    {
        // Digit d is the strip's slice from TASKBAR_DIGIT_WIDTH × d to TASKBAR_DIGIT_WIDTH × (d +
        // 1), shown at x on the digit row. For example, 9 at 96 is the tens digit of 90.
        return Shows(IMAGES + _T("timedatenum.bmp"),
                     CRect(TASKBAR_DIGIT_WIDTH * digit, 0, TASKBAR_DIGIT_WIDTH * (digit + 1), TASKBAR_DIGIT_HEIGHT), x,
                     TASKBAR_DIGIT_Y);
    }

    // Declared first, the unit is built before the windows and outlives them.
    TestUnit m_unit;
    CHostWnd m_host;
    CTestTaskBar m_bar;
    CVolumeWnd m_volume;
};

TEST_F(TaskBarTest, PlacesItselfByItsParentsTitle)
{
    struct Case {
        const char16_t* title;
        bool shell;
        CRect place;
    };
    // Only the exact title "OzMain" makes the bar the shell's. A different case or a trailing
    // space does not. The shell's bar sits one pixel up and left, at (634, −1). Every other bar
    // fills 635–800 × 0–42.
    const Case cases[] = {
        {u"OzMain", true, CRect(634, -1, 799, 41)},
        {u"ozmain", false, CRect(635, 0, 800, 42)},
        {u"OzMain ", false, CRect(635, 0, 800, 42)},
        {u"OzAudio", false, CRect(635, 0, 800, 42)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(oz::ToUtf8(c.title));
        const uint64_t mark = Mark();
        CWnd host;
        ASSERT_TRUE(host.CreateEx(0, nullptr, c.title, WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr));
        CTestTaskBar bar;
        ASSERT_TRUE(bar.Create(_T("STATIC"), _T("taskbar"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &host, 0));
        EXPECT_EQ(bar.m_bShell, c.shell);
        CRect place;
        bar.GetWindowRect(&place);
        EXPECT_EQ(place, c.place);
        // The first refresh comes before the title is looked at: it only reads.
        for (const Request& r : Sent(mark)) EXPECT_NE(r.device, "I2S1:") << r;
        // Destroying the host each round leaves only one window with a given title, and takes the
        // bar with it.
        host.DestroyWindow();
    }
}

// The shell's bar programs line 84 and the codec from the stored values, in that order.
TEST_F(TaskBarTest, TheShellProgramsTheCodecAndLinesFromTheStore)
{
    struct Case {
        const char* name;
        std::optional<DWORD> output;  // none: never stored
        DWORD earphone, mute, volume, avOut;
        std::vector<Request> sent;
        int state;
    };
    const auto line84 = [](bool on) { return Request{"TBT0:", on ? GPIO_ON : GPIO_OFF, {84}}; };
    const auto mute = [](uint32_t m) { return Request{"I2S1:", CODEC_MUTE, {m}}; };
    const auto reg = [](uint32_t r, uint32_t v) { return Request{"I2S1:", CODEC_REGISTER, {r, v}}; };
    const std::vector<Case> cases = {
        {"nothing stored but the volume: FM and loudspeaker",
         std::nullopt,
         0,
         0,
         9,
         0,
         {line84(false), mute(0), reg(7, 0x0400), reg(9, 0x0800)},
         2},
        {"loudspeaker", 0, 0, 0, 11, 0, {line84(false), mute(0), reg(7, 0), reg(9, 0x8000)}, 0},
        {"loudspeaker muted, earphone", 0, 1, 1, 11, 0, {line84(true), mute(1), reg(9, 0x8000)}, 7},
        {"loudspeaker, earphone on the external output",
         0,
         1,
         0,
         3,
         1,
         {line84(false), mute(0), reg(7, 0x1500), reg(9, 0x8000)},
         6},
        {"FM transmitter, earphone", 1, 1, 0, 5, 0, {line84(true), mute(1), reg(9, 0x0800)}, 1},
        {"FM transmitter muted", 1, 0, 1, 5, 0, {line84(false), mute(1), reg(9, 0x8000)}, 4},
        {"FM and loudspeaker, earphone", 2, 1, 0, 0, 0, {line84(true), mute(0), reg(7, 0x1F00), reg(9, 0x0800)}, 8},
        {"FM and loudspeaker muted, earphone", 2, 1, 1, 0, 0, {line84(true), mute(1), reg(9, 0x8000)}, 9},
        {"FM and loudspeaker muted", 2, 0, 1, 0, 0, {line84(false), mute(1), reg(9, 0x8000)}, 5},
        {"a route the unit does not have: line 84 only, the icon stays", 3, 1, 0, 9, 0, {line84(true)}, 5},
        // A volume off the scale takes the loudest or quietest register, never one past the table.
        {"volume above the scale", 0, 0, 0, 40, 0, {line84(false), mute(0), reg(7, 0), reg(9, 0x8000)}, 0},
        {"volume below the scale", 2, 0, 0, 0xFFFFFFFF, 0, {line84(false), mute(0), reg(7, 0x1F00), reg(9, 0x0800)}, 2},
    };
    Open(_T("OzMain"));
    ASSERT_TRUE(m_bar.m_bShell);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.output) Store(_T("Output"), *c.output);
        Store(_T("earphone"), c.earphone);
        Store(_T("Mute"), c.mute);
        Store(_T("Volume"), c.volume);
        Store(_T("AVOut"), c.avOut);
        const uint64_t mark = Mark();
        m_bar.UpdateAudioState();
        EXPECT_EQ(Sent(mark), c.sent);
        EXPECT_EQ(m_bar.m_nIconState, c.state);
    }
    EXPECT_EQ(Board("line 84"), 0u);
    EXPECT_EQ(Board("mute"), 0u);
    EXPECT_EQ(Board("codec reg 7"), 0x1F00u);
    EXPECT_EQ(Board("codec reg 9"), 0x0800u);
}

// Every other program only reads: no codec request, and line 84 goes off without an earphone.
TEST_F(TaskBarTest, OtherProgramsOnlyChooseTheirIcon)
{
    Open(_T("OzAudio"));
    // The store is new, so Output has never been written.
    EXPECT_EQ(m_bar.m_nIconState, 2) << "\"Output\" missing is the FM transmitter and loudspeaker";

    struct Case {
        DWORD output, earphone, mute;
        bool line84Off;
        int state;
    };
    const Case cases[] = {
        {0, 0, 0, true, 0},  {0, 1, 1, false, 7}, {1, 1, 0, false, 1},
        {2, 1, 0, false, 8}, {2, 0, 1, true, 5},  {7, 0, 0, true, 5},  // no such route: the icon stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.output << "/" << c.earphone << "/" << c.mute);
        Store(_T("Output"), c.output);
        Store(_T("earphone"), c.earphone);
        Store(_T("Mute"), c.mute);
        const uint64_t mark = Mark();
        m_bar.UpdateAudioState();
        std::vector<Request> expected;
        if (c.line84Off) expected.push_back({"TBT0:", GPIO_OFF, {84}});
        EXPECT_EQ(Sent(mark), expected);
        EXPECT_EQ(m_bar.m_nIconState, c.state);
    }
}

TEST_F(TaskBarTest, CycleOutputStoresTheNextRouteAndAppliesIt)
{
    Open(_T("OzMain"));
    Store(_T("Output"), 0);
    // TRUE steps backward, so 0 becomes 2. FALSE then goes 2→0→1. Each step stores the route and
    // updates the icon.
    m_bar.CycleOutput(TRUE);
    EXPECT_EQ(m_unit.Control().GetNumber(u"OZSETUP", u"Output"), 2u);
    EXPECT_EQ(m_bar.m_nIconState, 2);
    m_bar.CycleOutput(FALSE);
    EXPECT_EQ(m_unit.Control().GetNumber(u"OZSETUP", u"Output"), 0u);
    m_bar.CycleOutput(FALSE);
    EXPECT_EQ(m_unit.Control().GetNumber(u"OZSETUP", u"Output"), 1u);
    EXPECT_EQ(m_bar.m_nIconState, 1);
    // Nothing else is stored here, yet the board shows route 1's register 9 value and mute, so
    // each step reached the codec.
    EXPECT_EQ(Board("codec reg 9"), 0x0800u) << "the new route reached the codec";
    EXPECT_EQ(Board("mute"), 1u);
}

// The stored level picks the backlight; a level off the five-step table takes its nearest end.
TEST_F(TaskBarTest, BrightnessComesFromTheLevelOfThePowerSource)
{
    struct Case {
        BOOL external;
        std::optional<DWORD> level;
        uint32_t backlight;
    };
    // Without a stored level, external power gives 255 and battery gives 50. Level 5, one past the
    // table, gives the top's 255. The largest DWORD gives the bottom's 20.
    const Case cases[] = {
        {TRUE, std::nullopt, 255}, {FALSE, std::nullopt, 50}, {TRUE, 1, 30}, {FALSE, 0, 20}, {TRUE, 3, 80},
        {FALSE, 5, 255},           {TRUE, 0xFFFFFFFF, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.external << " " << c.level.value_or(99));
        // The level is stored under the name for the chosen power source. A case without a level
        // leans on nothing stored yet under that name.
        if (c.level) Store(c.external ? _T("BrightnessOut") : _T("BrightnessIn"), *c.level);
        m_bar.ApplyBrightness(c.external);
        EXPECT_EQ(m_bar.m_bExternalPower, c.external != FALSE);
        EXPECT_EQ(Board("backlight"), c.backlight);
    }
}

TEST_F(TaskBarTest, PaintsTheBackgroundTheIconAndTheVolume)
{
    // Settings are stored before Open so the first paint uses them. Earphone, muted and
    // loudspeaker give state 7 (head_MN_bt.bmp). Volume 10 shows 90.
    Store(_T("Output"), 0);
    Store(_T("earphone"), 1);
    Store(_T("Mute"), 1);
    Store(_T("Volume"), 10);
    Open(_T("OzAudio"));
    EXPECT_TRUE(ShowsIcon(_T("head_MN_bt.bmp")));
    EXPECT_TRUE(ShowsDigit(9, 96));
    EXPECT_TRUE(ShowsDigit(0, 109));
    EXPECT_TRUE(Shows(IMAGES + _T("taskbar_bg.bmp"), CRect(130, 0, 165, 42), 130, 0)) << "the skin's background";

    // The label right of the figure reads at arm's length: its letters stand at least as tall as
    // the digits beside them, inside the bar and clear of the widest figure (which ends at 129).
    const auto inkRows = [&](int left, int right) {
        const HDC shown = ::GetDC(m_bar.m_hWnd);
        // The pixel at (150, 3) is taken as the bar colour. A row counts as inked when any pixel
        // in the column range differs from it.
        const COLORREF bar = GetPixel(shown, 150, 3);
        int top = 42, bottom = -1;
        for (int y = 1; y < 41; ++y)
            for (int x = left; x < right; ++x)
                if (GetPixel(shown, x, y) != bar) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ::ReleaseDC(m_bar.m_hWnd, shown);
        // The height runs from the first to the last inked row, or 0 when no row in 1–40 has ink.
        return bottom < top ? 0 : bottom - top + 1;
    };
    EXPECT_GE(inkRows(130, 165), inkRows(96, 122)) << "the label as tall as the figure";
    EXPECT_EQ(inkRows(130, 131), 0) << "a column of bar between the figure and the label";

    struct Case {
        DWORD volume;
        std::vector<std::pair<int, int>> digits;
    };
    // 99 lies above the scale and shows 100, like 11.
    const Case cases[] = {
        {11, {{1, 90}, {0, 103}, {0, 116}}}, {1, {{9, 102}}}, {0, {{0, 102}}}, {99, {{1, 90}, {0, 103}, {0, 116}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        Store(_T("Volume"), c.volume);
        m_bar.UpdateAudioState();
        for (const auto& [digit, x] : c.digits) EXPECT_TRUE(ShowsDigit(digit, x)) << digit << " at " << x;
    }

    // A missing picture draws nothing, and the rest still shows.
    Store(_T("Mute"), 0);
    // The picture for state 6 (earphone, loudspeaker, unmuted) is removed from this unit's skin.
    // The state still changes, and the figure still paints.
    fs::remove(m_unit.Root() / "NAND Flash" / "skin" / "Common" / "img" / "head_N_bt.bmp");
    m_bar.UpdateAudioState();
    EXPECT_EQ(m_bar.m_nIconState, 6);
    EXPECT_TRUE(ShowsDigit(1, 90));
}

// A tap clicks, and shows the volume overlay when there is one.
TEST_F(TaskBarTest, ATapClicksAndShowsTheVolumeOverlay)
{
    Open(_T("OzAudio"));
    // Sounds from opening are set aside.
    SoundsHeard();

    // (700, 20) lies inside the bar's 635–800 × 0–42.
    m_unit.Control().Tap(700, 20);
    ASSERT_TRUE(PumpUntil([&] { return m_bar.m_ups == 1; }));
    EXPECT_EQ(SoundsHeard(), std::vector<std::string>{"\\NAND Flash\\Sound\\ClickSound1.wav"})
        << "without an overlay the tap only clicks";

    OpenVolumeOverlay();
    // (790, 40) is near the corner but still inside the bar.
    m_unit.Control().Tap(790, 40);
    ASSERT_TRUE(PumpUntil([&] { return m_bar.m_ups == 2; }));
    EXPECT_EQ(SoundsHeard().size(), 1u);
    EXPECT_EQ(m_volume.m_shows, (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}}));
    EXPECT_FALSE(m_bar.m_bPressed);
    // The bar keeps the tap's release, so none reaches the host.
    EXPECT_EQ(m_host.m_ups, 0);
}

// Pressed, the bar shows the pressed picture; a finger that slides off lets go of it, and its
// release outside neither clicks nor opens the overlay.
TEST_F(TaskBarTest, APressThatSlidesOffDoesNothing)
{
    // Route 1 shows the FM transmitter pictures, fmt_N_bt normally and fmt_A_bt when pressed.
    Store(_T("Output"), 1);
    Open(_T("OzAudio"));
    OpenVolumeOverlay();
    SoundsHeard();
    ASSERT_TRUE(ShowsIcon(_T("fmt_N_bt.bmp")));

    m_unit.Control().Press(700, 20);
    ASSERT_TRUE(PumpUntil([&] { return m_bar.m_downs == 1; }));
    EXPECT_TRUE(m_bar.m_bPressed);
    EXPECT_TRUE(ShowsIcon(_T("fmt_A_bt.bmp")));

    // y 200 lies below the bar's 42 rows, so the move leaves it.
    m_unit.Control().Move(700, 200);
    ASSERT_TRUE(PumpUntil([&] { return m_bar.m_moves > 0 && !m_bar.m_bPressed; }));
    EXPECT_TRUE(ShowsIcon(_T("fmt_N_bt.bmp")));
    m_unit.Control().Release(700, 200);
    ASSERT_TRUE(PumpUntil([&] { return m_host.m_ups == 1; })) << "the release goes to the window under it";

    // The bar never counts the release, so there is no click and no overlay.
    EXPECT_EQ(m_bar.m_ups, 0);
    EXPECT_TRUE(SoundsHeard().empty());
    EXPECT_TRUE(m_volume.m_shows.empty());
}

TEST_F(TaskBarTest, RunProgramStartsAProgramAndClearsTheNavigationLineFirst)
{
    CTaskBar bar;
    uint64_t mark = Mark();
    // A missing file on NAND Flash fails without any board request, and so do null arguments.
    EXPECT_FALSE(bar.RunProgram(_T("\\NAND Flash\\NoSuch.exe"), _T("")));
    EXPECT_TRUE(Sent(mark).empty());
    EXPECT_FALSE(bar.RunProgram(nullptr, nullptr));

    mark = Mark();
    EXPECT_FALSE(bar.RunProgram(_T("\\SDMMC Card\\Rivor\\Rivor.exe"), _T(""))) << "not on this card";
    EXPECT_EQ(Sent(mark), (std::vector<Request>{{"TBT0:", GPIO_OFF, {56}}}));

    // A program that is there gets its parameters: touch makes the file it is given.
    fs::create_symlink("/usr/bin/touch", m_unit.Root() / "NAND Flash" / "Touch.exe");
    const fs::path made = m_unit.Scratch() / "made by touch";
    ASSERT_TRUE(bar.RunProgram(_T("\\NAND Flash\\Touch.exe"), CString(oz::ToUtf16(made.string()).c_str())));
    // The file is polled for up to 1000 × 10 ms, about 10 s of real time.
    for (int i = 0; i < 1000 && !fs::exists(made); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // another process, on real time
    }
    EXPECT_TRUE(fs::exists(made));
}

}  // namespace
