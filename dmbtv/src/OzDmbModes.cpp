// The screen modes: the skinned screen, full screen, the small window over the navigation
// program and the area beside its multi layout; the mode key, the full-screen button and the
// taps that lead from one to the other.
#include "AppVocabulary.h"
#include "DmbRules.h"
#include "DmbTimers.h"
#include "OzDmbDlg.h"
#include "RegisteredMessages.h"
#include "common.h"
#include "oz/base/utf.h"

namespace {

constexpr DWORD kVideoLayer = 3;

void VideoLayer(bool on) { CCommon::SetDisplayDeviceEnable(kVideoLayer, on ? 1 : 0, 1); }

void ShowNavigation(HWND navigation)
{
    ::ShowWindow(navigation, SW_SHOW);
    ::SetForegroundWindow(navigation);
    // Asked, not waited for: a navigation program that hangs must not hang this program too.
    // It paints in the wait that follows.
    ::RedrawWindow(navigation, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

}  // namespace

void COzDmbDlg::SetMode(int mode)
{
    const HWND navigation = ::FindWindow(nullptr, AppWindowNames[APP_NAVI]);
    const HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]);
    bool toldShell = false;
    const auto tellShell = [&](int active) {
        if (shell) toldShell = ::PostMessage(shell, WM_OZ_ACTIVE, APP_DMB, active) != FALSE;
    };
    if (m_pSlider && m_pSlider->m_hWnd) m_pSlider->ShowWindow(SW_SHOW);
    const int from = m_nScreenMode;
    switch (mode) {
    case dmbtv::SCREEN_NORMAL: {
        VideoLayer(false);
        ShowWindow(SW_HIDE);
        if (from <= dmbtv::SCREEN_FULL && m_bNipNarrow) {
            m_bNipNarrow = false;
            m_nNipWidth = -1;
        } else if (from == dmbtv::SCREEN_MULTIMODE && navigation) {
            SetReqMultiMode(0);
        }
        m_nScreenMode = dmbtv::SCREEN_NORMAL;
        MoveWindow(0, 0, 800, 480);
        SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        Invalidate(TRUE);
        if (CRect area; PictureArea(area)) {
            if (m_pDMB) m_pDMB->MoveVideoWindow(area);
            if (m_AniStatic.m_hWnd) m_AniStatic.Move(area);
        }
        // A timer comes after every paint of this thread: the layer is back, and the channel
        // buttons shown, as soon as the dialog is drawn at its place around the picture's hole,
        // with no pause of its own.
        SetTimer(kTimerLayerNormal, 0, nullptr);
        // The shell arranges the windows by the stored mode when it is told.
        SavePIPMode(dmbtv::SCREEN_NORMAL);
        if (from >= dmbtv::SCREEN_PIP) tellShell(dmbtv::SCREEN_NORMAL);
        m_TaskBar.ShowWindow(SW_SHOW);
        ShowWindow(SW_SHOW);
        if (m_pSkin) m_pSkin->ShowAllButton();
        break;
    }
    case dmbtv::SCREEN_FULL:
        VideoLayer(false);
        m_nScreenMode = dmbtv::SCREEN_FULL;
        SavePIPMode(dmbtv::SCREEN_FULL);
        tellShell(dmbtv::SCREEN_FULL);
        if (m_pSkin) m_pSkin->HideAllButton();
        // The page slider belongs to the normal screen, as the buttons do.
        if (m_pSlider && m_pSlider->m_hWnd) m_pSlider->ShowWindow(SW_HIDE);
        PlaceFullPicture();
        SetTimer(kTimerLayerFull, 800, nullptr);
        break;
    case dmbtv::SCREEN_PIP:
    case dmbtv::SCREEN_MULTIMODE: {
        if (!navigation) break;
        const bool multi = mode == dmbtv::SCREEN_MULTIMODE;
        VideoLayer(false);
        if (multi) {
            if (m_pSlider && m_pSlider->m_hWnd) m_pSlider->ShowWindow(SW_HIDE);
            SetReqMultiMode(1);
        }
        m_nScreenMode = mode;
        m_TaskBar.ShowWindow(SW_HIDE);
        ShowWindow(SW_HIDE);
        if (!multi && m_pSlider && m_pSlider->m_hWnd) m_pSlider->ShowWindow(SW_HIDE);
        if (multi && m_pSkin) m_pSkin->HideAllButton();
        ShowNavigation(navigation);
        // The navigation program redraws its own layout before the picture goes over it.
        ::Sleep(multi ? 500 : 1000);
        if (!multi) {
            if (m_pSkin) m_pSkin->HideAllButton();
            SetReqMultiMode(0);
        }
        m_PipControl.SetMode(mode);
        m_PipControl.Refresh();
        SetTimer(kTimerLayerPip, multi ? 100 : 0, nullptr);
        SavePIPMode(mode);
        // The shell answers with its window arrangement for the stored mode, which takes the
        // foreground from the navigation program: told before the controller has placed the
        // picture, it could do so between the controller's making the navigation program the
        // foreground window and its check of it, and the picture would stay where it was.
        tellShell(mode);
        ::ShowWindow(navigation, SW_SHOW);
        if (!multi) SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        break;
    }
    default: break;
    }
    // The shell answers what it was told with the task bar's update, which must come before the
    // redraw, or the bar would be drawn over the finished screen.
    if (toldShell) AwaitShellAnswer();
    Invalidate(TRUE);
    SetForegroundWindow();
    DmbLog(CString(oz::ToUtf16("mode " + std::to_string(m_nScreenMode)).c_str()));
}

void COzDmbDlg::AwaitShellAnswer()
{
    // Left in the queue, where it is handled before the paint; a shell that does not answer
    // holds the change no longer than the device's own pause did.
    constexpr DWORD kAnswerBoundMs = 100;
    const DWORD start = ::GetTickCount();
    for (MSG answer; !::PeekMessage(&answer, m_hWnd, WM_OZ_AUDIOUPDATE, WM_OZ_AUDIOUPDATE, PM_NOREMOVE);) {
        if (::GetTickCount() - start >= kAnswerBoundMs) break;
        ::Sleep(1);
    }
}

void COzDmbDlg::PlaceFullPicture()
{
    const int width = m_bNipNarrow ? 800 - m_nNipWidth : 800;
    if (m_pDMB) m_pDMB->MoveVideoWindow(0, 0, width, 480);
    if (m_AniStatic.m_hWnd) m_AniStatic.Move(0, 0, width, 480);
}

BOOL COzDmbDlg::SetReqMultiMode(int start)
{
    const HWND navigation = ::FindWindow(nullptr, AppWindowNames[APP_NAVI]);
    if (!navigation) return FALSE;
    ::PostMessage(navigation, NAVI_MULTIMODE_REQ, static_cast<WPARAM>(start), 0);
    return TRUE;
}

void COzDmbDlg::SavePIPMode(int mode)
{
    const DWORD value = static_cast<DWORD>(mode);
    CCommon::WriteSetting(SETTING_DMB_PIPMODE, REG_DWORD, &value);
}

int COzDmbDlg::LoadStartMultiMode()
{
    DWORD value = 0;
    return CCommon::ReadSetting(SETTING_DMB_STARTMULTIMODE, REG_DWORD, &value) && value != 0 ? 1 : 0;
}

void COzDmbDlg::SaveStartMultiMode(int value)
{
    const DWORD stored = static_cast<DWORD>(value);
    CCommon::WriteSetting(SETTING_DMB_STARTMULTIMODE, REG_DWORD, &stored);
}

void COzDmbDlg::OnModeKey()
{
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    const dmbtv::ModeKeyStep step = dmbtv::ModeKey(
        m_nScreenMode, ::FindWindow(nullptr, AppWindowNames[APP_NAVI]) != nullptr, LoadStartMultiMode() != 0);
    if (step.startMulti >= 0) SaveStartMultiMode(step.startMulti);
    SetMode(step.mode);
}

void COzDmbDlg::On1200()
{
    if (m_bDelay) return;
    LockButtons();
    SetMode(dmbtv::SCREEN_FULL);
}

void COzDmbDlg::PictureTap()
{
    CCommon::PlayClickSound();
    if (::FindWindow(nullptr, AppWindowNames[APP_NAVI])) {
        if (LoadStartMultiMode() || m_bWasMultiMode) {
            SetReqMultiMode(1);
            SetMode(dmbtv::SCREEN_MULTIMODE);
        } else {
            SetReqMultiMode(0);
            SetMode(dmbtv::SCREEN_PIP);
            SaveStartMultiMode(0);
        }
        m_bWasMultiMode = false;
    } else {
        SetMode(dmbtv::SCREEN_FULL);
    }
}

void COzDmbDlg::FullModeTouch(CPoint point)
{
    const int width = m_bNipNarrow ? 800 - m_nNipWidth : 800;
    switch (dmbtv::FullScreenTouch(point.x, point.y, width)) {
    case dmbtv::FullTouch::VolumeDown: CPipControl::PressQuietly(VK_END); break;
    case dmbtv::FullTouch::VolumeUp: CPipControl::PressQuietly(VK_HOME); break;
    case dmbtv::FullTouch::ChannelUp: PostMessage(WM_OZ_KEYDOWN, OZKEY_UP, 0); break;
    case dmbtv::FullTouch::ChannelDown: PostMessage(WM_OZ_KEYDOWN, OZKEY_DOWN, 0); break;
    case dmbtv::FullTouch::Normal: SetMode(dmbtv::SCREEN_NORMAL); break;
    case dmbtv::FullTouch::None: break;
    }
    CCommon::PlayClickSound();
}

void COzDmbDlg::ChangeModeForNavigation()
{
    if (LoadStartMultiMode() || m_bWasMultiMode) {
        SetReqMultiMode(1);
        SetMode(dmbtv::SCREEN_MULTIMODE);
    } else {
        SetMode(dmbtv::SCREEN_PIP);
    }
}

LRESULT COzDmbDlg::OnChangeMode(WPARAM, LPARAM)
{
    // Before the receiver exists the request is kept for the start's final step.
    if (!m_pDMB || m_bInit)
        m_bChangeModePending = true;
    else
        ChangeModeForNavigation();
    return 0;
}

bool COzDmbDlg::IsDualDisplay()
{
    DWORD value = 1;
    return !CCommon::ReadSetting(SETTING_SETUP_DUAL_DISPLAY, REG_DWORD, &value) || value != 0;
}

void COzDmbDlg::SecondDisplay(bool on)
{
    if (!m_pDMB) return;
    m_pDMB->SetVideoRenderDisplay(2, on ? 1 : 0);
    if (on) m_pDMB->SetVideoRenderRect(0, 0, 0, 0, 0, 1, 2);
}

LRESULT COzDmbDlg::OnOptionUpdate(WPARAM, LPARAM)
{
    SecondDisplay(IsDualDisplay());
    ::Sleep(100);
    return 0;
}

void COzDmbDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CAppDialog::OnActivate(state, other, minimized);
    if (state == WA_ACTIVE) {
        m_PipControl.m_bInactive = FALSE;
        if (m_nScreenMode == dmbtv::SCREEN_FULL) {
            MoveWindow(0, 0, 800, 480);
            if (m_pDMB) m_pDMB->MoveVideoWindow(0, 0, 800, 480);
            if (m_AniStatic.m_hWnd) m_AniStatic.Move(0, 0, 800, 480);
        }
    } else if (state == WA_INACTIVE) {
        m_PipControl.m_bInactive = TRUE;
    }
}
