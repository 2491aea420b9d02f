// The process and navigation-key helpers and the storage watcher on a private headless unit:
// windows of this test process stand in for "Rivor", the video window and the watcher's owner.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "ShellCommon.h"
#include "oz/unit/board_protocol.h"
#include "oztestunit.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace {

using oz::test::PumpUntil;

using oz::test::TestUnit;

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
};

std::vector<Received> g_received;
// The storage watcher's owner does what the shell's OnStorageChange does.
CStorageState g_storage;
UINT g_keyDown = 0;

LRESULT Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_received.push_back(Received{window, message, wParam});
    if (message == WM_STORAGE_CHANGE) {
        if (const int key = g_storage.Refresh()) PostMessage(HWND_BROADCAST, g_keyDown, key, 0);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class ShellUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_unit = std::make_unique<TestUnit>();
        m_unit->UseInThisProcess();
        g_received.clear();
        g_keyDown = RegisterWindowMessage(OZMSG_KEYDOWN);
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = Recorder;
        windowClass.lpszClassName = u"ShellCommonRecorder";
        RegisterClass(&windowClass);
    }
    void TearDown() override { StopStorageWatch(); }

    TestUnit& Unit() { return *m_unit; }
    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }

    HWND Window(const char16_t* title, DWORD style = WS_POPUP | WS_VISIBLE)
    {
        HWND window =
            CreateWindowEx(0, u"ShellCommonRecorder", title, style, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        return window;
    }
    size_t Count(HWND window, UINT message, std::optional<WPARAM> wParam = std::nullopt) const
    {
        size_t count = 0;
        for (const auto& r : g_received)
            count += r.window == window && r.message == message && (!wParam || r.wParam == *wParam);
        return count;
    }
    // A program file (any content: only its presence is looked for) at a device path below the root.
    void PlaceFile(const fs::path& relative)
    {
        fs::create_directories((Unit().Root() / relative).parent_path());
        std::ofstream(Unit().Root() / relative) << "program";
    }

private:
    std::unique_ptr<TestUnit> m_unit;
};

// The cases that hold the unit clock still and move it themselves.
class ShellUnitManualClock : public ShellUnit {};

// ---- Navigation keys ----------------------------------------------------------------------------

TEST_F(ShellUnit, NaviKeysPostTheKeyTableToRivorAndForeignCodesNothing)
{
    HWND navi = Window(u"Rivor");
    for (int code : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, -2, 0x7FFFFFFF}) SendNaviKey(code);
    constexpr UINT kSentinel = WM_USER + 7;
    PostMessage(navi, kSentinel, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Count(navi, kSentinel) == 1; }));

    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const auto& r : g_received)
        if (r.window == navi && (r.message == WM_KEYUP || r.message == WM_KEYDOWN))
            keys.emplace_back(r.message, r.wParam);
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYUP, 0xC3},       {WM_KEYUP, 0xC4}, {WM_KEYDOWN, VK_UP},   {WM_KEYUP, 0xC1}, {WM_KEYDOWN, VK_LEFT},
        {WM_KEYDOWN, VK_RIGHT}, {WM_KEYUP, 0xC8}, {WM_KEYDOWN, VK_DOWN}, {WM_KEYUP, 0xC2},
    };
    EXPECT_EQ(keys, expected);
}

TEST_F(ShellUnit, NaviCloseBringsRivorForwardBeforeItsCloseKey)
{
    HWND navi = Window(u"Rivor");
    HWND other = Window(u"OzAudio");
    ASSERT_TRUE(SetForegroundWindow(other));
    SendNaviKey(NAVIKEYCODE_CLOSE);
    ASSERT_TRUE(PumpUntil([&] { return Count(navi, WM_KEYUP, NAVIKEY_CLOSE) == 1; }));
    EXPECT_EQ(GetForegroundWindow(), navi);
}

TEST_F(ShellUnit, NaviSelectInjectsEnterOnEveryCall)
{
    HWND navi = Window(u"Rivor");
    HWND other = Window(u"OzAudio");
    ASSERT_TRUE(SetForegroundWindow(other));
    for (int i = 0; i < 3; ++i) SendNaviKey(NAVIKEYCODE_SELECT);
    // Input keeps its order: once this key has come, every Enter before it has too.
    keybd_event(VK_F1, 0, KEYEVENTF_SILENT, 0);
    ASSERT_TRUE(PumpUntil([&] { return Count(navi, WM_KEYDOWN, VK_F1) == 1; }));
    EXPECT_EQ(Count(navi, WM_KEYDOWN, VK_RETURN), 3u);
    EXPECT_EQ(Count(navi, WM_KEYUP, VK_RETURN), 3u);
    EXPECT_EQ(Count(other, WM_KEYDOWN, VK_RETURN), 0u);
    EXPECT_EQ(GetForegroundWindow(), navi);
}

// ---- Program files ------------------------------------------------------------------------------

TEST_F(ShellUnit, CheckAppFileFindsProgramsWithoutABox)
{
    PlaceFile("NAND Flash/OzAudio.exe");
    PlaceFile("NAND Flash/OzDMB.exe");
    PlaceFile("SDMMC Card/Rivor/Rivor.exe");
    EXPECT_TRUE(CheckAppFile(APP_AUDIO));
    EXPECT_TRUE(CheckAppFile(APP_DMB));
    // OzVideoIn's file is not looked for.
    EXPECT_TRUE(CheckAppFile(APP_VIDEOIN));
    // Ids from elsewhere are refused without a box.
    for (AppId foreign : {-1, 13, 14, 1000}) EXPECT_FALSE(CheckAppFile(foreign)) << foreign;
    EXPECT_EQ(FindWindow(nullptr, u"OzMessage"), nullptr);

    // The navigation program about to start hides the video window; once it runs, it does not.
    HWND video = Window(kVideoWindowName);
    EXPECT_TRUE(CheckAppFile(APP_NAVI));
    EXPECT_FALSE(IsWindowVisible(video));
    ShowWindow(video, SW_SHOW);
    Window(u"Rivor");
    EXPECT_TRUE(CheckAppFile(APP_NAVI));
    EXPECT_TRUE(IsWindowVisible(video));
}

TEST_F(ShellUnit, CheckAppFileShowsTheMissingFileBoxAndFails)
{
    const fs::path skins = Unit().Root() / "NAND Flash" / "skin";
    fs::create_directories(skins);
    fs::copy(OZ_SKINS_DIR, skins, fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    std::atomic<bool> boxSeen = false;
    std::thread closer([&] {
        oz::unitctl::UnitControl control(Unit().Socket());
        control.WaitWindow("OzMessage");
        boxSeen = true;
        PostMessage(FindWindow(nullptr, u"OzMessage"), WM_CLOSE, 0, 0);
    });
    const BOOL found = CheckAppFile(APP_PHOTO);
    closer.join();
    EXPECT_FALSE(found);
    EXPECT_TRUE(boxSeen);
}

TEST_F(ShellUnit, ExecuteStartsTheProgramFileWithItsArgument)
{
    EXPECT_FALSE(Execute(u"\\NAND Flash\\Missing.exe", nullptr));
    // A program of the host laid at a device path: it writes its argument where we can read it.
    const fs::path script = Unit().Root() / "NAND Flash" / "Echo.exe";
    fs::create_directories(script.parent_path());
    const fs::path out = Unit().Scratch() / "argument";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << out.string() << ".tmp' && mv '" << out.string()
                          << ".tmp' '" << out.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    ASSERT_TRUE(Execute(u"\\NAND Flash\\Echo.exe", u"\\SDMMC Card\\음악 01.mp3"));
    oz::test::ProgramResult wait =
        oz::test::RunProgram("/bin/sh", {"-c", "while [ ! -e '" + out.string() + "' ]; do sleep 0.01; done"});
    ASSERT_EQ(wait.status, 0);
    std::ifstream in(out);
    std::string argument((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(argument, "\\SDMMC Card\\음악 01.mp3");
}

// ---- Storage watcher ----------------------------------------------------------------------------

TEST_F(ShellUnit, UsbDiskInAndOutBroadcastOnceEachAndOtherFoldersNothing)
{
    namespace board = oz::unit::board;
    // Media with something on them, taken out before the watch starts.
    std::ofstream(Unit().Root() / "SDMMC Card" / "a.mp3") << "a";
    fs::create_directories(Unit().Root() / "이동식디스크");
    std::ofstream(Unit().Root() / "이동식디스크" / "b.mp3") << "b";
    Control().BoardInput(board::kBoardSdCard, false);
    Control().BoardInput(board::kBoardUsbDisk, false);

    HWND owner = Window(u"OzMain");
    HWND listener = Window(u"OzAudio");
    g_storage.Init();
    ASSERT_FALSE(g_storage.m_bSDCard);
    ASSERT_FALSE(g_storage.m_bUSBDisk);
    ASSERT_TRUE(StartStorageWatch(owner));

    auto changes = [&] { return Count(owner, WM_STORAGE_CHANGE); };
    Control().BoardInput(board::kBoardUsbDisk, true);
    ASSERT_TRUE(PumpUntil([&] { return Count(listener, g_keyDown) == 1; }));
    EXPECT_TRUE(g_storage.m_bUSBDisk);

    size_t seen = changes();
    Control().BoardInput(board::kBoardSdCard, true);
    ASSERT_TRUE(PumpUntil([&] { return changes() > seen; }));
    EXPECT_TRUE(g_storage.m_bSDCard);
    seen = changes();
    fs::create_directory(Unit().Root() / "Other");
    ASSERT_TRUE(PumpUntil([&] { return changes() > seen; }));

    Control().BoardInput(board::kBoardUsbDisk, false);
    ASSERT_TRUE(PumpUntil([&] { return Count(listener, g_keyDown) == 2; }));
    EXPECT_FALSE(g_storage.m_bUSBDisk);

    std::vector<WPARAM> keys;
    for (const auto& r : g_received)
        if (r.window == listener && r.message == g_keyDown) keys.push_back(r.wParam);
    EXPECT_EQ(keys, (std::vector<WPARAM>{OZKEY_USB_IN, OZKEY_USB_OUT}));
    StopStorageWatch();
    EXPECT_EQ(GetStorageWatchState(), StorageWatchState::Stopped);
}

// The stop is asked for while the clock stands still; it must come back without the clock
// moving at all, the thread woken and ended.
void StopWithoutTheClockMoving()
{
    const DWORD started = GetTickCount();
    std::atomic<bool> returned = false;
    std::thread stopper([&] {
        StopStorageWatch();
        returned = true;
    });
    // A stop that never returns fails here rather than hanging the test.
    oz::test::WaitUntil([&] { return returned.load(); },
                        {.limit = std::chrono::seconds(30), .pause = {}, .between = [] { std::this_thread::yield(); }});
    if (!returned) {
        stopper.detach();
        FAIL() << "the stop waited for the clock";
    }
    stopper.join();
    EXPECT_EQ(GetTickCount(), started);
    EXPECT_EQ(GetStorageWatchState(), StorageWatchState::Stopped);
}

TEST_F(ShellUnitManualClock, StopReturnsWithoutTheClockMoving)
{
    HWND owner = Window(u"OzMain");
    ASSERT_TRUE(StartStorageWatch(owner));
    StopWithoutTheClockMoving();
}

TEST_F(ShellUnitManualClock, StopReturnsWithoutTheClockMovingWithoutANotification)
{
    HWND owner = Window(u"OzMain");
    ASSERT_TRUE(StartStorageWatch(owner, u"\\No Such Folder"));
    StopWithoutTheClockMoving();
    // A second watch starts from cleared flags.
    ASSERT_TRUE(StartStorageWatch(owner));
    EXPECT_NE(GetStorageWatchState(), StorageWatchState::Stopped);
    StopWithoutTheClockMoving();
}

TEST(StorageWatch, StopWithoutAWatchReturnsAtOnce)
{
    StopStorageWatch();
    EXPECT_EQ(GetStorageWatchState(), StorageWatchState::Stopped);
}

}  // namespace
