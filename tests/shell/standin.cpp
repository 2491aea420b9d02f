// The stand-in application: one program file that plays any program of the unit in the shell's
// tests. Laid on a root as "\NAND Flash\OzDMB.exe" it is window "VOVI"; laid under any other
// name ("OzAudio.exe", "OzRun.exe", "progress.exe") its window takes that name. Programs of the
// application stack (2 to 11) speak the life protocol with "OzMain"; every program paints its
// name and writes its argument, every message it gets and every message it sends, with the unit
// time, to the debug log (standin_support.h reads it back).
//
// Settings section "STANDIN", read when the moment comes, so a test may change it meanwhile:
//   "<window>" (string): "LoadLate" or "LoadNever" (M_LOAD_COMPLETE after "Delay" or never),
//     "CloseLate" (closes "Delay" after the request), "CloseNever" (ignores close requests),
//     "CloseDie" (dies without a word after APP_EXIT, its window with it), "WindowLate" (makes
//     its window a second of real time after it logs its start, as a program starting on a busy
//     unit does while the unit's clock may be held)
//   "Delay" (number): milliseconds of unit time for the late cases, 3000 when missing.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "RegisteredMessages.h"
#include "common.h"
#include "oz/base/utf.h"
#include "oz/kernel/process.h"
#include "ozgdi.h"
#include "ozuser.h"
#include "standin_names.h"

namespace {

constexpr UINT_PTR kLoadTimer = 1;
constexpr UINT_PTR kCloseTimer = 2;
constexpr UINT kLoaded = WM_APP + 1;  // the deferred start-up is done
constexpr DWORD kDefaultDelayMs = 3000;

std::u16string g_window;
AppId g_appId = APP_MAIN;
bool g_closing = false;

bool SpeaksLifeProtocol() { return oz::test::SpeaksLifeProtocol(g_appId); }

void Log(const std::u16string& what)
{
    const std::u16string line =
        u"[STANDIN] " + g_window + u" " + oz::ToUtf16(std::to_string(GetTickCount())) + u" " + what + u"\n";
    OutputDebugString(line.c_str());
}

std::u16string Number(unsigned long long value) { return oz::ToUtf16(std::to_string(value)); }

std::u16string Behaviour()
{
    WCHAR text[64] = {};
    return CCommon::ReadSetting(u"STANDIN", g_window.c_str(), 1, text) ? std::u16string(text) : std::u16string();
}

DWORD Delay()
{
    DWORD ms = kDefaultDelayMs;
    return CCommon::ReadSetting(u"STANDIN", u"Delay", 4, &ms) ? ms : kDefaultDelayMs;
}

// A send to "OzMain" as every program of the unit makes it: looked up at the send, dropped
// when the shell is not there.
void TellShell(const char16_t* name, AppId wParam, LPARAM lParam)
{
    Log(u"sent " + std::u16string(name) + u" " + Number(static_cast<unsigned long long>(wParam)) + u" " +
        Number(static_cast<unsigned long long>(lParam)));
    if (HWND shell = FindWindow(nullptr, AppWindowNames[APP_MAIN]))
        SendMessage(shell, RegisterWindowMessage(name), static_cast<WPARAM>(wParam), lParam);
}

void Close(HWND window)
{
    if (SpeaksLifeProtocol()) {
        if (g_appId == APP_DMB || g_appId == APP_VIDEO || g_appId == APP_VIDEOIN)
            TellShell(OZMSG_M_CLOSE_START, g_appId, 0);
        TellShell(OZMSG_APP_EXIT, g_appId, 0);
        if (Behaviour() == u"CloseDie") {
            Log(u"dies");
            ::kill(::getpid(), SIGKILL);
        }
        TellShell(OZMSG_M_CLOSE_COMPLETE, g_appId, 0);
    }
    DestroyWindow(window);
}

void CloseAsked(HWND window)
{
    if (g_closing) return;
    const std::u16string behaviour = Behaviour();
    if (behaviour == u"CloseNever") {
        Log(u"close refused");
        return;
    }
    g_closing = true;
    if (behaviour == u"CloseLate")
        SetTimer(window, kCloseTimer, Delay(), nullptr);
    else
        Close(window);
}

void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT area;
    GetClientRect(window, &area);
    HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x30, 0x60));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    DrawText(dc, g_window.c_str(), static_cast<int>(g_window.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window, &paint);
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log(u"msg " + oz::test::MessageName(message) + u" " + Number(wParam) + u" " +
        Number(static_cast<unsigned long long>(lParam)));
    if (message == WM_OZ_KEYDOWN) {
        if (wParam == OZKEY_BACK) CloseAsked(window);
        return 0;
    }
    switch (message) {
    case WM_PAINT: Paint(window); return 0;
    case WM_CLOSE: CloseAsked(window); return 0;
    case kLoaded: TellShell(OZMSG_M_LOAD_COMPLETE, g_appId, 0); return 0;
    case WM_TIMER:
        KillTimer(window, wParam);
        if (wParam == kLoadTimer) PostMessage(window, kLoaded, 0, 0);
        if (wParam == kCloseTimer) Close(window);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// The program's name from the file it was started as: "OzDMB.exe" gives "OzDMB".
std::u16string ProgramName(const char* path)
{
    std::string name = path;
    if (const size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (tail == ".exe") name.resize(name.size() - 4);
    }
    return oz::ToUtf16(name);
}

}  // namespace

int main(int argc, char** argv)
{
    oz::kernel::InitProcess(argc, argv);
    g_window = oz::test::WindowName(ProgramName(argv[0]));
    g_appId = GetAppIdByWindowName(g_window);
    const std::u16string argument = GetCommandLineW();

    if (HWND running = FindWindow(nullptr, g_window.c_str())) {
        Log(u"second start \"" + argument + u"\"");
        if (SpeaksLifeProtocol()) TellShell(OZMSG_ACTIVE, g_appId, 0);
        SetForegroundWindow(running);
        return 0;
    }
    Log(u"start \"" + argument + u"\"");
    if (Behaviour() == u"WindowLate") ::usleep(1'000'000);

    WNDCLASS windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = u"StandIn";
    if (!RegisterClass(&windowClass)) return 1;
    // The launcher bar starts hidden, as the real one does: the shell's keys go to it while it shows.
    const DWORD visible = g_window == AppWindowNames[APP_RUN] ? 0 : WS_VISIBLE;
    HWND window = CreateWindowEx(0, u"StandIn", g_window.c_str(), WS_POPUP | visible, 0, 0, 800, 480, nullptr, nullptr,
                                 nullptr, nullptr);
    if (!window) return 1;
    UpdateWindow(window);
    if (SpeaksLifeProtocol()) {
        TellShell(OZMSG_APP_EXECUTE, g_appId, 0);
        const std::u16string behaviour = Behaviour();
        if (behaviour == u"LoadLate")
            SetTimer(window, kLoadTimer, Delay(), nullptr);
        else if (behaviour != u"LoadNever")
            PostMessage(window, kLoaded, 0, 0);
    }
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);
    Log(u"ended");
    return 0;
}
