// The board as the programs and a person meet it: its events reach the shell's hot keys once per
// change, the overlay written by another process shows on the screen with its enable, the mixer
// hears the click sounds as the codec state shapes them, and a removed card leaves the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common.h"
#include "oz/unit/board_protocol.h"
#include "oztestunit.h"
#include "ozuser.h"
#include "wait_until.h"

namespace {

using oz::test::PumpUntil;

using oz::test::TestUnit;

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

    void Unitctl(const std::vector<std::string>& args)
    {
        const auto result = m_unit.Unitctl(args);
        ASSERT_EQ(result.status, 0) << result.err;
    }

    size_t Count(UINT vk) const
    {
        return static_cast<size_t>(std::count(HotKeysSeen().begin(), HotKeysSeen().end(), vk));
    }

    TestUnit m_unit;
};

TEST_F(BoardTest, GearAndCardEventsPressTheShellsHotKeysOncePerChange)
{
    HotKeysSeen().clear();
    HWND shell = Window(WS_POPUP);
    for (const auto& [id, vk] :
         std::vector<std::pair<int, UINT>>{{0x2022, kVkF11}, {0x2032, kVkF21}, {0x2033, kVkF22}, {0x2035, kVkF24}}) {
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
    const auto peer = oz::test::RunProgram(OZ_BOARD_PEER, {"overlay"});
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
        std::filesystem::copy(
            OZ_SOUNDS_DIR, sounds,
            std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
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

// Every click plays the sound stored at that moment, whoever stored it, while a click after a
// click with nothing stored between them does not ask the store again.
TEST_F(ClickSoundTest, EachClickPlaysTheStoredChoiceAndAsksTheStoreOnlyAfterAChange)
{
    constexpr uint32_t kSettingRead = 0xE2002464;
    // The sound the click played and the settings reads it made.
    const auto click = [this]() -> std::pair<std::string, int> {
        const uint64_t mark = m_unit.Control().LastLogSequence();
        m_unit.Control().SoundsHeard(true);
        CCommon::PlayClickSound();
        int reads = 0;
        for (const auto& entry : m_unit.Control().Log("TBT0:", mark)) reads += entry.code == kSettingRead ? 1 : 0;
        const auto heard = m_unit.Control().SoundsHeard(true);
        return {heard.size() == 1 ? heard[0].source : std::to_string(heard.size()) + " sounds", reads};
    };
    const auto sound = [](int n) { return "\\NAND Flash\\Sound\\ClickSound" + std::to_string(n) + ".wav"; };
    using Click = std::pair<std::string, int>;

    const DWORD three = 3;
    CCommon::WriteSetting(_T("OZSETUP"), _T("Button Sound"), 4, &three);
    EXPECT_EQ(click(), Click(sound(3), 1));
    EXPECT_EQ(click(), Click(sound(3), 0));
    EXPECT_EQ(click(), Click(sound(3), 0));

    // Another process's write, on its own connection to the unit.
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OzSetup", u"Button Sound", 5));
    EXPECT_EQ(click(), Click(sound(5), 1));
    EXPECT_EQ(click(), Click(sound(5), 0));
    // Any change may be the one: another value's write is read past too.
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OzSetup", u"Volume", 9));
    EXPECT_EQ(click(), Click(sound(5), 1));
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OZSETUP", u"Button Sound", 0));
    EXPECT_EQ(click(), Click("0 sounds", 1));
    EXPECT_EQ(click(), Click("0 sounds", 0));

    // The unit started again has a store of its own, whatever it was told before.
    m_unit.Stop();
    m_unit.Start();
    m_unit.UseInThisProcess();
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OzSetup", u"Button Sound", 7));
    EXPECT_EQ(click(), Click(sound(7), 1));
    EXPECT_EQ(click(), Click(sound(7), 0));
}

// A file played once and then changed, in whatever way, sounds as a file never played before that
// holds what it holds now. Each change comes after the file was played well after its last change,
// when what was read of it could be kept.
TEST_F(ClickSoundTest, APlayedFileSoundsAsItIsNow)
{
    using Bytes = std::vector<char>;
    const auto sounds = m_unit.Root() / "NAND Flash" / "Sound";
    const auto read = [&](const char* name) {
        std::ifstream in(sounds / name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto write = [](const std::filesystem::path& to, const Bytes& bytes) {
        std::ofstream(to, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    struct Played {
        BOOL ok;
        DWORD error;
        std::vector<oz::unit::SoundHeard> heard;
    };
    const auto play = [&](const std::u16string& path) {
        m_unit.Control().SoundsHeard(true);
        SetLastError(0);
        const BOOL ok = sndPlaySound(path.c_str(), SND_ASYNC | SND_NODEFAULT);
        const DWORD error = ok ? 0 : GetLastError();
        return Played{ok, error, m_unit.Control().SoundsHeard(true)};
    };
    // Beyond the granularity of the file's time stamps.
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(120)); };

    const Bytes nine = read("ClickSound9.wav");
    const Bytes one = read("ClickSound1.wav");
    constexpr size_t kHeader = 44;  // the generated clicks: RIFF, fmt and data headers, then 16-bit samples
    Bytes silent = nine, quiet = nine;
    std::fill(silent.begin() + kHeader, silent.end(), 0);
    for (size_t i = kHeader; i + 1 < quiet.size(); i += 2) {
        const auto sample =
            static_cast<int16_t>(static_cast<uint8_t>(quiet[i]) | static_cast<uint8_t>(quiet[i + 1]) << 8);
        const auto lower = static_cast<uint16_t>(sample / 4);
        quiet[i] = static_cast<char>(lower & 0xFF);
        quiet[i + 1] = static_cast<char>(lower >> 8);
    }
    const Bytes spoiled(one.size(), 'x');

    const auto file = sounds / "Played.wav";
    const auto renamedOver = [&](const Bytes& bytes) {
        const auto beside = sounds / "Beside.wav";
        write(beside, bytes);
        std::filesystem::last_write_time(beside, std::filesystem::last_write_time(file));
        std::filesystem::rename(beside, file);
    };
    const struct {
        const char* change;
        std::function<void()> apply;
        const Bytes* now;  // none: the file is gone
    } cases[] = {
        {"rewritten in place, the same length", [&] { write(file, silent); }, &silent},
        {"renamed over, the same length and time", [&] { renamedOver(quiet); }, &quiet},
        {"rewritten, another length", [&] { write(file, one); }, &one},
        {"spoiled", [&] { write(file, spoiled); }, &spoiled},
        {"removed", [&] { std::filesystem::remove(file); }, nullptr},
    };

    ASSERT_TRUE(CCommon::SetVolume(CCommon::VolumeValue(11)));
    write(file, nine);
    settle();
    const Played first = play(u"\\NAND Flash\\Sound\\Played.wav");
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(first.heard.size(), 1u);
    ASSERT_GT(first.heard[0].peak, 0u);
    Played last = first;
    int fresh = 0;
    for (const auto& c : cases) {
        // Played once more, as a key repeats it, before it changes.
        EXPECT_EQ(play(u"\\NAND Flash\\Sound\\Played.wav").ok, last.ok) << c.change;
        c.apply();
        const std::string freshName = "Fresh" + std::to_string(++fresh) + ".wav";
        if (c.now) write(sounds / freshName, *c.now);
        settle();
        const Played now = play(u"\\NAND Flash\\Sound\\Played.wav");
        const Played never = play(u"\\NAND Flash\\Sound\\" + std::u16string(freshName.begin(), freshName.end()));
        last = now;
        EXPECT_EQ(now.ok, never.ok) << c.change;
        EXPECT_EQ(now.error, never.error) << c.change;
        ASSERT_EQ(now.heard.size(), never.heard.size()) << c.change;
        for (size_t i = 0; i < now.heard.size(); ++i) {
            EXPECT_EQ(now.heard[i].frames, never.heard[i].frames) << c.change;
            EXPECT_EQ(now.heard[i].peak, never.heard[i].peak) << c.change;
        }
        // The oracle itself: what was written is what a fresh file plays.
        if (c.now == &spoiled || !c.now) {
            EXPECT_FALSE(now.ok) << c.change;
        } else if (c.now != &one) {
            EXPECT_EQ(now.heard.at(0).peak == 0, c.now == &silent) << c.change;
            EXPECT_LT(now.heard.at(0).peak, first.heard[0].peak / 2) << c.change;
        }
    }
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
