// Starting programs and the navigation program's keys.
#include "ShellProcess.h"

#include "FileFinder.h"
#include "OzUtil.h"
#include "common.h"

namespace {

const char16_t* const kNaviWindow = AppWindowNames[APP_NAVI];

// Code 5 injects Enter on the first call and every other one after it.

struct NaviKey {
    UINT message;
    WPARAM key;
};

// The posted key of codes 0 ... 9; code 5 has its own path.
constexpr NaviKey kNaviKeys[10] = {
    {WM_KEYUP, NAVIKEY_C3}, {WM_KEYUP, NAVIKEY_C4}, {WM_KEYDOWN, VK_UP},
    {WM_KEYUP, NAVIKEY_C1}, {WM_KEYDOWN, VK_LEFT},  {0, 0},
    {WM_KEYDOWN, VK_RIGHT}, {WM_KEYUP, NAVIKEY_C8}, {WM_KEYDOWN, VK_DOWN},
    {WM_KEYUP, NAVIKEY_C2},
};

}  // namespace

BOOL Execute(LPCWSTR file, LPCWSTR parameters) { return CCommon::StartProgram(file, parameters); }

void HideIfShown(CWnd& window)
{
    if (window.GetSafeHwnd() && (window.GetStyle() & WS_VISIBLE)) window.ShowWindow(SW_HIDE);
}

BOOL CheckAppFile(AppId id)
{
    if (!IsKnownAppId(id)) return FALSE;
    if (id == APP_VIDEOIN) return TRUE;
    const std::u16string path = AppExePath(id);
    CFileFinder finder;
    const BOOL found = finder.FindFile(path.c_str());
    finder.Close();
    if (!found) {
        CMessageDlg::OzMessageBox(kAppFileMissingText, 0, nullptr);
        return FALSE;
    }
    if (id == APP_NAVI && !FindWindow(nullptr, kNaviWindow)) {
        if (HWND video = FindWindow(nullptr, kVideoWindowName)) ShowWindow(video, SW_HIDE);
    }
    return TRUE;
}

void SendNaviKey(int code)
{
    if (code == NAVIKEYCODE_CLOSE) {
        HWND navi = FindWindow(nullptr, kNaviWindow);
        SetForegroundWindow(navi);
        PostMessage(navi, WM_KEYUP, NAVIKEY_CLOSE, 0);
        return;
    }
    if (code == NAVIKEYCODE_SELECT) {
        // One Enter for every call: the shell calls once per key press, so a toggle would lose
        // every other select.
        SetForegroundWindow(FindWindow(nullptr, kNaviWindow));
        keybd_event(VK_RETURN, 0, KEYEVENTF_SILENT, 0);
        keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
        return;
    }
    if (code < 0 || code > 9) return;
    PostMessage(FindWindow(nullptr, kNaviWindow), kNaviKeys[code].message, kNaviKeys[code].key, 0);
}
