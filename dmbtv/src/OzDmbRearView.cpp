// The rear view: OzDMB gives its live source and the screen to OzVideoIn while the gear is in
// reverse, and rebuilds its picture on the same channel afterwards.
#include "AppVocabulary.h"
#include "DmbRules.h"
#include "DmbTimers.h"
#include "OzDmbDlg.h"
#include "common.h"

namespace {

LPCTSTR const kVideoInProgram = _T("\\NAND Flash\\OzVideoIn.exe");

}  // namespace

void COzDmbDlg::RearView(bool on)
{
    if (on) {
        for (UINT timer : {kTimerScanAsk, kTimerTune, kTimerSave, kTimerWatchdog, kTimerChannelButtons})
            KillTimer(timer);
        // The shell's message can arrive while the tuning waits on "TPEGSHELL": the source is
        // released once that tuning is done.
        if (m_bTimer300) SetTimer(kTimerRearViewRetry, 100, nullptr);
        if (m_bBackView || !OnOffDMBObject(false)) return;
        ShowWindow(SW_HIDE);
        for (CSkinButton* button : m_pChannelButton)
            if (button && button->m_hWnd) button->ShowWindow(SW_HIDE);
        if (m_AniStatic.m_hWnd) m_AniStatic.ShowWindow(SW_HIDE);
        m_bBackView = true;
        m_TaskBar.RunProgram(kVideoInProgram, kArgBackView);
        DmbLog(u"rear view");
        return;
    }
    // The shell sends the end to every window: a program that never yielded only drops the
    // retry of a yield still waiting, and its tuning or scan goes on.
    KillTimer(kTimerRearViewRetry);
    if (!m_bBackView) return;
    for (UINT timer : {kTimerScanAsk, kTimerTune, kTimerSave, kTimerWatchdog}) KillTimer(timer);
    m_bBackView = false;
    if (m_nScreenMode == dmbtv::SCREEN_NORMAL || m_nScreenMode == dmbtv::SCREEN_FULL)
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow();
    if (const HWND videoIn = ::FindWindow(nullptr, AppWindowNames[APP_VIDEOIN]))
        ::SendMessage(videoIn, WM_OZ_KEYDOWN, OZKEY_BACKVIEW_OFF, 0);
    OnOffDMBObject(true);
    SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    if (m_nScreenMode == dmbtv::SCREEN_FULL || m_nScreenMode == dmbtv::SCREEN_PIP) SetForegroundWindow();
    SetTimer(kTimerChannelButtons, 100, nullptr);
    DmbLog(u"rear view end");
}

bool COzDmbDlg::OnOffDMBObject(bool on)
{
    if (on) {
        // A scan kept through the rear view shows its end by itself, and is the rescan too.
        if (!m_bKeepForScan) {
            m_bBackViewRecovery = true;
            SetTimer(kTimerStart, 1, nullptr);
        } else {
            m_bRescanDue = false;
        }
        m_bKeepForScan = false;
        return true;
    }
    if (m_bScanning) {
        m_bKeepForScan = true;
        return true;
    }
    for (UINT timer : {kTimerScanAsk, kTimerTune, kTimerSave, kTimerWatchdog}) KillTimer(timer);
    if (m_bTimer300) return false;
    // Before the stored channel is loaded these are only the defaults, which must not replace it.
    if (m_pDMB && m_bConfigLoaded) m_pDMB->SaveConfig(m_bDMB ? 1 : 0, static_cast<unsigned long>(m_Current));
    if (m_bSourceInit && m_pDMB) m_pDMB->DeinitDMBLiveSource();
    m_bSourceInit = false;
    return true;
}
