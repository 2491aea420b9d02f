#include "ShellLink.h"

#include <string>

namespace ozmain {

HWND FindNamedWindow(LPCTSTR name) { return name ? ::FindWindow(nullptr, name) : nullptr; }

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
