#include "ShellLink.h"

#include <string>

namespace ozmain {

HWND FindNamedWindow(LPCTSTR name) { return name ? ::FindWindow(nullptr, name) : nullptr; }

namespace {

// Every top-level window of the title whose process `accept` takes, top first.
template <class Accept>
HWND FindWindowOfProcess(LPCTSTR name, Accept accept)
{
    // Mostly there is no window of the title at all, and one question says so; the walk asks
    // two for every top-level window, and a program's start waits on them.
    if (!::FindWindow(nullptr, name)) return nullptr;
    WCHAR title[64];
    for (HWND window = ::GetTopWindow(nullptr); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
        if (::GetWindowText(window, title, 64) <= 0 || std::u16string_view(title) != name) continue;
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (accept(process)) return window;
    }
    return nullptr;
}

}  // namespace

HWND FindUnitWindow(LPCTSTR name)
{
    return FindWindowOfProcess(name, [](DWORD process) {
        return process == ::GetCurrentProcessId() || oz::kernel::RunsProgramIn(process, u"\\NAND Flash");
    });
}

HWND FindRunningShell()
{
    return FindWindowOfProcess(AppWindowNames[APP_MAIN], [](DWORD process) {
        return process != ::GetCurrentProcessId() && oz::kernel::RunsThisProgram(process);
    });
}

HWND FindAppWindow(AppId id) { return IsKnownAppId(id) ? FindNamedWindow(AppWindowNames[id]) : nullptr; }

BOOL FileExists(std::u16string_view path)
{
    return !path.empty() && ::GetFileAttributes(std::u16string(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

LRESULT BoundedSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window) return 0;
    DWORD_PTR result = 0;
    ::SendMessageTimeout(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendLimitMs, &result);
    return static_cast<LRESULT>(result);
}

void BoundedBroadcast(UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    ::SendMessageTimeout(HWND_BROADCAST, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendLimitMs, &result);
}

}  // namespace ozmain
