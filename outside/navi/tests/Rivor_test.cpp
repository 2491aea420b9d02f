// Rivor on a headless unit with a manual clock, against two windows of the test on a thread of
// their own: "TPEGSHELL", which records the TPEG requests and answers INFO and STATUS as the
// shell does, and a plain top-level window that records what Rivor broadcasts. Each step waits
// for the unit to be idle, then looks at what arrived and at Rivor's lines in the debug log.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppVocabulary.h"
#include "TpegRequest.h"
#include "ozafx.h"
#include "oztestunit.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT kStopRecorder = WM_USER + 77;
constexpr UINT kMakeChild = WM_USER + 78;  // wParam: the parent

// The stand-in of the shell's mode button: a child of the given window, painted green.
LRESULT PaintGreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT all{0, 0, 68, 41};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &all, green);
    DeleteObject(green);
    EndPaint(window, &paint);
    return 0;
}

struct Arrival {
    std::string window;  // "TPEGSHELL" or "observer"
    UINT message;
    WPARAM wParam;
    LPARAM lParam;  // for WM_COPYDATA: the block's dwData
};

std::mutex g_mutex;
std::vector<Arrival> g_arrivals;
bool g_answerTpeg = true;

LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool watched = message == WM_COPYDATA || message == NAVI_MESSAGE || message == NIP_MESSAGE;
    if (message == kStopRecorder) {
        PostQuitMessage(0);
        return 0;
    }
    if (message == kMakeChild) {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = PaintGreen;
        windowClass.lpszClassName = u"RivorTestChild";
        RegisterClass(&windowClass);
        return reinterpret_cast<LRESULT>(CreateWindowEx(0, u"RivorTestChild", u"mode", WS_CHILD | WS_VISIBLE, 109, 0,
                                                        68, 41, reinterpret_cast<HWND>(wParam), nullptr, nullptr,
                                                        nullptr));
    }
    if (!watched) return DefWindowProc(window, message, wParam, lParam);
    char16_t title[32] = {};
    GetWindowText(window, title, 32);
    // Broadcasts reach both windows in z-order; the observer's copy is the one that counts.
    if (title[0] == u'T' && message != WM_COPYDATA) return message == NAVI_MESSAGE ? 1 : 0;
    const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    {
        std::lock_guard lock(g_mutex);
        g_arrivals.push_back({title[0] == u'T' ? "TPEGSHELL" : "observer", message, wParam,
                              message == WM_COPYDATA ? static_cast<LPARAM>(block->dwData) : lParam});
    }
    if (message != WM_COPYDATA || !g_answerTpeg) return message == NAVI_MESSAGE ? 1 : 0;
    // The shell's answers, sent back to the requesting window while its request is handled.
    const auto reply = [&](uint32_t kind, auto bytes) {
        COPYDATASTRUCT answer{kind, static_cast<DWORD>(bytes.size()), bytes.data()};
        SendMessage(reinterpret_cast<HWND>(wParam), WM_COPYDATA, reinterpret_cast<WPARAM>(window),
                    reinterpret_cast<LPARAM>(&answer));
    };
    if (block->dwData == static_cast<ULONG_PTR>(TpegRequest::ReqTpegInfo)) reply(RES_TPEGINFO, EncodeTpegInfo());
    if (block->dwData == static_cast<ULONG_PTR>(TpegRequest::ReqTpegStatus))
        reply(RES_TPEGSTATUS, EncodeTpegStatus(TpegStatus::Weak));
    return 1;
}

class RivorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oz::test::TestUnitOptions options;
        m_unit = std::make_unique<oz::test::TestUnit>(options);
        m_unit->UseInThisProcess();
        fs::create_directories(Folder());
        fs::create_symlink(OZ_RIVOR, Folder() / "Rivor.exe");
        g_arrivals.clear();
        g_answerTpeg = true;
        m_logRead = 0;
    }
    void TearDown() override
    {
        if (m_process) {
            TerminateProcess(m_process, 1);
            CloseHandle(m_process);
            m_process = nullptr;
        }
        StopRecorder();
    }

    fs::path Folder() const { return m_unit->Root() / "SDMMC Card" / "Rivor"; }
    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }

    void Ini(const std::string& text) { std::ofstream(Folder() / "Rivor.ini") << text; }

    // The test's windows, on their own thread; `tpegShell` false leaves "TPEGSHELL" out.
    void StartRecorder(bool tpegShell = true)
    {
        std::mutex ready;
        std::condition_variable readyCv;
        bool up = false;
        m_recorder = std::thread([&, tpegShell] {
            WNDCLASS windowClass{};
            windowClass.lpfnWndProc = Record;
            windowClass.lpszClassName = u"RivorTestRecorder";
            RegisterClass(&windowClass);
            std::vector<HWND> windows;
            for (const char16_t* title : {u"observer", u"TPEGSHELL"}) {
                if (title[0] == u'T' && !tpegShell) continue;
                windows.push_back(CreateWindowEx(0, u"RivorTestRecorder", title, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                                 nullptr, nullptr));
            }
            m_recorderWindow = windows.front();
            {
                std::lock_guard lock(ready);
                up = true;
            }
            readyCv.notify_one();
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
            for (HWND window : windows) DestroyWindow(window);
        });
        std::unique_lock lock(ready);
        readyCv.wait(lock, [&] { return up; });
    }
    void StopRecorder()
    {
        if (!m_recorder.joinable()) return;
        PostMessage(m_recorderWindow, kStopRecorder, 0, 0);
        m_recorder.join();
    }

    // Starts the program as the shell does and waits for its window.
    HWND StartRivor()
    {
        PROCESS_INFORMATION info{};
        std::u16string path = u"\\SDMMC Card\\Rivor\\Rivor.exe";
        EXPECT_TRUE(CreateProcess(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
        m_process = info.hProcess;
        CloseHandle(info.hThread);
        const HWND rivor = reinterpret_cast<HWND>(static_cast<uintptr_t>(Control().WaitWindow("Rivor")));
        EXPECT_TRUE(Control().Idle());
        return rivor;
    }
    // Moves the unit clock on and waits for what that sets off.
    void Advance(uint32_t ms)
    {
        Control().ClockAdvance(ms);
        ASSERT_TRUE(Control().Idle());
    }
    void Settle() { ASSERT_TRUE(Control().Idle()); }
    // What arrived since the last call, as "window message wParam lParam" lines (copy-data
    // blocks by their kind in hex).
    std::vector<std::string> Arrived()
    {
        std::lock_guard lock(g_mutex);
        std::vector<std::string> lines;
        for (const Arrival& a : g_arrivals) {
            char line[96];
            if (a.message == WM_COPYDATA)
                std::snprintf(line, sizeof line, "%s copydata 0x%lx", a.window.c_str(),
                              static_cast<unsigned long>(a.lParam));
            else
                std::snprintf(line, sizeof line, "%s %s %lu %ld", a.window.c_str(),
                              a.message == NAVI_MESSAGE ? "navi" : "nip", static_cast<unsigned long>(a.wParam),
                              static_cast<long>(a.lParam));
            lines.push_back(line);
        }
        g_arrivals.clear();
        return lines;
    }
    // Rivor's debug-log lines since the last call, without the "[RIVOR]" prefix.
    std::vector<std::string> Logged()
    {
        std::ifstream log(m_unit->BoardFolder() / "debug.log");
        std::vector<std::string> lines;
        std::string line;
        for (size_t n = 0; std::getline(log, line); ++n) {
            if (n < m_logRead) continue;
            m_logRead = n + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("[RIVOR]", 0) == 0) lines.push_back(line.substr(7));
        }
        return lines;
    }
    std::string Hwnd(HWND window) { return std::to_string(reinterpret_cast<uintptr_t>(window)); }

    std::unique_ptr<oz::test::TestUnit> m_unit;
    HANDLE m_process = nullptr;
    std::thread m_recorder;
    HWND m_recorderWindow = nullptr;
    size_t m_logRead = 0;
};

using Lines = std::vector<std::string>;

// The load end comes after the INI's delay (or never); then OPEN goes to "TPEGSHELL" with
// Rivor's window, STATUS every 5 s and INFO every 30 s, and the answers land in the log.
TEST_F(RivorTest, LoadEndAfterTheIniDelayThenTpegOpenStatusAndInfo)
{
    struct Case {
        const char* ini;  // nullptr: no file
        uint32_t delay;   // 0: never
        const char* firstLog;
    };
    const Case cases[] = {
        {nullptr, 2000, "loading 2000 ms"},
        {"[Rivor]\nLoadEndDelay=500\n", 500, "loading 500 ms"},
        {"[Rivor]\nLoadEndDelay=soon\n", 2000,
         "Rivor.ini line 2: LoadEndDelay \"soon\" is neither milliseconds up to "
         "600000 nor \"never\""},
        {"[Rivor]\nLoadEndDelay=never\n", 0, "loading, never to end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no Rivor.ini");
        TearDown();
        SetUp();
        if (c.ini) Ini(c.ini);
        StartRecorder();
        const HWND rivor = StartRivor();
        const Lines log = Logged();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), c.firstLog);
        if (c.delay == 0) {
            Advance(600000);
            EXPECT_EQ(Arrived(), Lines{});
            continue;
        }
        Advance(c.delay - 1);
        EXPECT_EQ(Arrived(), Lines{});
        Advance(1);
        EXPECT_EQ(Arrived(), (Lines{"observer navi 1013 0", "TPEGSHELL copydata 0x10000"}));
        EXPECT_EQ(Logged(), (Lines{"load end", "tpeg request OPEN"}));
        Advance(5000);
        EXPECT_EQ(Arrived(), Lines{"TPEGSHELL copydata 0x10003"});
        EXPECT_EQ(Logged(), (Lines{"tpeg request STATUS", "tpeg status 0"}));
        Advance(25000);
        EXPECT_EQ(Arrived(), (Lines{"TPEGSHELL copydata 0x10003", "TPEGSHELL copydata 0x10002"}));
        EXPECT_EQ(Logged(),
                  (Lines{"tpeg request STATUS", "tpeg status 0", "tpeg request INFO", "tpeg info 100 130 1 1"}));
        (void)rivor;
    }
}

// "TPEGSHELL" may come up after the navigation program has loaded: the OPEN then goes first,
// at the next request, and only once.
TEST_F(RivorTest, TpegShellThatAppearsLaterGetsOpenBeforeItsFirstRequest)
{
    Ini("[Rivor]\nLoadEndDelay=0\n");
    const HWND rivor = StartRivor();
    Advance(0);
    EXPECT_EQ(Logged(), (Lines{"loading 0 ms", "load end"}));
    StartRecorder();
    Advance(5000);
    EXPECT_EQ(Arrived(), (Lines{"TPEGSHELL copydata 0x10000", "TPEGSHELL copydata 0x10003"}));
    Advance(5000);
    EXPECT_EQ(Arrived(), Lines{"TPEGSHELL copydata 0x10003"});
    (void)rivor;
}

// The TPEG data the shell's receiver forwards, and damaged or foreign blocks: each is logged
// (kind, size, first bytes) and only the known ones are taken.
TEST_F(RivorTest, TpegDataAndDamagedBlocksAreLoggedAndNeverHurt)
{
    Ini("[Rivor]\nLoadEndDelay=0\n");
    StartRecorder();
    const HWND rivor = StartRivor();
    Advance(0);
    Logged();
    struct Case {
        ULONG_PTR kind;
        std::vector<unsigned char> bytes;
        LRESULT taken;
        const char* log;
    };
    const Case cases[] = {
        {1, {0xde, 0xad, 0x01}, 1, "tpeg data 1 3 bytes dead01"},
        {51, {}, 1, "tpeg data 51 0 bytes "},
        {RES_TPEGSTATUS, {2, 0}, 1, "tpeg status 2"},
        {RES_TPEGSTATUS, {2}, 1, "tpeg bad reply 0x8001 1 bytes"},
        {RES_TPEGSTATUS, {7, 0}, 1, "tpeg bad reply 0x8001 2 bytes"},
        {RES_TPEGINFO, std::vector<unsigned char>(19), 1, "tpeg bad reply 0x8000 19 bytes"},
        {99, {1, 2}, 0, "tpeg unknown 0x63 2 bytes"},
    };
    for (const Case& c : cases) {
        COPYDATASTRUCT block{c.kind, static_cast<DWORD>(c.bytes.size()),
                             c.bytes.empty() ? nullptr : const_cast<unsigned char*>(c.bytes.data())};
        EXPECT_EQ(SendMessage(rivor, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block)), c.taken) << c.log;
        EXPECT_EQ(Logged(), Lines{c.log});
    }
    Settle();
    EXPECT_TRUE(IsWindow(rivor));
}

// The close key (its release) and WM_CLOSE both end the program: CLOSE to "TPEGSHELL" if it
// was opened, then NAVI_EXIT, then the window goes and the process ends.
TEST_F(RivorTest, CloseKeyOrWmCloseSendsTpegCloseThenNaviExitAndEnds)
{
    struct Case {
        UINT message;
        WPARAM wParam;
        bool loaded;
        Lines arrived;
    };
    const Case cases[] = {
        {WM_KEYUP, NAVIKEY_CLOSE, true, {"TPEGSHELL copydata 0x10001", "observer navi 10 0"}},
        {WM_CLOSE, 0, true, {"TPEGSHELL copydata 0x10001", "observer navi 10 0"}},
        {WM_CLOSE, 0, false, {"observer navi 10 0"}},  // never opened: no CLOSE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + (c.loaded ? " loaded" : " loading"));
        TearDown();
        SetUp();
        Ini("[Rivor]\nLoadEndDelay=1000\n");
        StartRecorder();
        const HWND rivor = StartRivor();
        if (c.loaded) Advance(1000);
        Arrived();
        // Its press alone, and other keys, do not close it.
        PostMessage(rivor, WM_KEYDOWN, NAVIKEY_CLOSE, 0);
        PostMessage(rivor, WM_KEYUP, NAVIKEY_C8, 0);
        Settle();
        EXPECT_TRUE(IsWindow(rivor));
        PostMessage(rivor, c.message, c.wParam, 0);
        Control().WaitWindow("Rivor", true);
        Settle();
        EXPECT_EQ(Arrived(), c.arrived);
        const Lines log = Logged();
        EXPECT_NE(std::find(log.begin(), log.end(), "key down 0xC7"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "key up 0xC8"), log.end());
        EXPECT_EQ(log.back(), "exit");
        EXPECT_EQ(WaitForSingleObject(m_process, INFINITE), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(m_process, &code);
        EXPECT_EQ(code, 0u);
        // No request after the exit: the timers went with the window.
        Advance(60000);
        EXPECT_EQ(Arrived(), Lines{});
    }
}

// The voice button speaks for 3 s (or until tapped again); the panel button announces the
// panel's width and its end; OzDMB's multi-mode requests are answered with MULTIMODE_MSG.
TEST_F(RivorTest, ButtonsAndMultiModeRequestsBroadcastTheirEvents)
{
    Ini("[Rivor]\nLoadEndDelay=0\n");
    StartRecorder(false);
    const HWND rivor = StartRivor();
    Advance(0);
    Arrived();
    const CPoint voice = CRect(16, 412, 196, 468).CenterPoint();
    const CPoint panel = CRect(212, 412, 392, 468).CenterPoint();

    Control().Tap(voice.x, voice.y);
    Settle();
    EXPECT_EQ(Arrived(), Lines{"observer navi 1 0"});
    Advance(2999);
    EXPECT_EQ(Arrived(), Lines{});
    Advance(1);
    EXPECT_EQ(Arrived(), Lines{"observer navi 0 0"});
    Control().Tap(voice.x, voice.y);
    Control().Tap(voice.x, voice.y);
    Settle();
    EXPECT_EQ(Arrived(), (Lines{"observer navi 1 0", "observer navi 0 0"}));
    Advance(5000);
    EXPECT_EQ(Arrived(), Lines{});

    Control().Tap(panel.x, panel.y);
    Settle();
    EXPECT_EQ(Arrived(), Lines{"observer nip 244 0"});
    Control().Tap(panel.x, panel.y);
    Settle();
    EXPECT_EQ(Arrived(), Lines{"observer nip 0 0"});

    for (WPARAM request : {1, 0, 7}) PostMessage(rivor, NAVI_MULTIMODE_REQ, request, 0);
    Settle();
    EXPECT_EQ(Arrived(), (Lines{"observer navi 30 1", "observer navi 30 0"}));
    const Lines log = Logged();
    EXPECT_EQ(std::count(log.begin(), log.end(), "multimode request 7"), 1);
}

// The shell's mode button is a child of Rivor's window from another process: Rivor's painting
// goes around it, before and after a repaint, while the map shows everywhere else.
TEST_F(RivorTest, HostsTheShellsChildWindowWithoutPaintingOverIt)
{
    StartRecorder(false);
    const HWND rivor = StartRivor();
    const HWND mode =
        reinterpret_cast<HWND>(SendMessage(m_recorderWindow, kMakeChild, reinterpret_cast<WPARAM>(rivor), 0));
    ASSERT_NE(mode, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first paint" : "after Rivor repainted");
        Settle();
        const auto screen = Control().Screenshot();
        EXPECT_EQ(screen.At(140, 20), 0x07E0) << "the child";
        EXPECT_NE(screen.At(300, 150), 0) << "the map";
        PostMessage(rivor, WM_KEYUP, NAVIKEY_C3, 0);  // a key makes Rivor repaint
    }
}

}  // namespace

namespace {

// A second start leaves the first program alone and ends: one window "Rivor" stays.
TEST_F(RivorTest, ASecondStartEndsAndLeavesTheFirst)
{
    const HWND first = StartRivor();
    const HANDLE firstProcess = m_process;
    StartRivor();
    int windows = 0;
    for (const auto& window : Control().Windows()) windows += window.title == "Rivor";
    ASSERT_EQ(windows, 1);
    EXPECT_EQ(WaitForSingleObject(m_process, INFINITE), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(m_process, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(m_process);
    m_process = firstProcess;
    EXPECT_TRUE(IsWindow(first));
}

}  // namespace
