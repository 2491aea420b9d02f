// The dialog's start-up: window, skin, the chain of one-shot timers from the receiver to the
// first tuning, the final step that places the picture and tells the shell; painting, touches
// and the receiver's notices.
#include <system_error>

#include "AppVocabulary.h"
#include "DmbRules.h"
#include "DmbTimers.h"
#include "OzDmbDlg.h"
#include "RegisteredMessages.h"
#include "TpegRequest.h"
#include "common.h"
#include "oz/base/utf.h"

namespace {

LPCTSTR const kTemplate = _T("\\NAND Flash\\skin\\OzDMB\\OzDMB.TPL");
constexpr UINT kPictureArea = 1;
constexpr UINT kSliderId = 1013;
// The slide decoder's result: wParam 1 when the slide decoded.
constexpr UINT WM_DMB_SLIDE_DECODED = WM_APP + 30;

CString CommandLine()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_lpCmdLine ? CString(app->m_lpCmdLine) : CString();
}

}  // namespace

void DmbLog(const CString& what) { ::OutputDebugString((CString(u"[OZDMB] ") + what + u"\n").GetString()); }

BEGIN_MESSAGE_MAP(COzDmbDlg, CAppDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_ACTIVATE()
    ON_REGISTERED_MESSAGE(WM_OZ_M_CHANGEMODE, OnChangeMode)
    ON_REGISTERED_MESSAGE(WM_OZ_OPTIONUPDATE, OnOptionUpdate)
    ON_MESSAGE(NAVI_MESSAGE, OnNaviProc)
    ON_MESSAGE(NIP_MESSAGE, OnNipproc)
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzMain)
    ON_REGISTERED_MESSAGE(WM_OZ_DMBRUN, OnMesRun)
    ON_REGISTERED_MESSAGE(WM_OZ_DMBSLS, OnDmbSls)
    ON_MESSAGE(WM_DMB_SLIDE_DECODED, OnSlideDecoded)
    ON_REGISTERED_MESSAGE(WM_OZ_DMBDLS, OnDmbDls)
    ON_REGISTERED_MESSAGE(WM_OZ_DMBLOW, OnMesLow)
    ON_REGISTERED_MESSAGE(WM_OZ_DMBHIGH, OnMesHigh)
    ON_REGISTERED_MESSAGE(WM_OZ_DMBSCAN, OnDmbScan)
    ON_REGISTERED_MESSAGE(WM_OZ_DMBSNR, OnDmbSnr)
END_MESSAGE_MAP()

COzDmbDlg::COzDmbDlg(CWnd* parent) : CAppDialog(IDD_OZDMB_DIALOG, parent) {}

COzDmbDlg::~COzDmbDlg()
{
    EndSlideDecoding();
    delete m_pDMB;
}

BOOL COzDmbDlg::OnInitDialog()
{
    CCommon::SetAudioOutput(0);
    SetWindowText(AppWindowNames[APP_DMB]);
    MoveWindow(0, 0, 800, 480);
    SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    CreateTaskBar(this);
    m_strCommand = CommandLine();
    m_MultiBg.Init(m_hWnd);
    m_NormalBg.Init(m_hWnd);
    m_MultiBg.LoadFile(_T("\\NAND Flash\\skin\\OzDMB\\img\\dmb_bg_multi.bmp"));
    m_NormalBg.LoadFile(_T("\\NAND Flash\\skin\\OzDMB\\img\\dmb_N_bg.jpg"));
    if (m_strCommand == kArgMultiMode) m_nScreenMode = 5;
    SetTimer(kTimerSkin, 1, nullptr);
    return TRUE;
}

void COzDmbDlg::LoadSkin()
{
    if (!CAppSkinHost::LoadSkin(new CVelvix(this), kTemplate)) DmbLog(u"skin template not loaded");
    for (int i = 0; i < 8; ++i) {
        m_pChannelButton[i] = m_pSkin->GetButton(kChannelButtonIds[i]);
        // A fresh button shows its template's pictures.
        for (std::u16string& name : m_ChannelPictures[i]) name.clear();
        if (!m_pChannelButton[i])
            DmbLog(CString(u"no channel button ") + oz::ToUtf16(std::to_string(kChannelButtonIds[i])).c_str());
    }
    m_pSlider = m_pSkin->GetSlider(kSliderId);
    if (m_pSlider && m_pSlider->m_hWnd) m_pSlider->ShowWindow(SW_HIDE);
    CVelvix::CreateFont(m_ChannelFont, u"굴림체", 26);
    for (CSkinButton* button : m_pChannelButton) {
        if (!button) continue;
        button->SetFont(&m_ChannelFont);
        button->SetAlign(CSkinButton::BUTTON_ALIGN_LEFT);
        button->SetColor(255, 255, 255);
    }
    if (m_strCommand == kArgMultiMode ||
        (m_strCommand == kArgRecovery && ::FindWindow(nullptr, AppWindowNames[APP_NAVI])))
        m_pSkin->HideAllButton();
    if (!m_bBackView) SetTimer(kTimerStart, 1, nullptr);
}

bool COzDmbDlg::PictureArea(CRect& area)
{
    CSkinCustom* custom = m_pSkin ? m_pSkin->GetCustom(kPictureArea) : nullptr;
    if (!custom) return false;
    area = custom->GetRect();
    return true;
}

void COzDmbDlg::StartStep(UINT id)
{
    KillTimer(id);
    if (m_bBackView) {
        for (UINT timer : {kTimerScanAsk, kTimerTune}) KillTimer(timer);
        if (id == kTimerStart + 8)
            for (UINT timer : {kTimerScanPoll, kTimerScanWait}) KillTimer(timer);
        if (id == kTimerStart + 8) CCommon::SetAudioOutput(1);
        return;
    }
    switch (id - kTimerStart) {
    case 0: {
        // After a rear view the receiver stays: only its source was released.
        if (!m_pDMB) {
            m_pDMB = new CBrodix;
            m_PipControl.AttachDMB(this, m_pDMB, &m_AniStatic, APP_DMB);
            CRect area(0, 0, 0, 0);
            PictureArea(area);
            m_AniStatic.Create(u"", WS_CHILD | SS_CENTER, area, this, 0xFFFF);
            SetTimer(kTimerSignal, 5000, nullptr);
            DmbLog(u"receiver");
        } else {
            ChangeAnimation();
        }
        break;
    }
    case 1:
        if (!m_bSourceInit) m_pDMB->InitDMBLiveSource(m_hWnd);
        m_bSourceInit = true;
        break;
    case 2:
        // No usable channel file: the chain turns into a scan.
        SetTimer(m_pDMB->LoadChannelList() ? kTimerStart + 4 : kTimerStart + 3, 1, nullptr);
        return;
    case 3:
        if (m_bFirstStart) ShowFirstScan();
        SetTimer(kTimerScanAsk, 10, nullptr);
        return;
    case 4: {
        // After a rear view the channel watched stays.
        if (m_bBackViewRecovery && m_bConfigLoaded) break;
        int mode = 1;
        unsigned long channel = 0;
        m_bDMB = true;
        if (m_pDMB->LoadConfig(mode, channel)) {
            m_bDMB = mode != 0;
            m_Current = static_cast<int>(static_cast<long>(static_cast<int32_t>(channel)));
        }
        m_bConfigLoaded = true;
        break;
    }
    case 5:
        m_pDMB->ParseChannelInfo();
        m_Current = dmbtv::StoredChannel(m_Current, Count());
        // Beside the navigation program a channel that carries TPEG feeds it; after a rear view
        // the channel watched before it stays.
        if (!m_bBackViewRecovery && ::FindWindow(nullptr, AppWindowNames[APP_NAVI]) && Count() > 0 &&
            !m_pDMB->GetTpegChannel(m_Current)) {
            if (const int tpeg = FirstTpegChannel(); tpeg >= 0)
                m_Current = tpeg;
            else
                SetTimer(kTimerRescan, 3000, nullptr);
        }
        break;
    case 6:
        m_nPage = m_Current / dmbtv::kChannelsPerPage;
        ShowChannelPage(m_nPage);
        break;
    case 7:
        ShowChannelInfo(m_Current);
        if (m_pSlider) m_pSlider->SetPos(dmbtv::SliderForPage(m_nPage, Count()));
        break;
    case 8:
        SelectChannel(m_Current);
        Invalidate(FALSE);
        m_bBackViewRecovery = false;
        if (m_bFirstStart) SetTimer(kTimerFinish, 1, nullptr);
        if (m_bRescanDue) {
            m_bRescanDue = false;
            DoScan();
        }
        CCommon::SetAudioOutput(1);
        return;
    default: return;
    }
    SetTimer(id + 1, 1, nullptr);
}

void COzDmbDlg::FinishStart()
{
    KillTimer(kTimerFinish);
    if (m_bBackView) {
        KillTimer(kTimerScanAsk);
        KillTimer(kTimerTune);
        return;
    }
    // The shell was told of the first scan, and a screen chosen during it (the navigation key,
    // a tap) stays: the start completes where the user left the program.
    const bool keepMode = m_bFirstScan && m_nScreenMode != dmbtv::SCREEN_NORMAL;
    CRect area;
    if (m_pDMB && !keepMode && PictureArea(area)) m_pDMB->MoveVideoWindow(area);
    CCommon::SetAudioOutput(1);
    m_strCommand = CommandLine();
    Invalidate(TRUE);
    m_bInit = false;
    SendToShell(WM_OZ_M_LOAD_COMPLETE, APP_DMB, 0);
    const bool navigation = ::FindWindow(nullptr, AppWindowNames[APP_NAVI]) != nullptr;
    if (keepMode) {
        // Each move during the scan told the shell.
    } else if (m_strCommand == kArgRecovery) {
        SendToShell(WM_OZ_APP_EXECUTE, APP_DMB, navigation ? dmbtv::SCREEN_PIP : dmbtv::SCREEN_NORMAL);
        SetMode(navigation ? dmbtv::SCREEN_PIP : dmbtv::SCREEN_NORMAL);
    } else if (m_strCommand == kArgMultiMode) {
        const DWORD multi = dmbtv::SCREEN_MULTIMODE;
        CCommon::WriteSetting(SETTING_DMB_SCREEN_MODE, REG_DWORD, &multi);
        if (navigation) SendToShell(WM_OZ_APP_EXECUTE, APP_DMB, dmbtv::SCREEN_MULTIMODE);
        SetMode(dmbtv::SCREEN_MULTIMODE);
    } else {
        SendToShell(WM_OZ_APP_EXECUTE, APP_DMB, 0);
        SetMode(dmbtv::SCREEN_NORMAL);
    }
    // The shell's request to make room for the navigation program, taken before the receiver
    // existed, is answered now that there is a picture to move.
    if (m_bChangeModePending) {
        m_bChangeModePending = false;
        if (navigation) ChangeModeForNavigation();
    }
    CCommon::SetAudioOutput(1);
    m_bFirstStart = false;
    m_bVideoShown = true;
    SetTimer(kTimerUnlock, 1000, nullptr);
    DmbLog(u"started");
}

void COzDmbDlg::OnTimer(UINT_PTR id)
{
    const UINT timer = static_cast<UINT>(id);
    if (timer == kTimerSkin) {
        KillTimer(kTimerSkin);
        LoadSkin();
    } else if (timer >= kTimerStart && timer <= kTimerStart + 8) {
        StartStep(timer);
    } else if (timer == kTimerFinish) {
        FinishStart();
    } else if (timer == kTimerScanAsk) {
        OnScanAsk();
    } else if (timer == kTimerScanPoll) {
        OnScanPoll();
    } else if (timer == kTimerScanWait) {
        OnScanWait();
    } else if (timer == kTimerRescan) {
        KillTimer(kTimerRescan);
        // Behind the camera a scan would run beside the start-up chain that the rear view's end
        // runs again: the rescan waits for that chain and takes the place of its tuning.
        if (m_bBackView)
            m_bRescanDue = true;
        else
            DoScan();
    } else if (timer == kTimerTune) {
        OnTune();
    } else if (timer == kTimerSave) {
        OnTuned();
    } else if (timer == kTimerWatchdog) {
        OnWatchdog();
    } else if (timer == kTimerUnlock) {
        KillTimer(kTimerUnlock);
        for (CSkinButton* button : m_pChannelButton)
            if (button) button->SetSoundEnable(true);
        m_bDelay = false;
    } else if (timer == kTimerTapGuard) {
        KillTimer(kTimerTapGuard);
        m_bTapGuard = false;
    } else if (timer == kTimerLayerNormal) {
        KillTimer(kTimerLayerNormal);
        for (CSkinButton* button : m_pChannelButton)
            if (button && button->m_hWnd) button->ShowWindow(SW_SHOW);
        CCommon::SetDisplayDeviceEnable(3, 1, 1);
        Invalidate(TRUE);
    } else if (timer == kTimerLayerPip || timer == kTimerLayerFull) {
        KillTimer(timer);
        CCommon::SetDisplayDeviceEnable(3, 1, 1);
    } else if (timer == kTimerRearViewRetry) {
        KillTimer(kTimerRearViewRetry);
        RearView(true);
    } else if (timer == kTimerChannelButtons) {
        KillTimer(kTimerChannelButtons);
        // The camera's graph leaves the video layer off when it ends.
        CCommon::SetDisplayDeviceEnable(3, 1, 1);
        // Only the normal screen carries them.
        if (m_nScreenMode == dmbtv::SCREEN_NORMAL)
            for (CSkinButton* button : m_pChannelButton)
                if (button && button->m_hWnd) button->ShowWindow(SW_SHOW);
    } else if (timer == kTimerLoadEndWait) {
        KillTimer(kTimerLoadEndWait);
        NaviLoadEnd();
    } else if (timer == kTimerPipAfterLoad) {
        KillTimer(kTimerPipAfterLoad);
        if (m_nScreenMode != dmbtv::SCREEN_MULTIMODE) SetMode(dmbtv::SCREEN_PIP);
    } else if (timer == kTimerStill) {
        KillTimer(kTimerStill);
        m_AniStatic.SetAni(ANI_STILL);
    } else if (timer == kTimerSignal) {
        if (m_pDMB) m_AniStatic.SetSNR(static_cast<int>(m_pDMB->GetSignal()));
    } else {
        CAppDialog::OnTimer(id);
    }
}

void COzDmbDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_bInit) {
        if (m_nScreenMode == 5) {
            m_TaskBar.ShowWindow(SW_HIDE);
            if (m_MultiBg.IsLoaded()) m_MultiBg.Draw(dc.GetSafeHdc(), 400, 135);
        } else if (m_nScreenMode == 0 && m_NormalBg.IsLoaded()) {
            m_NormalBg.Draw(dc.GetSafeHdc(), 0, 0);
        }
    }
    if (m_nScreenMode == 5 && !m_bVideoShown && m_MultiBg.IsLoaded())
        m_MultiBg.Draw(dc.GetSafeHdc(), 400, 135);
    else if (m_nScreenMode == 0 && m_pSkin)
        m_pSkin->Draw(&dc, nullptr);
    else if (m_nScreenMode == 2)
        dc.FillSolidRect(0, 0, 800, 480, RGB(0, 0, 0));
}

void COzDmbDlg::OnDestroy()
{
    KillTimer(kTimerSignal);
    const HWND navigation = ::FindWindow(nullptr, AppWindowNames[APP_NAVI]);
    // The navigation program leaves its multi layout with the picture beside it.
    if (navigation) SetReqMultiMode(0);
    if (m_bScanning) {
        m_bScanning = false;
        if (m_pDMB) m_pDMB->ScanEnd();
    }
    if (m_pDMB && IsDualDisplay()) SecondDisplay(false);
    DeleteSkin();
    m_pSlider = nullptr;
    for (CSkinButton*& button : m_pChannelButton) button = nullptr;
    if (m_pDMB) {
        // Before the stored channel is loaded, m_Current is only the default: saving it would
        // overwrite the user's channel.
        if (m_bConfigLoaded) m_pDMB->SaveConfig(m_bDMB ? 1 : 0, static_cast<unsigned long>(m_Current));
        if (m_bSourceInit) m_pDMB->DeinitDMBLiveSource();
        m_bSourceInit = false;
        EndSlideDecoding();
        delete m_pDMB;
        m_pDMB = nullptr;
    }
    if (navigation) ::ShowWindow(navigation, SW_HIDE);
    // The shell may start a waiting program once the source is released.
    SendToShell(WM_OZ_M_CLOSE_START, APP_DMB, 0);
    // The sound path and the video thread's priority as the other programs expect them.
    CCommon::SetI2SMode(1);
    ::Sleep(500);
    CCommon::SetVideoThreadPriority(TRUE);
    if (m_MultiBg.IsLoaded()) m_MultiBg.Release();
    if (m_NormalBg.IsLoaded()) m_NormalBg.Release();
    if (const HWND shell = ::FindWindow(nullptr, kTpegShellName))
        ::SendMessage(shell, WM_OZ_M_TPEG_COMMAND, navigation ? TPEG_COMMAND_TPEG_SETCH : TPEG_COMMAND_END, 0);
    ReportCloseToShell(APP_DMB, m_nExitCode);
    if (navigation) ::ShowWindow(navigation, SW_SHOW);
    m_ChannelFont.DeleteObject();
    DmbLog(CString(oz::ToUtf16("closed " + std::to_string(m_nExitCode)).c_str()));
    CAppDialog::OnDestroy();
}

void COzDmbDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // Taps before the receiver exists would reach channel and mode operations it carries.
    if (!m_bSkinLoaded || m_bTapGuard || !m_pDMB) return;
    m_bTapGuard = true;
    SetTimer(kTimerTapGuard, 500, nullptr);
    CRect area;
    if (m_nScreenMode == dmbtv::SCREEN_NORMAL && PictureArea(area) && area.PtInRect(point)) {
        PictureTap();
    } else if (m_nScreenMode == dmbtv::SCREEN_FULL) {
        FullModeTouch(point);
    } else if (m_nScreenMode == dmbtv::SCREEN_PIP || m_nScreenMode == dmbtv::SCREEN_MULTIMODE) {
        CCommon::PlayClickSound();
        if (m_nScreenMode == dmbtv::SCREEN_MULTIMODE) m_bWasMultiMode = true;
        m_PipControl.OnTouch(point.x, point.y);
    }
    SkinLButtonDown(point);
    CDialog::OnLButtonDown(flags, point);
}

LRESULT COzDmbDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DMB_GRAPHNOTIFY)
        return m_pDMB ? m_pDMB->OnGraphNotify(static_cast<unsigned>(wParam), static_cast<LONG>(lParam)) : 0;
    return CAppDialog::WindowProc(message, wParam, lParam);
}

LRESULT COzDmbDlg::OnMesRun(WPARAM, LPARAM)
{
    // The graph of the last tuning reporting after a new selection: the new tuning restarts the
    // graph, and its timer must not be killed by the old report.
    if (m_bTunePending) return 0;
    if (m_bDMB && m_bMoveVideo) {
        if (m_nScreenMode == dmbtv::SCREEN_PIP || m_nScreenMode == dmbtv::SCREEN_MULTIMODE) {
            // Placed where it stands, without taking the foreground from whoever has it.
            m_PipControl.m_bInactive = TRUE;
            m_PipControl.Refresh();
            m_PipControl.m_bInactive = FALSE;
        } else if (m_nScreenMode == dmbtv::SCREEN_FULL) {
            if (m_pDMB) m_pDMB->MoveVideoWindow(0, 0, m_bNipNarrow ? 800 - m_nNipWidth : 800, 480);
        } else if (CRect area; m_pDMB && PictureArea(area)) {
            m_pDMB->MoveVideoWindow(area);
        }
        m_AniStatic.SetAni(ANI_SIGNAL);
    }
    if (!m_bDMB) SetTimer(kTimerStill, 1000, nullptr);
    if (m_bMoveVideo && m_pDMB && IsDualDisplay()) SecondDisplay(true);
    m_bDMBRun = true;
    // A graph that runs within the second the save waits for would otherwise leave the channel
    // unsaved until the program ends, and a power cut would forget it: it is saved now.
    if (KillTimer(kTimerSave) && m_pDMB && !m_bBackView)
        m_pDMB->SaveConfig(m_bDMB ? 1 : 0, static_cast<unsigned long>(m_Current));
    for (UINT timer : {kTimerWatchdog, kTimerTune}) KillTimer(timer);
    m_bMoveVideo = false;
    m_bVideoShown = true;
    DmbLog(u"running");
    return 0;
}

LRESULT COzDmbDlg::OnDmbSls(WPARAM, LPARAM)
{
    if (!m_pDMB) return 0;
    // A slide that comes while one decodes is decoded once that one has ended, from the file as
    // it is then: notices that come faster than slides decode cost one decode more, not one each.
    if (m_bSlideDecoding) {
        m_bSlideDue = true;
        return 0;
    }
    DecodeSlide();
    return 0;
}

// The decode runs off this thread: a picture may take its time, and the window goes on answering
// taps, keys and the shell meanwhile.
void COzDmbDlg::DecodeSlide()
{
    EndSlideDecoding();
    m_bSlideDue = false;
    m_nSlideChannel = m_Current;
    CBrodix* receiver = m_pDMB;
    const HWND self = m_hWnd;
    try {
        m_slideDecoder = std::thread([receiver, self] {
            const int decoded = receiver->DecodeMotBody();
            ::PostMessage(self, WM_DMB_SLIDE_DECODED, static_cast<WPARAM>(decoded), 0);
        });
        m_bSlideDecoding = true;
    } catch (const std::system_error&) {
        // No thread to be had: the slide is not shown, as one that does not decode.
    }
}

LRESULT COzDmbDlg::OnSlideDecoded(WPARAM decoded, LPARAM)
{
    EndSlideDecoding();
    if (!m_pDMB) return 0;
    // A slide of the channel tuned before the one selected since is not shown.
    if (decoded && m_nSlideChannel == m_Current) {
        unsigned char* pixels = nullptr;
        unsigned long bits = 0;
        m_pDMB->GetSLS(&pixels, &bits);
        m_AniStatic.SetSLS(pixels, static_cast<int>(bits));
    }
    if (m_bSlideDue) DecodeSlide();
    return 0;
}

// Waits for a decode that runs; the receiver must not go before it has ended.
void COzDmbDlg::EndSlideDecoding()
{
    if (m_slideDecoder.joinable()) m_slideDecoder.join();
    m_bSlideDecoding = false;
}

LRESULT COzDmbDlg::OnDmbDls(WPARAM, LPARAM)
{
    if (!m_pDMB) return 0;
    CString label = m_pDMB->GetDLS();
    m_AniStatic.SetDLS(label);
    DmbLog(u"label " + label);
    return 0;
}
