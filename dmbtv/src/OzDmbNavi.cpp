// The navigation program's events: its voice and load mute the program's sound, its load end
// moves the picture beside it on a channel that feeds it TPEG, its multi-mode requests and its
// exit, and the panel at its right that narrows the full-screen picture.
#include "AppState.h"
#include "DmbRules.h"
#include "DmbTimers.h"
#include "OzDmbDlg.h"
#include "common.h"
#include "oz/base/utf.h"

namespace {

// The receiver's volume while the navigation program speaks or loads: silent.
constexpr long kSilent = -10000;

// The receiver's setter takes an unsigned value, so the signed volumes used here (kSilent and 0)
// are cast to unsigned long on the way in.
void SetVolume(CBrodix* dmb, long volume) { dmb->SetVolume(static_cast<unsigned long>(volume)); }

void WriteScreenMode(DWORD mode) { CCommon::WriteSetting(SETTING_DMB_SCREEN_MODE, REG_DWORD, &mode); }

}  // namespace

// Puts the receiver's video window and the animation control on the same rectangle; either one is
// skipped while it does not exist.
void COzDmbDlg::PlacePicture(const CRect& rect)
{
    CRect place = rect;
    if (m_pDMB) m_pDMB->MoveVideoWindow(place);
    if (m_AniStatic.m_hWnd) m_AniStatic.Move(place);
}

// Returns 1 when there is no receiver. NAVI_LOAD_END returns NaviLoadEnd's result, and every other
// event returns 0.
LRESULT COzDmbDlg::OnNaviProc(WPARAM event, LPARAM argument)
{
    if (!m_pDMB) return 1;
    switch (static_cast<uint32_t>(event)) {
    // Speech and loading both silence the receiver. Only the sound end restores volume 0 here; the
    // load end does that in NaviLoadEnd.
    case NAVI_SOUND_START:
    case NAVI_LOAD_START: SetVolume(m_pDMB, kSilent); break;
    case NAVI_SOUND_END: SetVolume(m_pDMB, 0); break;
    case NAVI_LOAD_END: return NaviLoadEnd();
    case NAVI_EXIT:
        // Modes at or above SCREEN_PIP go back to the normal screen. A full screen is set again,
        // and OnNipproc(0, 0) widens it back to 800x480 if a panel had narrowed it.
        if (m_nScreenMode >= dmbtv::SCREEN_PIP) {
            SetMode(dmbtv::SCREEN_NORMAL);
        } else if (m_nScreenMode == dmbtv::SCREEN_FULL) {
            SetMode(dmbtv::SCREEN_FULL);
            OnNipproc(0, 0);
        }
        break;
    case MULTIMODE_MSG:
        // Multi-mode requests are taken only while the navigation window exists.
        if (::FindWindow(nullptr, AppWindowNames[APP_NAVI])) MultiModeMessage(argument);
        break;
    default: break;
    }
    return 0;
}

LRESULT COzDmbDlg::NaviLoadEnd()
{
    // The pending rescan is dropped because the load end picks a TPEG channel itself below.
    KillTimer(kTimerRescan);
    // The camera holds the screen: the load end is taken once it is gone.
    if (CCommon::GetVIPStatus()) {
        // kTimerLoadEndWait calls this method again every 200 ms until the camera is gone. A
        // return of 1 marks the load end as deferred.
        SetTimer(kTimerLoadEndWait, 200, nullptr);
        return 1;
    }
    // A second later kTimerPipAfterLoad switches to picture-in-picture unless multi-mode is on,
    // whether or not the channel changes below.
    SetTimer(kTimerPipAfterLoad, 1000, nullptr);
    SetVolume(m_pDMB, 0);
    // A current channel that already carries TPEG is kept. If no channel in the list carries TPEG,
    // the current one is kept too.
    if (m_pDMB->GetTpegChannel(m_Current)) return 0;
    const int tpeg = FirstTpegChannel();
    if (tpeg < 0) return 0;
    m_Current = tpeg;
    if (m_Current / dmbtv::kChannelsPerPage != m_nPage) {
        m_nPage = m_Current / dmbtv::kChannelsPerPage;
        ShowChannelPage(m_nPage);
        ShowChannelInfo(m_Current);
        // The slider shows the channel as a percentage of the list: channel 3 of 12 gives 3*100/12
        // = 25.
        if (m_pSlider && Count() > 0) m_pSlider->SetPos(m_Current * 100 / Count());
    }
    ChangeAnimation();
    UpdateChannelButtons();
    SetButtonLook(m_Current, true);
    SelectChannel(m_Current);
    return 0;
}

void COzDmbDlg::MultiModeMessage(LPARAM argument)
{
    // Read once before any change. The mode is switched directly only when another window is in
    // front; otherwise only the stored setting is written.
    const bool foreground = ::GetForegroundWindow() == m_hWnd;
    switch (static_cast<int32_t>(argument)) {
    case MULTIMODE_LEAVE:
        // Leaving applies only from multi-mode and entering only from another mode, so repeated
        // requests do nothing.
        if (m_nScreenMode != dmbtv::SCREEN_MULTIMODE) return;
        WriteScreenMode(dmbtv::SCREEN_PIP);
        if (!foreground) SetMode(dmbtv::SCREEN_PIP);
        return;
    case MULTIMODE_ENTER:
        if (m_nScreenMode == dmbtv::SCREEN_MULTIMODE) return;
        WriteScreenMode(dmbtv::SCREEN_MULTIMODE);
        if (!foreground) SetMode(dmbtv::SCREEN_MULTIMODE);
        return;
    case MULTIMODE_PUT_AWAY:
        if (m_nScreenMode != dmbtv::SCREEN_MULTIMODE) return;
        // Topmost is dropped before hiding, and the foreground goes to the navigation window.
        // m_bTopMost keeps the PIP control's record in step.
        SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        ShowWindow(SW_HIDE);
        if (const HWND navigation = ::FindWindow(nullptr, AppWindowNames[APP_NAVI])) ::SetForegroundWindow(navigation);
        m_PipControl.m_bTopMost = FALSE;
        return;
    case MULTIMODE_SHOW_TOP:
        // Showing on top forces multi-mode first, then takes the foreground and the topmost order.
        if (m_nScreenMode != dmbtv::SCREEN_MULTIMODE) SetMode(dmbtv::SCREEN_MULTIMODE);
        if (::GetForegroundWindow() != m_hWnd) SetForegroundWindow();
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        ShowWindow(SW_SHOW);
        m_PipControl.m_bTopMost = TRUE;
        return;
    default: return;
    }
}

bool COzDmbDlg::ReadAppState()
{
    WCHAR stored[1024] = u"0;";
    // A failed read counts as not on top. A successful one must have APP_DMB as its top state.
    if (!CCommon::ReadSetting(SETTING_MAIN_APPSTATE, 1, stored)) return false;
    return TopAppState(stored) == APP_DMB;
}

LRESULT COzDmbDlg::OnNipproc(WPARAM width, LPARAM)
{
    if (!m_pDMB) return 1;
    // Panel messages act only on the full screen, only while the stored state puts this program on
    // top, and only while the window is visible.
    if (m_nScreenMode != dmbtv::SCREEN_FULL || !ReadAppState() || !IsWindowVisible()) return 0;
    const int panel = static_cast<int>(width);
    // Audio stays off during the resize. Both exits below turn it back on.
    CCommon::SetAudioOutput(0);
    // A width of 0 restores the 800x480 window, and -1 in m_nNipWidth marks that no panel is
    // present.
    if (panel == 0) {
        if (m_bNipNarrow) {
            MoveWindow(0, 0, 800, 480, TRUE);
            PlacePicture(CRect(0, 0, 800, 480));
            SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            Invalidate(TRUE);
            m_bNipNarrow = false;
            m_nNipWidth = -1;
        }
    } else if (m_bNipNarrow && panel == m_nNipWidth) {
        // The same panel again.
    } else if (const int narrowed = dmbtv::NarrowedWidth(panel); narrowed > 0) {
        // This branch is reached only when NarrowedWidth gives a positive width. If the setting
        // can't be read, nip defaults to 1; a stored 0 disables narrowing and returns 1.
        DWORD nip = 1;
        if (!CCommon::ReadSetting(SETTING_SETUP_NIP, REG_DWORD, &nip)) nip = 1;
        if (nip == 0) {
            CCommon::SetAudioOutput(1);
            return 1;
        }
        if (const HWND navigation = ::FindWindow(nullptr, AppWindowNames[APP_NAVI])) ::ShowWindow(navigation, SW_SHOW);
        MoveWindow(0, 0, narrowed, 480, TRUE);
        PlacePicture(CRect(0, 0, narrowed, 480));
        SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        Invalidate(TRUE);
        // The raw panel width is kept rather than the narrowed one. The repeat check compares
        // against it, and OnMesRun places the picture at 800 - m_nNipWidth.
        m_nNipWidth = panel;
        m_bNipNarrow = true;
        DmbLog(CString(oz::ToUtf16("narrowed " + std::to_string(narrowed)).c_str()));
    }
    CCommon::SetAudioOutput(1);
    return 0;
}
