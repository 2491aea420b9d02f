// The board as the programs and a person meet it: its events reach the shell's hot keys once per
// change, the overlay written by another process shows on the screen with its enable, the mixer
// hears the click sounds as the codec state shapes them, and a removed card leaves the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <functional>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "common.h"
#include "oz/unit/board_protocol.h"
#include "oztestunit.h"
#include "ozuser.h"

namespace {

using oz::unitctl::TestUnit;

constexpr UINT kVkF11 = 0x7A;
constexpr UINT kVkF21 = 0x84;
constexpr UINT kVkF22 = 0x85;
constexpr UINT kVkF24 = 0x87;

std::vector<UINT>& HotKeysSeen()
{
    static std::vector<UINT> seen;
    return seen;
}

LRESULT Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HOTKEY) HotKeysSeen().push_back(HIWORD(lParam));
    if (message == WM_DESTROY) PostQuitMessage(0);
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all{0, 0, 800, 480};
        FillRect(dc, &all, red);
        DeleteObject(red);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class BoardTest : public ::testing::Test {
protected:
    BoardTest() { m_unit.UseInThisProcess(); }

    HWND Window(DWORD style)
    {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = Recorder;
        windowClass.lpszClassName = u"OzBoardRecorder";
        RegisterClass(&windowClass);
        HWND window = CreateWindowEx(0, u"OzBoardRecorder", u"recorder", style, 0, 0, 800, 480, nullptr, nullptr,
                                     nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Handles this thread's messages until `done` holds; only a message makes it hold.
    bool PumpUntil(const std::function<bool()>& done)
    {
        MSG msg;
        for (;;) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
            if (done()) return true;
            if (!WaitMessage()) return false;
        }
    }

    void Unitctl(const std::vector<std::string>& args)
    {
        const auto result = m_unit.Unitctl(args);
        ASSERT_EQ(result.status, 0) << result.err;
    }

    size_t Count(UINT vk) const { return static_cast<size_t>(std::count(HotKeysSeen().begin(), HotKeysSeen().end(), vk)); }

    TestUnit m_unit;
};

TEST_F(BoardTest, GearAndCardEventsPressTheShellsHotKeysOncePerChange)
{
    HotKeysSeen().clear();
    HWND shell = Window(WS_POPUP);
    for (const auto& [id, vk] : std::vector<std::pair<int, UINT>>{
             {0x2022, kVkF11}, {0x2032, kVkF21}, {0x2033, kVkF22}, {0x2035, kVkF24}}) {
        ASSERT_TRUE(RegisterHotKey(shell, id, MOD_KEYUP, vk));
    }

    Unitctl({"gear", "on"});
    EXPECT_NE(CCommon::GetGPIO(93), 0u);
    Unitctl({"gear", "on"});  // no change, no key
    Unitctl({"gear", "off"});
    // Keys arrive in order: once the release of the gear is in, every press before it is too.
    ASSERT_TRUE(PumpUntil([&] { return Count(kVkF24) == 1; }));
    EXPECT_EQ(Count(kVkF22), 1u);
    EXPECT_EQ(CCommon::GetGPIO(93), 0u);

    Unitctl({"storage", "sd", "lock"});
    Unitctl({"storage", "sd", "unlock"});
    Unitctl({"earphone", "in"});
    ASSERT_TRUE(PumpUntil([&] { return Count(kVkF11) == 1; }));
    EXPECT_EQ(Count(kVkF21), 1u) << "write-protect presses its key once, its release nothing";
    EXPECT_EQ(CCommon::GetGPIO(46), 0u);
    EXPECT_NE(CCommon::GetGPIO(89), 0u);
    EXPECT_EQ(HotKeysSeen().size(), 4u);
}

TEST_F(BoardTest, AnOverlayFromASecondProcessShowsOverTheWindowsWithLayerZero)
{
    // A red full-screen window on a thread of its own, so that its thread waits for messages
    // and the unit can become idle while this one asks.
    std::promise<HWND> made;
    std::thread painter([&] {
        made.set_value(Window(WS_POPUP | WS_VISIBLE));
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    });
    HWND window = made.get_future().get();
    // The shell's start-up: the user-interface layer off, the overlay placed.
    ASSERT_TRUE(CCommon::SetDisplayDeviceEnable(0, 0, 1));
    ASSERT_TRUE(CCommon::SetLayerWindow(0, 330, 720, 480, 1));
    const auto peer = oz::unitctl::RunProgram(OZ_BOARD_PEER, {"overlay"});
    ASSERT_EQ(peer.status, 0) << peer.out << peer.err;

    constexpr uint16_t kRed = 0xF800;
    constexpr uint16_t kWhite = 0xFFFF;
    ASSERT_TRUE(m_unit.Control().Idle());
    auto shot = m_unit.Control().Screenshot();
    EXPECT_EQ(shot.At(100, 400), kRed) << "the overlay is off: the window shows";

    ASSERT_TRUE(CCommon::SetDisplayDeviceEnable(0, 1, 1));
    ASSERT_TRUE(m_unit.Control().Idle());
    shot = m_unit.Control().Screenshot();
    // The 720-pixel layer sits in the middle of the 800-pixel screen, at the rows it was placed.
    EXPECT_EQ(shot.At(40, 330), kWhite);
    EXPECT_EQ(shot.At(399, 479), kWhite);
    EXPECT_EQ(shot.At(400, 400), kRed) << "black is transparent";
    EXPECT_EQ(shot.At(100, 329), kRed) << "nothing above the overlay's place";
    EXPECT_EQ(shot.At(39, 400), kRed) << "nothing left of it";
    EXPECT_EQ(shot.At(760, 400), kRed) << "nothing right of it";

    ASSERT_TRUE(CCommon::SetBacklight(CCommon::BacklightValue(0)));
    ASSERT_TRUE(m_unit.Control().Idle());
    shot = m_unit.Control().Screenshot();
    EXPECT_NE(shot.At(500, 100), kRed);
    EXPECT_NE(shot.At(500, 100), 0) << "dimmed, not dark";
    PostMessage(window, WM_CLOSE, 0, 0);
    painter.join();
}

class ClickSoundTest : public BoardTest {
protected:
    ClickSoundTest()
    {
        const auto sounds = m_unit.Root() / "NAND Flash" / "Sound";
        std::filesystem::create_directories(sounds);
        std::filesystem::copy(OZ_SOUNDS_DIR, sounds, std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    }

    // The peak the sink heard of one click.
    uint32_t ClickPeak()
    {
        m_unit.Control().SoundsHeard(true);
        CCommon::PlayClickSound();
        const auto heard = m_unit.Control().SoundsHeard(true);
        EXPECT_EQ(heard.size(), 1u);
        if (heard.size() != 1) return ~0u;
        EXPECT_EQ(heard[0].source, "\\NAND Flash\\Sound\\ClickSound3.wav");
        EXPECT_GT(heard[0].frames, 0u);
        return heard[0].peak;
    }
};

TEST_F(ClickSoundTest, TheSinkHearsClicksAsTheCodecStateShapesThem)
{
    const DWORD three = 3;
    CCommon::WriteSetting(_T("OZSETUP"), _T("Button Sound"), 4, &three);

    ASSERT_TRUE(CCommon::SetVolume(CCommon::VolumeValue(11)));
    const uint32_t loud = ClickPeak();
    EXPECT_GT(loud, 10000u);
    ASSERT_TRUE(CCommon::SetVolume(CCommon::VolumeValue(5)));
    const uint32_t middle = ClickPeak();
    EXPECT_GT(middle, 0u);
    EXPECT_LT(middle, loud);
    ASSERT_TRUE(CCommon::SetVolume(CCommon::VolumeValue(0)));
    EXPECT_EQ(ClickPeak(), 0u);

    ASSERT_TRUE(CCommon::SetVolume(CCommon::VolumeValue(11)));
    ASSERT_TRUE(CCommon::SetMute(1));
    EXPECT_EQ(ClickPeak(), 0u);
    ASSERT_TRUE(CCommon::SetMute(0));
    CCommon::SetAudioOutput(0);
    EXPECT_EQ(ClickPeak(), 0u);
    CCommon::SetAudioOutput(1);
    EXPECT_EQ(ClickPeak(), loud);
}

TEST_F(ClickSoundTest, DistinctFilesAndNothingForMissingOnes)
{
    std::vector<uint32_t> frames;
    for (DWORD n = 1; n <= 9; ++n) {
        CCommon::WriteSetting(_T("OZSETUP"), _T("Button Sound"), 4, &n);
        m_unit.Control().SoundsHeard(true);
        CCommon::PlayClickSound();
        const auto heard = m_unit.Control().SoundsHeard(true);
        ASSERT_EQ(heard.size(), 1u) << n;
        EXPECT_EQ(heard[0].source, "\\NAND Flash\\Sound\\ClickSound" + std::to_string(n) + ".wav");
        frames.push_back(heard[0].frames);
    }
    EXPECT_EQ(std::set<uint32_t>(frames.begin(), frames.end()).size(), 9u) << "nine different sounds";

    for (const DWORD off : {0u, 10u, 0xFFFFFFFFu}) {
        CCommon::WriteSetting(_T("OZSETUP"), _T("Button Sound"), 4, &off);
        CCommon::PlayClickSound();
    }
    EXPECT_FALSE(sndPlaySound(_T("\\NAND Flash\\Sound\\NoSuch.wav"), SND_ASYNC | SND_NODEFAULT));
    std::filesystem::remove(m_unit.Root() / "NAND Flash" / "Sound" / "ClickSound1.wav");
    const DWORD one = 1;
    CCommon::WriteSetting(_T("OZSETUP"), _T("Button Sound"), 4, &one);
    CCommon::PlayClickSound();
    EXPECT_TRUE(m_unit.Control().SoundsHeard().empty());
}

TEST_F(BoardTest, ARemovedCardLeavesTheRootAndWakesItsWatcher)
{
    const auto card = m_unit.Root() / "SDMMC Card";
    std::filesystem::create_directories(card / "AUDIO");
    std::ofstream(card / "AUDIO" / ".oz-copy-Ab12Cd") << "half a copy";
    HANDLE watch = FindFirstChangeNotificationW(_T("\\"), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
    ASSERT_NE(watch, INVALID_HANDLE_VALUE);

    Unitctl({"storage", "sd", "out"});
    EXPECT_EQ(WaitForSingleObject(watch, 10000), WAIT_OBJECT_0);
    WIN32_FIND_DATA found;
    EXPECT_EQ(FindFirstFile(_T("\\SDMMC Card\\*.*"), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CCommon::GetGPIO(45), 1u);

    ASSERT_TRUE(FindNextChangeNotification(watch));
    Unitctl({"storage", "sd", "in"});
    EXPECT_EQ(WaitForSingleObject(watch, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(std::filesystem::is_directory(card / "AUDIO")) << "the card comes back as it went";
    EXPECT_FALSE(std::filesystem::exists(card / "AUDIO" / ".oz-copy-Ab12Cd")) << "less what a cut copy left";
    EXPECT_EQ(CCommon::GetGPIO(45), 0u);
    FindCloseChangeNotification(watch);
}

}  // namespace
