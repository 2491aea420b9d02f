// A small program of the unit for the window-system tests: one window (or none) whose behaviour
// the command line chooses, and a log of what it received, one line per event, so that a test
// in another process can check what arrived and in which order.
//
//   --log PATH            where the events go (appended, flushed per line)
//   --title T             the window's title; without it the program makes no window
//   --rect X,Y,W,H        its rectangle (default the whole screen)
//   --hidden              created without WS_VISIBLE
//   --topmost             WS_EX_TOPMOST
//   --color RRGGBB        the colour it paints itself
//   --owner TITLE         a WS_POPUP owned by that window (another process's)
//   --child-of TITLE      a WS_CHILD of that window (another process's)
//   --children RRGGBB,RRGGBB   two overlapping children "first" and "second" in these colours
//   --next TITLE          the window the send cycle goes on to
//   --hotkey ID,MODS,VK   RegisterHotKey on the window
//   --hole X,Y,W,H        a window region: the window less this rectangle
//   --capture             takes the capture on a press and lets it go on the release
//   --slow MS             a sum is answered at once (ReplyMessage) and then takes MS milliseconds
//                         of real time; a press takes as long before it is logged: a program
//                         that draws takes its time
//   --timer MS            timer 1 of this period
//   --register NAME       registers the name and logs "registered NAME ID"; with
//                         OZ_PEER_STATIC_MESSAGE=NAME in the environment a name is registered
//                         by a static initialiser, before main, and logged as "static NAME ID"
//   --worker-fill RRGGBB  a worker thread fills the window through a DC it keeps, while the
//                         window's own thread stops handling messages
//   --sleep-vs-poll MS    no window: one thread Sleeps MS, another polls GetTickCount until MS
//                         passed; each logs when done
//   --keybd VK            no window: injects a press and a release of VK and exits
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "ozkernel.h"
#include "ozuser.h"

namespace {

constexpr UINT kMsgSum = WM_USER + 1;      // returns wParam + lParam
constexpr UINT kMsgCycle = WM_USER + 4;    // the send cycle, lParam hops left
constexpr UINT kMsgBlock = WM_USER + 5;    // never returns
constexpr UINT kMsgPosted = WM_USER + 10;  // logged with its wParam
constexpr UINT kNaviMessage = 8590;

struct Options {
    std::string log;
    std::u16string title;
    RECT rect{0, 0, 800, 480};
    bool hidden = false;
    bool topmost = false;
    COLORREF color = RGB(255, 255, 255);
    std::u16string owner;
    std::u16string childOf;
    std::vector<COLORREF> children;
    std::u16string next;
    bool hotkey = false;
    int hotkeyId = 0;
    UINT hotkeyMods = 0;
    UINT hotkeyVk = 0;
    bool hole = false;
    RECT holeRect{};
    bool capture = false;
    int slowMs = 0;
    UINT timer = 0;
    std::vector<std::string> registerNames;
    bool workerFill = false;
    COLORREF workerColor = 0;
    DWORD sleepVsPoll = 0;
    int keybd = -1;
};

Options g_options;
FILE* g_log = nullptr;
std::vector<std::pair<std::string, UINT>> g_registered;

// Registered before main, as the programs do in their static initialisers: the first --register
// name is taken from the environment that the test sets for this purpose.
const UINT g_staticId = [] {
    const char* name = std::getenv("OZ_PEER_STATIC_MESSAGE");
    return name ? RegisterWindowMessage(oz::ToUtf16(name).c_str()) : 0u;
}();

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    if (!g_log) return;
    // One line at a time: threads that log at once (the sleeper and the poller wake on the same
    // advance) would otherwise run their lines together, and a test waiting for one never sees it.
    ::flockfile(g_log);
    va_list args;
    va_start(args, format);
    std::vfprintf(g_log, format, args);
    va_end(args);
    std::fputc('\n', g_log);
    std::fflush(g_log);
    ::funlockfile(g_log);
}

RECT ParseRect(const char* text)
{
    int x = 0, y = 0, w = 0, h = 0;
    std::sscanf(text, "%d,%d,%d,%d", &x, &y, &w, &h);
    return RECT{x, y, x + w, y + h};
}

COLORREF ParseColor(const char* text)
{
    const unsigned long v = std::strtoul(text, nullptr, 16);
    return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
}

void Fill(HWND window, COLORREF color)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
}

void TakeItsTime()
{
    if (g_options.slowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_options.slowMs));
}

LRESULT ChildProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        Fill(window, static_cast<COLORREF>(GetWindowLongPtr(window, GWL_USERDATA)));
        return 0;
    }
    if (message == WM_LBUTTONDOWN) {
        WCHAR text[32];
        GetWindowText(window, text, 32);
        Log("child-down %s %d %d", oz::ToUtf8(text).c_str(), static_cast<int>(static_cast<SHORT>(LOWORD(lParam))),
            static_cast<int>(static_cast<SHORT>(HIWORD(lParam))));
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto x = static_cast<int>(static_cast<SHORT>(LOWORD(lParam)));
    const auto y = static_cast<int>(static_cast<SHORT>(HIWORD(lParam)));
    switch (message) {
    case WM_PAINT:
        Fill(window, g_options.color);
        Log("paint");
        return 0;
    case WM_ERASEBKGND: return 1;
    case kMsgSum:
        Log("sum %lld %lld", static_cast<long long>(wParam), static_cast<long long>(lParam));
        if (g_options.slowMs > 0) {
            ReplyMessage(static_cast<LRESULT>(wParam) + lParam);
            TakeItsTime();
        }
        return static_cast<LRESULT>(wParam) + lParam;
    case kMsgCycle: {
        Log("cycle %lld", static_cast<long long>(lParam));
        if (lParam == 0) return 1;
        HWND next = FindWindow(nullptr, g_options.next.c_str());
        return SendMessage(next, kMsgCycle, 0, lParam - 1) + 1;
    }
    case kMsgBlock:
        Log("blocked");
        for (;;) ::pause();
    case kMsgPosted: Log("posted %llu", static_cast<unsigned long long>(wParam)); return 0;
    case kNaviMessage:
        Log("navi %llu %lld", static_cast<unsigned long long>(wParam), static_cast<long long>(lParam));
        return 0;
    case WM_COPYDATA: {
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::string hex;
        char byte[4];
        for (DWORD i = 0; copy && i < copy->cbData; ++i) {
            std::snprintf(byte, sizeof byte, "%02x", static_cast<const uint8_t*>(copy->lpData)[i]);
            hex += byte;
        }
        Log("copydata %llx %u %s from %llx", static_cast<unsigned long long>(copy ? copy->dwData : 0),
            copy ? copy->cbData : 0, hex.c_str(), static_cast<unsigned long long>(wParam));
        return copy ? static_cast<LRESULT>(copy->cbData) : -1;
    }
    case WM_HOTKEY:
        Log("hotkey %llx %llx", static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        TakeItsTime();
        Log("down %d %d", x, y);
        if (g_options.capture) SetCapture(window);
        return 0;
    case WM_MOUSEMOVE: Log("move %d %d", x, y); return 0;
    case WM_LBUTTONUP:
        Log("up %d %d", x, y);
        if (g_options.capture) ReleaseCapture();
        return 0;
    case WM_ACTIVATE:
        Log("activate %u %llx", static_cast<unsigned>(LOWORD(wParam)),
            static_cast<unsigned long long>(static_cast<uintptr_t>(lParam)));
        return 0;
    case WM_TIMER: Log("timer %llu at %u", static_cast<unsigned long long>(wParam), GetTickCount()); return 0;
    case WM_DESTROY:
        Log("destroy");
        PostQuitMessage(0);
        return 0;
    default: break;
    }
    for (const auto& [name, id] : g_registered) {
        if (message == id) {
            Log("message %s %llx %llx", name.c_str(), static_cast<unsigned long long>(wParam),
                static_cast<unsigned long long>(lParam));
            return 0;
        }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

bool Parse(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        const auto take = [&] {
            ++i;
            return v;
        };
        if (a == "--hidden")
            g_options.hidden = true;
        else if (a == "--topmost")
            g_options.topmost = true;
        else if (a == "--capture")
            g_options.capture = true;
        else if (!v)
            return false;
        else if (a == "--log")
            g_options.log = take();
        else if (a == "--title")
            g_options.title = oz::ToUtf16(take());
        else if (a == "--rect")
            g_options.rect = ParseRect(take());
        else if (a == "--color")
            g_options.color = ParseColor(take());
        else if (a == "--owner")
            g_options.owner = oz::ToUtf16(take());
        else if (a == "--child-of")
            g_options.childOf = oz::ToUtf16(take());
        else if (a == "--children") {
            const std::string list = take();
            const auto comma = list.find(',');
            g_options.children = {ParseColor(list.substr(0, comma).c_str()),
                                  ParseColor(list.substr(comma + 1).c_str())};
        } else if (a == "--slow")
            g_options.slowMs = std::atoi(take());
        else if (a == "--next")
            g_options.next = oz::ToUtf16(take());
        else if (a == "--hotkey") {
            g_options.hotkey = true;
            std::sscanf(take(), "%i,%i,%i", &g_options.hotkeyId, reinterpret_cast<int*>(&g_options.hotkeyMods),
                        reinterpret_cast<int*>(&g_options.hotkeyVk));
        } else if (a == "--hole") {
            g_options.hole = true;
            g_options.holeRect = ParseRect(take());
        } else if (a == "--timer")
            g_options.timer = static_cast<UINT>(std::atoi(take()));
        else if (a == "--register")
            g_options.registerNames.push_back(take());
        else if (a == "--worker-fill") {
            g_options.workerFill = true;
            g_options.workerColor = ParseColor(take());
        } else if (a == "--sleep-vs-poll")
            g_options.sleepVsPoll = static_cast<DWORD>(std::atoi(take()));
        else if (a == "--keybd")
            g_options.keybd = std::atoi(take());
        else
            return false;
    }
    return true;
}

// True once the thread waits in Sleep for the unit's clock to move: a futex wait shared with
// unitd, which wakes it, and with a time-out. Any blocked state would not do: under load the
// sleeper can block on a lock of the clock's page source before Sleep has read its start, and the
// test's advances would then come before the sleep began.
bool ThreadSleepsOnTheClock(pid_t tid)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    // "NR ARG1 ... ARG6 SP PC" while blocked in a call, "running" otherwise.
    long number = -1;
    unsigned long long address = 0, operation = 0, value = 0, timeout = 0;
    const int got = std::fscanf(file, "%ld %llx %llx %llx %llx", &number, &address, &operation, &value, &timeout);
    std::fclose(file);
    return got == 5 && number == SYS_futex && operation == FUTEX_WAIT && timeout != 0;
}

void SleepVsPoll(DWORD ms)
{
    // "started" is logged only once both threads have taken their start on the unit clock, so that
    // the test's advances count for both. The poller reads its start before it says ready; the
    // sleeper's start is read inside Sleep, so "started" waits until the sleeper blocks there.
    std::latch ready(2);
    std::atomic<pid_t> sleeperTid{0};
    std::thread sleeper([ms, &ready, &sleeperTid] {
        (void)GetTickCount();  // maps the clock now, so the first block below is Sleep's own wait
        sleeperTid = static_cast<pid_t>(::syscall(SYS_gettid));
        ready.count_down();
        Sleep(ms);
        Log("slept");
    });
    std::thread poller([ms, &ready] {
        const DWORD start = GetTickCount();
        ready.count_down();
        unsigned long rounds = 0;
        while (GetTickCount() - start < ms) {
            Sleep(1);
            ++rounds;
        }
        Log("polled");
    });
    ready.wait();
    while (!ThreadSleepsOnTheClock(sleeperTid.load())) std::this_thread::yield();
    Log("started");
    sleeper.join();
    poller.join();
}

HWND MakeChild(HWND parent, const char16_t* name, int x, COLORREF color)
{
    HWND child = CreateWindowEx(0, u"OzPeerChild", name, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, 50, 200, 200,
                                parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(x)), nullptr, nullptr);
    SetWindowLongPtr(child, GWL_USERDATA, static_cast<LONG_PTR>(color));
    InvalidateRect(child, nullptr, TRUE);
    return child;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!Parse(argc, argv)) {
        std::fprintf(stderr, "window_peer: bad arguments\n");
        return 2;
    }
    if (!g_options.log.empty()) g_log = std::fopen(g_options.log.c_str(), "a");
    if (g_staticId) Log("static %s %x", std::getenv("OZ_PEER_STATIC_MESSAGE"), g_staticId);
    for (const auto& name : g_options.registerNames) {
        const UINT id = RegisterWindowMessage(oz::ToUtf16(name).c_str());
        g_registered.emplace_back(name, id);
        Log("registered %s %x", name.c_str(), id);
    }
    if (g_options.keybd >= 0) {
        keybd_event(static_cast<BYTE>(g_options.keybd), 0, 0, 0);
        keybd_event(static_cast<BYTE>(g_options.keybd), 0, KEYEVENTF_KEYUP, 0);
        Log("injected");
        return 0;
    }
    if (g_options.sleepVsPoll) {
        SleepVsPoll(g_options.sleepVsPoll);
        return 0;
    }
    if (g_options.title.empty()) return 0;

    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = u"OzPeer";
    RegisterClass(&windowClass);
    windowClass.lpfnWndProc = ChildProcedure;
    windowClass.lpszClassName = u"OzPeerChild";
    RegisterClass(&windowClass);

    DWORD style = g_options.hidden ? 0 : WS_VISIBLE;
    HWND parent = nullptr;
    if (!g_options.owner.empty()) {
        style |= WS_POPUP;
        parent = FindWindow(nullptr, g_options.owner.c_str());
    } else if (!g_options.childOf.empty()) {
        style |= WS_CHILD;
        parent = FindWindow(nullptr, g_options.childOf.c_str());
    } else {
        style |= WS_POPUP;
    }
    const RECT& r = g_options.rect;
    HWND window = CreateWindowEx(g_options.topmost ? WS_EX_TOPMOST : 0, u"OzPeer", g_options.title.c_str(), style,
                                 r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    if (!window) {
        Log("create failed %u", GetLastError());
        return 1;
    }
    if (g_options.children.size() == 2) {
        MakeChild(window, u"first", 50, g_options.children[0]);
        MakeChild(window, u"second", 150, g_options.children[1]);
    }
    if (g_options.hotkey && !RegisterHotKey(window, g_options.hotkeyId, g_options.hotkeyMods, g_options.hotkeyVk))
        Log("hotkey failed %u", GetLastError());
    if (g_options.hole) {
        HRGN shape = CreateRectRgn(0, 0, r.right - r.left, r.bottom - r.top);
        HRGN hole = CreateRectRgnIndirect(&g_options.holeRect);
        CombineRgn(shape, shape, hole, RGN_DIFF);
        DeleteObject(hole);
        SetWindowRgn(window, shape, TRUE);
    }
    if (g_options.timer) SetTimer(window, 1, g_options.timer, nullptr);
    // Ready means painted and flushed: what a test sees of the window from now on is its picture.
    UpdateWindow(window);
    Log("ready %x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)));

    if (g_options.workerFill) {
        // The window's thread has painted once and stops handling anything; only the worker draws.
        std::thread([window] {
            HDC dc = GetDC(window);
            RECT client;
            GetClientRect(window, &client);
            HBRUSH brush = CreateSolidBrush(g_options.workerColor);
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            Log("worker drew");
            // The DC is kept: what it drew must show all the same.
            for (;;) ::pause();
        }).detach();
        for (;;) ::pause();
    }

    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    Log("quit");
    return 0;
}
