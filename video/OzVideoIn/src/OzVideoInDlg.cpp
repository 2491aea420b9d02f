/*
 * Runs the video-input dialog. OnInitDialog sets audio, display and VIP mode for either a
 * rear-view start ("4") or an AV start, builds the graph under a temporary black cover, and tells
 * the shell about AV starts. Shell keys switch a rear view on and off over a running AV session,
 * saving and then restoring the screen mode. Navigation events switch the codec and I2S settings.
 * Timers hide the exit button, poll the signal and retry a failed rear-view build. OnDestroy
 * undoes the setup and closes the graph before releasing it.
 */
#include "OzVideoInDlg.h"

#include "AppVocabulary.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

// The three ids set on this dialog (5, 500 and 6) must differ from one another; kAniTimer is set
// on the animation child window, so it has that window's own id space.
constexpr UINT kExitTimer = 5;
// How long the exit button stays up after the last middle tap; each tap restarts the count.
constexpr UINT kExitShownMs = 3000;
constexpr UINT kSignalTimer = 500;
constexpr UINT kSignalPeriodMs = 200;
constexpr UINT kRebuildTimer = 6;
constexpr UINT kRebuildPeriodMs = 500;
// Releases closer together than this count as one tap: after a handled release at 1000 ms, one at
// 1300 ms is dropped and one at 1450 ms is handled.
constexpr UINT kTapGapMs = 400;
// Codec register 5 holds kCodecNaviSound while navigation sound plays and kCodecNormal otherwise;
// see OnNaviProc.
constexpr DWORD kCodecNormal = 7680;
constexpr DWORD kCodecNaviSound = 0x8000;
// kModeButton closes the dialog; kNothingButton is taken here so the base never acts on it.
constexpr UINT kModeButton = 1000;
constexpr UINT kNothingButton = 1002;

LPCTSTR const kTemplate = _T("\\NAND Flash\\skin\\OzVideoIn\\OzVideoIn.tpl");

// Both dialogs are borderless popups with in-memory templates: the main one is 800 by 480, the
// exit button 69 by 69.
const AfxDialogTemplates g_templates{
    {IDD_OZVIDEOIN_DIALOG, WS_POPUP, 0, 0, 0, 800, 480, u"", u"System", 8, {}},
    {IDD_VIDEOIN_EXIT, WS_POPUP, 0, 0, 0, 69, 69, u"", u"System", 8, {}},
};

// Any non-zero value read for the dual-display setting counts as enabled.
BOOL IsDualDisplay() { return ReadSetupValue(SETTING_SETUP_DUAL_DISPLAY.name, 1) != 0; }

}  // namespace

BEGIN_MESSAGE_MAP(COzVideoInDlg, CAppDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_LBUTTONUP()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzMain)
    ON_REGISTERED_MESSAGE(WM_OZ_M_CHANGEMODE, OnChangeMode)
    ON_REGISTERED_MESSAGE(WM_OZ_OPTIONUPDATE, OnOptionUpdate)
    ON_MESSAGE(NAVI_MESSAGE, OnNaviProc)
END_MESSAGE_MAP()

COzVideoInDlg::COzVideoInDlg(const CString& commandLine, CWnd* parent)
    : CAppDialog(IDD_OZVIDEOIN_DIALOG, parent), m_CommandLine(commandLine)
{}

BOOL COzVideoInDlg::OnInitDialog()
{
    CAppDialog::OnInitDialog();
    CCommon::SetAudioOutput(1);
    SetWindowText(AppWindowNames[APP_VIDEOIN]);
    SetWindowPos(&wndTopMost, 0, 0, 800, 480, SWP_SHOWWINDOW);
    CreateTaskBar(this, FALSE);
    CCommon::SetDisplayDeviceEnable(0, 0, 1);
    CCommon::SetDisplayDeviceEnable(0, 0, 2);
    CCommon::SetGPIO(49, 0);
    CCommon::SetVideoThreadPriority(0);
    // The graph gets this window's handle; WM_VIDEOIN_GRAPHNOTIFY messages reaching this window
    // are handed back to it in PreTranslateMessage.
    m_pGraph = std::make_unique<CVideoInGraph>(m_hWnd);
    // The animation must exist before StartGraph and SetMode, which use it without a null check.
    m_pAni = std::make_unique<CVideoInAniStatic>(*this);
    // Rear-view start: no skin is loaded and the animation is created without WS_VISIBLE; VIP mode
    // 4 and I2S mode 1 match what OZKEY_BACKVIEW_ON applies to a running AV session.
    if (_wtoi(m_CommandLine) == 4) {
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        CCommon::SetAudioOutput(0);
        m_bBackViewStart = TRUE;
        CVideoInGraph::SetVIPMode(4);
        m_nVipMode = 4;
        CCommon::SetI2SMode(1);
        m_pAni->Create(nullptr, WS_CHILD, CRect(0, 0, 0, 0), this, 0xFFFF);
        m_pAni->SetTimer(kAniTimer, kAniPeriodMs, nullptr);
    } else {
        // AV start: video source 0 is selected here and source 1 is selected again in OnDestroy;
        // the animation is visible from creation.
        CCommon::SelectVideoSource(0);
        LoadSkin(new CVelvix(this), kTemplate);
        m_pAni->Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0xFFFF);
        m_pAni->SetTimer(kAniTimer, kAniPeriodMs, nullptr);
        CVideoInGraph::SetVIPMode(1);
        m_nVipMode = 1;
        CCommon::SetI2SMode(0);
        CCommon::SetCodecReg5(kCodecNormal);
    }
    if (FAILED(StartGraph())) {
        // A camera that cannot be shown in reverse gear must not leave the driver a black
        // screen for the whole manoeuvre: try again while the rear view lasts.
        if (m_bBackViewStart) SetTimer(kRebuildTimer, kRebuildPeriodMs, nullptr);
        // Returning FALSE skips the second display, the shell messages and SetMode below; the
        // dialog still runs.
        return FALSE;
    }
    // The rear view never uses the second display; OnOptionUpdate switches it later, and OnDestroy
    // turns it off if the last build succeeded.
    if (!m_bBackViewStart && IsDualDisplay()) {
        m_pGraph->SetSecondDisplay(2, 1);
        m_pGraph->SetSecondDisplayRect(0, 0, 0, 0, 1, 1, 2);
    }
    // A recovery start announces mode 1 through SetMode, which writes the PIP setting and sends
    // WM_OZ_ACTIVE. A normal AV start writes 1 directly without WM_OZ_ACTIVE. A rear-view start
    // tells the shell nothing.
    if (m_CommandLine == kArgRecovery) {
        SetMode(1, TRUE);
        SendToShell(WM_OZ_APP_EXECUTE, APP_VIDEOIN, 1);
    } else if (!m_bBackViewStart) {
        SendToShell(WM_OZ_APP_EXECUTE, APP_VIDEOIN, 1);
        DWORD one = 1;
        CCommon::WriteSetting(SETTING_VIDEOIN_PIPMODE, 4, &one);
    }
    if (!m_bBackViewStart) SendToShell(WM_OZ_M_LOAD_COMPLETE, APP_VIDEOIN, 0);
    // Each successful start ends in unannounced full-screen mode 1, which also brings this window
    // to the foreground.
    SetMode(1, FALSE);
    m_TaskBar.ShowWindow(SW_HIDE);
    return TRUE;
}

HRESULT COzVideoInDlg::StartGraph()
{
    // A black child covers the dialog while the graph builds and is destroyed whatever the result;
    // as a local it cannot outlive the call.
    CBlackWnd cover;
    cover.Create(u"STATIC", nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 480), this, 0);
    const HRESULT result = m_pGraph->BuildGraph(m_hWnd, m_bBackViewStart);
    // OnDestroy reads this before turning off the second display; each rebuild retry overwrites it
    // with its own result.
    m_bGraphBuilt = SUCCEEDED(result);
    if (!m_bGraphBuilt) NKDbgPrintfW(u"[OZVIDEOIN] video-input graph failed (0x%08X)\n", static_cast<unsigned>(result));
    cover.DestroyWindow();
    return result;
}

void COzVideoInDlg::SetMode(int mode, BOOL announce)
{
    // Any visible exit button is dismissed first, whatever the mode.
    if (m_pExitDlg && m_pExitDlg->m_hWnd && m_pExitDlg->IsWindowVisible()) m_pExitDlg->DestroyWindow();
    // Only mode 1 changes the layout and m_ScreenMode; any other mode is still announced when
    // asked, with the setting written from the unchanged m_ScreenMode.
    if (mode == 1) {
        SetWindowPos(&wndTopMost, 0, 0, 800, 480, SWP_SHOWWINDOW);
        m_pGraph->SetVideoPosition(RECT{0, 0, 800, 480});
        // The animation is recentred only for AV sessions; MoveAni also hides or shows it by the
        // signal state.
        if (!m_bBackViewStart && m_pAni->m_hWnd) m_pAni->MoveAni();
        m_ScreenMode = 1;
    }
    if (announce) {
        WritePipMode();
        SendToShell(WM_OZ_ACTIVE, APP_VIDEOIN, static_cast<LPARAM>(mode));
    }
    SetForegroundWindow();
}

void COzVideoInDlg::WritePipMode() { CCommon::WriteSetting(SETTING_VIDEOIN_PIPMODE, 4, &m_ScreenMode); }

BOOL COzVideoInDlg::PreTranslateMessage(MSG* msg)
{
    // Graph notifications are taken before dispatch, so they need no message-map entry; once
    // OnDestroy releases the graph they are ignored.
    if (msg->message == WM_VIDEOIN_GRAPHNOTIFY && m_pGraph) m_pGraph->OnGraphNotify();
    return CAppDialog::PreTranslateMessage(msg);
}

void COzVideoInDlg::OnPaint()
{
    CPaintDC dc(this);
    PaintBlack(*this, dc);
}

BOOL COzVideoInDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == kModeButton) {
        EndDialog(IDOK);
        return TRUE;
    }
    if (id == kNothingButton) return TRUE;
    return CAppDialog::OnCommand(wParam, lParam);
}

LRESULT COzVideoInDlg::OnOzMain(WPARAM key, LPARAM)
{
    switch (static_cast<int>(key)) {
    // OnDestroy then reports 1 instead of 0 to the shell for an AV session.
    case OZKEY_BACK:
        m_bClosedByBack = TRUE;
        EndDialog(IDOK);
        return 0;
    // Rear view over an AV session. A repeated key returns 1 and changes nothing. The animation's
    // timer is stopped so its ticks cannot show it over the camera.
    case OZKEY_BACKVIEW_ON:
        if (!m_pGraph) return 0;
        if (m_bBackViewActive) return 1;
        m_pAni->KillTimer(kAniTimer);
        m_pAni->ShowWindow(SW_HIDE);
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        m_bBackViewActive = TRUE;
        CCommon::SetAudioOutput(0);
        CVideoInGraph::SetVIPMode(4);
        m_nVipMode = 4;
        CCommon::SetI2SMode(1);
        // The mode to restore is capped at 2: a current mode of 3 comes back as 2.
        m_nSavedScreenMode = m_ScreenMode > 2 ? 2 : m_ScreenMode;
        // Unannounced, so the PIP setting and the shell keep the AV session's mode.
        SetMode(1, FALSE);
        return 0;
    // The animation is shown and audio output set to 1 before any check, even when no rear view is
    // active.
    case OZKEY_BACKVIEW_OFF:
        if (!m_pGraph) return 1;
        m_pAni->ShowWindow(SW_SHOW);
        SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        CCommon::SetAudioOutput(1);
        // A process started for the rear view exists only for it, so it ends its message loop
        // instead of going back to an AV picture.
        if (m_bBackViewStart) {
            ::PostQuitMessage(0);
            return 1;
        }
        if (!m_bBackViewActive) return 1;
        CVideoInGraph::SetVIPMode(1);
        m_nVipMode = 1;
        // I2S and codec return to the values OnInitDialog's AV branch set.
        CCommon::SetI2SMode(0);
        CCommon::SetCodecReg5(kCodecNormal);
        m_ScreenMode = m_nSavedScreenMode;
        m_pAni->SetTimer(kAniTimer, kAniPeriodMs, nullptr);
        // Cleared before SetMode so that MoveAni shows the animation unless the hardware reports a
        // signal.
        m_pAni->m_bVideoInState = FALSE;
        SetMode(static_cast<int>(m_ScreenMode), TRUE);
        m_bBackViewActive = FALSE;
        return 0;
    default: return 0;
    }
}

LRESULT COzVideoInDlg::OnChangeMode(WPARAM, LPARAM) { return 0; }

// lParam 0 turns the second display off; 1 turns it on with a rect call that differs from
// OnInitDialog's in one argument; other values do nothing.
LRESULT COzVideoInDlg::OnOptionUpdate(WPARAM, LPARAM lParam)
{
    if (lParam == 0) {
        m_pGraph->SetSecondDisplay(2, 0);
    } else if (lParam == 1) {
        m_pGraph->SetSecondDisplay(2, 1);
        m_pGraph->SetSecondDisplayRect(0, 0, 0, 0, 0, 1, 2);
    }
    return 1;
}

// Sets I2S and the codec back to their AV-session values; the signal timer runs this again once
// the signal is gone.
void COzVideoInDlg::NaviLoadEnd()
{
    CCommon::SetI2SMode(0);
    CCommon::SetCodecReg5(kCodecNormal);
}

LRESULT COzVideoInDlg::OnNaviProc(WPARAM event, LPARAM)
{
    switch (static_cast<uint32_t>(event)) {
    case NAVI_SOUND_END: CCommon::SetCodecReg5(kCodecNormal); break;
    case NAVI_SOUND_START: CCommon::SetCodecReg5(kCodecNaviSound); break;
    case NAVI_EXIT: SetMode(1, TRUE); break;
    // Ignored for a rear-view start. Otherwise the values are restored at once; if a signal is
    // still reported, the signal timer is restarted and 1 returned.
    case NAVI_LOAD_END:
        if (m_bBackViewStart) break;
        NaviLoadEnd();
        if (CCommon::GetVIPStatus()) {
            KillTimer(kSignalTimer);
            SetTimer(kSignalTimer, kSignalPeriodMs, nullptr);
            return 1;
        }
        break;
    // I2S stays at 1 until NAVI_LOAD_END sets it back.
    case NAVI_LOAD_START: CCommon::SetI2SMode(1); break;
    default: break;
    }
    return 0;
}

void COzVideoInDlg::OnTimer(UINT_PTR id)
{
    // One-shot: 3 s after the last middle tap the exit button is destroyed if still shown.
    if (id == kExitTimer) {
        KillTimer(kExitTimer);
        if (m_pExitDlg && m_pExitDlg->m_hWnd && m_pExitDlg->IsWindowVisible()) m_pExitDlg->DestroyWindow();
    } else if (id == kSignalTimer) {
        // Re-armed as a one-shot on each tick while the signal lasts; the first tick without one
        // restores the AV values.
        KillTimer(kSignalTimer);
        if (CCommon::GetVIPStatus())
            SetTimer(kSignalTimer, kSignalPeriodMs, nullptr);
        else
            NaviLoadEnd();
    } else if (id == kRebuildTimer) {
        // Only a failed rear-view start sets this timer. Each try closes the old graph and builds
        // a new one every 500 ms until a build succeeds or OnDestroy kills the timer; a success
        // lays out full screen without announcing.
        m_pGraph->CloseClip();
        m_pGraph = std::make_unique<CVideoInGraph>(m_hWnd);
        if (SUCCEEDED(StartGraph())) {
            KillTimer(kRebuildTimer);
            SetMode(1, FALSE);
        }
    }
    CAppDialog::OnTimer(id);
}

void COzVideoInDlg::OnLButtonUp(UINT flags, CPoint point)
{
    // Releases are ignored while no skin is loaded; only the AV start calls LoadSkin.
    if (!m_bSkinLoaded) return;
    // The skin sees every release, even ones the tap gap then drops.
    SkinLButtonUp(point);
    const DWORD now = ::GetTickCount();
    // Unsigned subtraction keeps the gap right when the tick count wraps. Only handled releases
    // move m_CancelTime, so releases 300 ms apart from 0 are handled at 0, 600 and 1200.
    if (now - m_CancelTime < kTapGapMs) return;
    m_CancelTime = now;
    if (m_ScreenMode == 1) FullModeTouch(point);
    // After each handled release the PIP setting is written and audio output set to 1, in any
    // mode.
    WritePipMode();
    CCommon::SetAudioOutput(1);
    // Past the base, which would hand the release to the skin a second time.
    CDialog::OnLButtonUp(flags, point);
}

void COzVideoInDlg::FullModeTouch(CPoint point)
{
    // Audio output is held at 0 around the click and set back to 1 at the end.
    CCommon::SetAudioOutput(0);
    // The screen splits at x 200 and 600. A tap at x 150 sends VK_END and one at 650 sends
    // VK_HOME. One at 400 shows the exit button only in VIP mode 1, so it does nothing during a
    // rear view.
    if (point.x < 200) {
        SendSilentKey(VK_END);
        CCommon::PlayClickSound();
    } else if (point.x >= 600) {
        SendSilentKey(VK_HOME);
        CCommon::PlayClickSound();
    } else if (m_nVipMode == 1) {
        CCommon::PlayClickSound();
        // An exit window already on screen is kept; in both cases the 3 s timer restarts.
        if (!::FindWindow(nullptr, u"OzVideoInExit")) {
            m_pExitDlg = std::make_unique<CVideoInExitDlg>(this);
            m_pExitDlg->Create(IDD_VIDEOIN_EXIT, this);
            m_pExitDlg->ShowWindow(SW_SHOW);
            m_pExitDlg->SetForegroundWindow();
        }
        KillTimer(kExitTimer);
        SetTimer(kExitTimer, kExitShownMs, nullptr);
    }
    CCommon::SetAudioOutput(1);
}

void COzVideoInDlg::OnDestroy()
{
    CAppDialog::OnDestroy();
    // Shell notices go only for AV sessions; a rear-view process ends without telling the shell.
    if (!m_bBackViewStart) SendToShell(WM_OZ_M_CLOSE_START, APP_VIDEOIN, 0);
    CCommon::SetAudioOutput(1);
    // Topmost is dropped; video-thread priority goes from OnInitDialog's 0 back to 1, and I2S ends
    // at 1 whatever the start.
    SetWindowPos(&wndNoTopMost, 0, 0, 800, 480, SWP_SHOWWINDOW);
    CCommon::SetI2SMode(1);
    CCommon::SetVideoThreadPriority(1);
    if (!m_bBackViewStart) {
        if (m_bGraphBuilt && IsDualDisplay()) m_pGraph->SetSecondDisplay(2, 0);
        DeleteSkin();
        ReportCloseToShell(APP_VIDEOIN, m_bClosedByBack ? 1 : 0);
    }
    if (m_pExitDlg && m_pExitDlg->m_hWnd) m_pExitDlg->DestroyWindow();
    // No rebuild retry is left pending once the graph is released below.
    KillTimer(kRebuildTimer);
    // VIP mode 4 is set for every session; the graph is closed, then given 500 ms before it is
    // destroyed.
    CVideoInGraph::SetVIPMode(4);
    m_pGraph->CloseClip();
    ::Sleep(500);
    m_pGraph.reset();
    // Only AV starts select source 1, matching OnInitDialog selecting 0 for them.
    if (_wtoi(m_CommandLine) != 4) CCommon::SelectVideoSource(1);
}
