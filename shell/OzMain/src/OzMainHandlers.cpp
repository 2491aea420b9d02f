// The shell's handlers of the programs' messages, of the file manager's open request and of the
// navigation program's events, and ExecuteApp, the common start request.
#include <span>

#include "OzExtraDlg.h"
#include "OzMainDlg.h"
#include "RegisteredMessages.h"
#include "ShellLink.h"
#include "ShellRules.h"
#include "common.h"

using namespace ozmain;

namespace {

constexpr UINT kAudioOnDelayMs = 1000;
constexpr UINT kNaviLoadLimitMs = 13000;
constexpr UINT kNaviExitGuardMs = 3000;
constexpr UINT kEndDmbMs = 3000;
constexpr UINT kMultiModeDelayMs = 3000;

void BringForward(AppId id)
{
    if (const HWND window = FindAppWindow(id)) ::SetForegroundWindow(window);
}

}  // namespace

void COzMainDlg::SendAudioUpdate(int id, int screenMode)
{
    if (const HWND window = FindAppWindow(id)) ::PostMessage(window, WM_OZ_AUDIOUPDATE, AUDIO_UPDATE_OUTPUT, 0);
    m_nScreenMode = screenMode;
}

void COzMainDlg::SetLayer0(int id, int mode)
{
    if (id == APP_VIDEO) {
        if (mode == 1 || mode == 0) CCommon::SetDisplayDeviceEnable(0, static_cast<DWORD>(mode), 1);
        return;
    }
    CCommon::SetDisplayDeviceEnable(0, 0, 1);
}

void COzMainDlg::ExecuteApp(int id, const CString& args)
{
    if (id != APP_NAVI) CCommon::SetAudioOutput(0);
    if (id == APP_VIDEOIN || id == kExtraMenuTapped) {
        m_bExtraOpen = TRUE;
        m_bExtraLeftForKey = FALSE;
        m_bMainActive = FALSE;
        COzExtraDlg extra(this);
        const INT_PTR result = extra.DoModal();
        // A key that closed the menu to start a program has given the screen away (the program
        // may not have reported yet), and a program that came to the front meanwhile has hidden
        // the menu: it stays behind them. Otherwise the home menu is the screen in front again,
        // whatever the stack holds (a program that never answered its close) and whatever showed
        // over it for a while (the rear view's camera, which never enters the stack).
        const bool leftForKey = m_bExtraLeftForKey || !IsWindowVisible();
        if (result == 0) {
            m_AppManager.RunApp(extra.m_nSelectApp, args);
            UpdateWindow();
        } else if (!leftForKey) {
            m_bMainActive = TRUE;
            ShowWindow(SW_SHOW);
            ShowMenuAfterExtra();
        }
        m_bExtraOpen = FALSE;
        m_bExtraLeftForKey = FALSE;
        return;
    }
    // A tap on the menu has hidden it already.
    HideIfShown(*this);
    m_AppManager.RunApp(id, args);
    m_bMainActive = FALSE;
}

LRESULT COzMainDlg::OnAppExecute(WPARAM wParam, LPARAM lParam)
{
    if (m_bServiceClose) return 1;
    const auto id = static_cast<AppId>(wParam);
    const auto mode = static_cast<int>(lParam);
    if (id == APP_SERVICE_CLOSE_ALL) {
        m_bServiceClose = TRUE;  // never cleared: the unit is handed to the service tool
        for (AppId other = APP_NAVI; other <= APP_RUN; ++other) {
            const HWND window = FindAppWindow(other);
            if (!window) continue;
            if (other == APP_VIDEO)
                ::PostMessage(window, WM_CLOSE, 0, 0);
            else
                ::PostMessage(window, WM_OZ_KEYDOWN, OZKEY_BACK, 0);
        }
        KillTimer(TIMER_NAVI_LOAD_END);
        ShowWindow(SW_HIDE);
        if (const HWND run = FindAppWindow(APP_RUN)) ::PostMessage(run, WM_CLOSE, 0, 0);
        Execute(u"\\Windows\\capturecom.exe", nullptr);
        return 1;
    }
    if (!IsKnownAppId(id)) return 0;
    SetLayer0(id, mode);
    if (id != APP_MAIN) {
        if (id == APP_AUDIO) {
            BringForward(APP_AUDIO);
            m_AppManager.AddApp(id);
        } else {
            m_AppManager.AddApp(id);
            BoundedSend(FindNamedWindow(kVolumeWindowName), WM_OZ_M_VOLUME_SHOW, 0, 0);
        }
        SweepWhileStacked();
        // The program waits for this answer in its start, and the stack's order has mostly
        // hidden the dialog already.
        HideIfShown(*this);
    }
    SendAudioUpdate(id, mode);
    m_bMainActive = FALSE;
    if (id == APP_MAIN) {
        ShowWindow(SW_SHOW);
        m_bMainActive = TRUE;
        RestoreMenuHighlight();
    } else {
        m_CurrentSel = id;
    }
    return 0;
}

LRESULT COzMainDlg::OnActive(WPARAM wParam, LPARAM lParam)
{
    const auto id = static_cast<AppId>(wParam);
    const auto mode = static_cast<int>(lParam);
    if (!IsKnownAppId(id)) return 0;
    SetLayer0(id, mode);
    const int top = m_AppManager.GetTopApp();
    const bool topIsPip = (top == APP_DMB || top == APP_VIDEOIN) && IsPipMode(m_AppManager.GetPipMode(top));
    if (id == APP_NAVI && FindAppWindow(APP_NAVI) && (top == APP_DMB || top == APP_VIDEOIN) && !topIsPip) {
        if (const HWND under = FindAppWindow(top)) {
            DWORD screenMode = 2;
            CCommon::ReadSetting(SETTING_DMB_SCREEN_MODE, 4, &screenMode);
            // Posted: the program's change of mode waits on the navigation program's redraw, and
            // neither the shell nor the sender of this ACTIVE has to wait with it.
            ::PostMessage(under, WM_OZ_M_CHANGEMODE, screenMode, 0);
            return 1;
        }
    }
    if (id == APP_PHOTO) m_bPhotoFull = mode == 1;
    if (id == APP_AUDIO) BringForward(APP_AUDIO);
    if (id == APP_NAVI && IsPipMode(m_AppManager.GetPipMode(top))) return 1;
    m_AppManager.AddApp(id);
    SweepWhileStacked();
    if (id != APP_MAIN) HideIfShown(*this);
    // With OzDMB on top the refresh goes to its own window; the mode kept is the message's.
    SendAudioUpdate(m_AppManager.GetTopApp() == APP_DMB ? APP_DMB : id, mode);
    return 0;
}

LRESULT COzMainDlg::OnAppExit(WPARAM wParam, LPARAM)
{
    const auto id = static_cast<AppId>(wParam);
    if (!IsKnownAppId(id)) return 0;
    SetTimer(TIMER_AUDIO_ON, kAudioOnDelayMs);
    CCommon::SetAudioOutput(0);
    if (id == APP_DMB) m_AppManager.m_bDMBRecoveryOn = FALSE;
    if (m_bServiceClose) {
        CCommon::SetAudioOutput(1);
        return 1;
    }
    const int count = m_AppManager.RemoveApp(id);
    const int top = m_AppManager.GetTopApp();
    if (top == APP_VIDEO) {
        if (m_AppManager.GetPipMode(APP_VIDEO) == 1) {
            CCommon::SetDisplayDeviceEnable(0, 1, 1);
        } else {
            CCommon::SetDisplayDeviceEnable(0, 0, 1);
            CCommon::SetDisplayDeviceEnable(3, 1, 1);
        }
    } else {
        CCommon::SetDisplayDeviceEnable(0, 0, 1);
    }
    if (top == APP_AUDIO)
        BringForward(APP_AUDIO);
    else if (top == APP_NAVI)
        OnRunHide(0, 0);  // the map is in front again, with its mode button
    if (!m_AppManager.m_bRunPending) {
        if (top == APP_MAIN)
            SendAudioUpdate(APP_MAIN, 1);
        else if (top > 0)
            SendAudioUpdate(top, m_AppManager.GetPipMode(top));
    } else {
        SendAudioUpdate(id, 1);
    }
    if (m_bSkipMenuOnce) {
        m_bSkipMenuOnce = FALSE;
        return 0;
    }
    if (count < 2) m_bMainActive = TRUE;
    if (m_bMainActive && !m_AppManager.m_bRunPending) ShowMenuAfterExit(id);
    return 0;
}

LRESULT COzMainDlg::OnRunExecute(WPARAM wParam, LPARAM)
{
    const auto id = static_cast<AppId>(wParam);
    if (!IsRunnableApp(id)) return 0;
    if (!CheckAppFile(id)) return 0;
    if (id == APP_MAIN) {
        for (int position = m_AppManager.GetAppCount() - 1; position >= 1; --position) {
            const int app = m_AppManager.GetAppAt(position);
            if (app == APP_NAVI)
                SendNaviKey(NAVIKEYCODE_CLOSE);
            else if (const HWND window = FindAppWindow(app))
                ::PostMessage(window, WM_CLOSE, 0, 0);
        }
        ::Sleep(100);
        OnAppExecute(APP_MAIN, 1);
    } else if (id == APP_NAVI && FindAppWindow(APP_NAVI)) {
        OnActive(APP_NAVI, 1);
    } else {
        m_AppManager.RunApp(id, CString());
        m_bMainActive = FALSE;
    }
    return 1;
}

LRESULT COzMainDlg::OnLoadComplete(WPARAM, LPARAM)
{
    m_AppManager.NextRecoveryApp();
    return 0;
}

LRESULT COzMainDlg::OnCloseStart(WPARAM, LPARAM)
{
    m_bAppCloseStart = TRUE;
    return 0;
}

LRESULT COzMainDlg::OnCloseComplete(WPARAM, LPARAM)
{
    m_bEndDMB = TRUE;
    SetTimer(TIMER_END_DMB, kEndDmbMs);
    m_bAppCloseStart = FALSE;
    m_AppManager.CloseNextConflict();
    return 0;
}

LRESULT COzMainDlg::OnSetMainActive(WPARAM wParam, LPARAM)
{
    m_bMainActive = wParam != 0;
    return 0;
}

LRESULT COzMainDlg::OnNothing(WPARAM, LPARAM) { return 0; }

LRESULT COzMainDlg::OnHoldAudio(WPARAM, LPARAM)
{
    m_bScreenOn = FALSE;
    CCommon::SetOutputEnable(0);
    CCommon::SetAudioLines(FALSE);
    return 0;
}

LRESULT COzMainDlg::OnFirmwareUpgrade(WPARAM, LPARAM)
{
    for (AppId id = APP_CALC; id >= APP_NAVI; --id) BoundedSend(FindAppWindow(id), WM_CLOSE, 0, 0);
    if (const HWND volume = FindNamedWindow(kVolumeWindowName)) ::PostMessage(volume, WM_CLOSE, 0, 0);
    ::Sleep(100);
    for (AppId id = APP_NAVI; id <= APP_CALC; ++id) BoundedSend(FindAppWindow(id), WM_CLOSE, 0, 0);
    ShowWindow(SW_HIDE);
    ::PostQuitMessage(0);
    return 0;
}

LRESULT COzMainDlg::OnLcdBrightUpdate(WPARAM wParam, LPARAM)
{
    const auto level = static_cast<int64_t>(static_cast<int32_t>(wParam));
    if (level == -1) {
        ToggleScreen();
        return 0;
    }
    // Other values out of the table are no level at all.
    if (!IsBrightnessLevel(level) || !CCommon::IsExternalPower()) return 0;
    const auto value = static_cast<DWORD>(level);
    CCommon::WriteSetting(SETTING_SETUP_BRIGHTNESS_OUT, 4, &value);
    CCommon::SetBacklight(COMMON_BACKLIGHT_TABLE[value]);
    return 0;
}

LRESULT COzMainDlg::OnScreenSaverUpdate(WPARAM wParam, LPARAM)
{
    const auto index = static_cast<int64_t>(static_cast<int32_t>(wParam));
    if (!IsWallpaper(index)) return 0;
    if (!LoadWallpaper(static_cast<int>(index))) LoadWallpaper(0);
    Invalidate(FALSE);
    return 0;
}

LRESULT COzMainDlg::OnAudioUpdate(WPARAM wParam, LPARAM)
{
    m_TaskBar.UpdateAudioState();
    if (const HWND volume = FindNamedWindow(kVolumeWindowName))
        ::PostMessage(volume, WM_OZ_AUDIOUPDATE, AUDIO_UPDATE_OUTPUT, 0);
    for (int position = 1; position < m_AppManager.GetAppCount(); ++position)
        if (const HWND window = FindAppWindow(m_AppManager.GetAppAt(position)))
            ::PostMessage(window, WM_OZ_AUDIOUPDATE, wParam, 0);
    return 0;
}

BOOL COzMainDlg::OnCopyData(CWnd*, COPYDATASTRUCT* data)
{
    if (!data || !data->lpData) return FALSE;
    const auto request =
        DecodeOpenFileRequest(std::span<const std::byte>(static_cast<const std::byte*>(data->lpData), data->cbData));
    if (!request) return FALSE;  // too short, or a path without its end: no request at all
    if (IsOpenFileTarget(request->appId)) ExecuteApp(request->appId, CString(request->path.c_str()));
    m_bSkipMenuOnce = TRUE;
    return FALSE;
}

LRESULT COzMainDlg::OnNaviMessage(WPARAM wParam, LPARAM lParam)
{
    switch (static_cast<uint32_t>(wParam)) {
    case NAVI_LOAD_START: {
        CCommon::SetAudioOutput(0);
        m_bNaviLoadPending = TRUE;
        SetTimer(TIMER_NAVI_LOAD_END, kNaviLoadLimitMs);
        const DWORD zero = 0;
        CCommon::WriteSetting(SETTING_DMB_STARTMULTIMODE, 4, &zero);
        break;
    }
    case NAVI_LOAD_END:
        // The program's own report and the shell's stand-in for it count once per start.
        KillTimer(TIMER_NAVI_LOAD_END);
        if (!m_bNaviLoadPending) break;
        m_bNaviLoadPending = FALSE;
        if (const HWND navi = FindAppWindow(APP_NAVI); navi && !m_ModeButtonDlg.m_hWnd)
            m_ModeButtonDlg.Create(IDD_MODEBUTTON_DIALOG, CWnd::FromHandle(navi));
        m_AppManager.OnNaviLoadDue();
        CCommon::SetAudioOutput(1);
        m_AppManager.NextRecoveryApp();
        break;
    case NAVI_EXIT:
        m_bNaviExitGuard = TRUE;
        SetTimer(TIMER_NAVI_EXIT_GUARD, kNaviExitGuardMs);
        m_AppManager.m_bNaviVisible = FALSE;
        if (m_ModeButtonDlg.m_hWnd) m_ModeButtonDlg.DestroyWindow();
        OnAppExit(APP_NAVI, 1);
        ::SendMessage(m_hWnd, WM_OZ_M_CLOSE_COMPLETE, APP_NAVI, 0);
        if (m_AppManager.GetTopApp() == APP_AUDIO) BringForward(APP_AUDIO);
        if (!FindAppWindow(APP_DMB))
            BoundedSend(FindNamedWindow(kTpegShellName), WM_OZ_M_TPEG_COMMAND, TPEG_COMMAND_END, 0);
        break;
    case MULTIMODE_MSG:
        if (lParam == MULTIMODE_ENTER && !FindAppWindow(APP_DMB))
            SetTimer(TIMER_MULTIMODE_DMB, kMultiModeDelayMs);
        else if (lParam == MULTIMODE_PUT_AWAY)
            m_bMultiMode = FALSE;
        else if (lParam == MULTIMODE_SHOW_TOP)
            m_bMultiMode = TRUE;
        break;
    default: break;
    }
    return 1;
}
