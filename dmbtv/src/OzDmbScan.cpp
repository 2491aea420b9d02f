// The channel scan asked of the shell's "TPEGSHELL", its progress in the status control, the
// signal notices and the rescan they arm.
#include <algorithm>
#include <cstdint>

#include "AppVocabulary.h"
#include "DmbRules.h"
#include "DmbTimers.h"
#include "OzDmbDlg.h"
#include "RegisteredMessages.h"
#include "TpegRequest.h"
#include "common.h"

namespace {

LPCTSTR const kChannelFile = _T("\\NAND Flash\\dmb.chi");

CString CountTitle(int count)
{
    CString title;
    title.Format(_T("채널수 : %d"), count);
    return title;
}

}  // namespace

int COzDmbDlg::FirstTpegChannel()
{
    for (int i = 0; i < Count(); ++i)
        if (m_pDMB->GetTpegChannel(i)) return i;
    return -1;
}

void COzDmbDlg::DoScan()
{
    if (m_bInit || m_bScanning || !m_pDMB) return;
    for (UINT timer : {kTimerTune, kTimerSave, kTimerScanPoll}) KillTimer(timer);
    m_pDMB->ScanEnd();
    SetTimer(kTimerScanAsk, 10, nullptr);
}

void COzDmbDlg::ShowFirstScan()
{
    // The window is in front from here until the user leaves: the shell routes the back key and
    // the arrows by its stack, so it is told now. Its load-complete waits for the scan's end,
    // where the start completes. The scan is shown on the normal screen with the skin (drawn
    // only now: it loaded after the first paint) and a page of empty slots.
    m_bFirstScan = true;
    m_nScreenMode = dmbtv::SCREEN_NORMAL;
    ShowChannelPage(0);
    SendToShell(WM_OZ_APP_EXECUTE, APP_DMB, dmbtv::SCREEN_NORMAL);
    Invalidate(FALSE);
}

void COzDmbDlg::On1002()
{
    if (m_bDelay) return;
    LockButtons();
    DoScan();
}

void COzDmbDlg::OnScanAsk()
{
    KillTimer(kTimerScanAsk);
    m_pDMB->StopDMBControl();
    if (const HWND shell = ::FindWindow(nullptr, kTpegShellName))
        ::SendMessage(shell, WM_OZ_M_TPEG_COMMAND, TPEG_COMMAND_SCAN, 1);
    m_AniStatic.SetAni(ANI_SEARCH);
    CString title1(_T("[채널찾는중]"));
    m_AniStatic.SetTitle1(title1);
    CString title2 = CountTitle(0);
    m_AniStatic.SetTitle2(title2);
    SetTimer(kTimerScanPoll, 1000, nullptr);
    title2 = CountTitle(m_pDMB->GetScanCount());
    m_AniStatic.SetTitle2(title2);
    m_bScanning = true;
    m_bInit = false;
    DmbLog(u"scan");
}

void COzDmbDlg::OnScanPoll()
{
    CString ensemble = m_pDMB->GetScanEnsemble();
    CString count = CountTitle(m_pDMB->GetScanCount());
    if (!m_pDMB->IsScanEnd()) {
        m_AniStatic.SetAni(ANI_SEARCH);
        m_AniStatic.SetProgress(m_pDMB->GetScanIndex() * 100 / 21);
        if (!ensemble.IsEmpty()) {
            CString title = _T("[") + ensemble + _T("]");
            m_AniStatic.SetTitle1(title);
        }
        m_AniStatic.SetTitle2(count);
        return;
    }
    KillTimer(kTimerScanPoll);
    if (m_bBackView) {
        SetTimer(kTimerScanWait, 500, nullptr);
        return;
    }
    if (!ensemble.IsEmpty()) {
        CString title = _T("[") + ensemble + _T("]");
        m_AniStatic.SetTitle1(title);
    }
    m_AniStatic.SetProgress(99);
    m_AniStatic.SetTitle2(count);
    const bool found = m_pDMB->GetScanCount() > 0 && m_pDMB->ParseChannelInfo() == 1;
    if (found) {
        SaveChannels();
        m_Current = 0;
        if (m_pSlider) m_pSlider->SetPos(0);
        if (!m_pDMB->GetTpegChannel(0)) {
            if (const int tpeg = FirstTpegChannel(); tpeg >= 0) {
                m_Current = tpeg;
                if (m_pSlider) m_pSlider->SetPos(m_Current * 100 / Count());
            }
        }
        m_nPage = m_Current / dmbtv::kChannelsPerPage;
        ShowChannelPage(m_nPage);
        ShowChannelInfo(m_Current);
        SelectChannel(m_Current);
        Invalidate(FALSE);
        m_AniStatic.SetAni(ANI_CHANGE);
        m_bScanning = false;
    } else {
        SetTimer(kTimerScanAsk, 10, nullptr);
    }
    // A start-up that turned into a scan completes here, channels found or not: the shell waits
    // for the start's two messages and the buttons would stay locked.
    if (m_bFirstStart) SetTimer(kTimerFinish, 1, nullptr);
    DmbLog(found ? u"scan found" : u"scan empty");
    Invalidate(FALSE);
}

void COzDmbDlg::SaveChannels()
{
    if (m_pDMB->SaveChannelList()) return;
    // The receiver writes only into a channel file that exists: without one (a fresh flash, a
    // file removed) every start would scan again. The scan's table makes the first file.
    const HANDLE made =
        ::CreateFile(kChannelFile, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(made);
    if (!m_pDMB->SaveChannelList()) DmbLog(u"channel file not written");
}

void COzDmbDlg::OnScanWait()
{
    KillTimer(kTimerScanWait);
    if (m_bBackView)
        SetTimer(kTimerScanWait, 500, nullptr);
    else
        SetTimer(kTimerScanPoll, 1, nullptr);
}

void COzDmbDlg::ArmRescan()
{
    if (!m_bSignalLow) {
        DWORD count = 1;
        const bool stored = CCommon::ReadSetting(SETTING_DMB_AUTOSCAN, REG_DWORD, &count);
        SetTimer(kTimerRescan, AutoScanPeriodMs(stored ? std::optional<uint32_t>(count) : std::nullopt), nullptr);
    }
    m_bSignalLow = true;
}

LRESULT COzDmbDlg::OnMesLow(WPARAM, LPARAM)
{
    if (m_bDMB) m_AniStatic.SetAni(ANI_WEAK_BLACK);
    ArmRescan();
    return 0;
}

LRESULT COzDmbDlg::OnMesHigh(WPARAM, LPARAM)
{
    if (m_bSignalLow) m_AniStatic.SetAni(m_bDMB ? ANI_SIGNAL : ANI_STILL);
    m_bSignalLow = false;
    KillTimer(kTimerRescan);
    return 0;
}

LRESULT COzDmbDlg::OnDmbScan(WPARAM, LPARAM frequency)
{
    // The message may come from any program: the block index it names is held to the scan's
    // 21 blocks, computed wide enough for any value.
    m_AniStatic.SetProgress(static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(frequency), 0, 21) * 100 / 21));
    return 0;
}

LRESULT COzDmbDlg::OnDmbSnr(WPARAM, LPARAM value)
{
    m_AniStatic.SetSNR(static_cast<int>(value));
    return 0;
}
