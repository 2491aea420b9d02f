// OzDMB's main dialog "VOVI": the start-up chain from the skin to the first tuning, the channel
// pages and the tuning through the shell's "TPEGSHELL", the picture in the skin's picture area.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "AniStatic.h"
#include "AppDialog.h"
#include "Brodix.h"
#include "ImageLoader.h"
#include "PipControl.h"
#include "TsRecorder.h"
#include "ozafx.h"

inline constexpr UINT IDD_OZDMB_DIALOG = 102;

class COzDmbDlg : public CAppDialog {
public:
    explicit COzDmbDlg(CWnd* parent = nullptr);
    ~COzDmbDlg() override;

    BOOL OnInitDialog() override;

    // The transport-stream test: reached only by code a developer adds to call them.
    void ToggleTsRecord() { m_TsRecorder.ToggleRecord(); }
    void ToggleTsReplay() { m_TsRecorder.ToggleReplay(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnOzMain(WPARAM key, LPARAM lParam);
    LRESULT OnMesRun(WPARAM wParam, LPARAM lParam);
    LRESULT OnDmbSls(WPARAM wParam, LPARAM lParam);
    LRESULT OnSlideDecoded(WPARAM decoded, LPARAM lParam);
    LRESULT OnDmbDls(WPARAM wParam, LPARAM lParam);
    LRESULT OnMesLow(WPARAM wParam, LPARAM lParam);
    LRESULT OnMesHigh(WPARAM wParam, LPARAM lParam);
    LRESULT OnDmbScan(WPARAM wParam, LPARAM lParam);
    LRESULT OnDmbSnr(WPARAM wParam, LPARAM lParam);
    LRESULT OnChangeMode(WPARAM wParam, LPARAM lParam);
    LRESULT OnOptionUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnNaviProc(WPARAM event, LPARAM argument);
    LRESULT OnNipproc(WPARAM width, LPARAM lParam);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    DECLARE_MESSAGE_MAP()

private:
    // Start-up (OzDmbStart.cpp).
    void LoadSkin();
    void StartStep(UINT id);
    void FinishStart();
    bool PictureArea(CRect& area);
    // Slides (OzDmbStart.cpp).
    void DecodeSlide();
    void EndSlideDecoding();
    // Pages and tuning (OzDmbTuning.cpp).
    int Count();
    void ShowChannelPage(int page);
    void UpdateChannelButtons();
    void ShowChannelInfo(int index);
    void SelectChannel(int index);
    void ChannelUp();
    void ChannelDn();
    void StepChannel(int step);
    void ChangeAnimation();
    void LockButtons();
    void EndScanForChannel();
    void OnChannelButton(int k);
    void OnPage(int step);
    void OnSliderChange();
    void OnTune();
    void OnTuned();
    void OnWatchdog();
    void SetButtonLook(int index, bool current);
    // Button `slot`'s normal or pushed picture, read from its file only when the button shows
    // another one: a page shown again changes the pictures of a button or two, not sixteen.
    void SetChannelPicture(int slot, const char16_t* name, int kind);
    int FitWidth(const CString& label);
    // Screen modes (OzDmbModes.cpp).
    void SetMode(int mode);
    void AwaitShellAnswer();
    BOOL SetReqMultiMode(int start);
    void SavePIPMode(int mode);
    int LoadStartMultiMode();
    void SaveStartMultiMode(int value);
    void OnModeKey();
    void On1200();
    void FullModeTouch(CPoint point);
    void PictureTap();
    void ChangeModeForNavigation();
    void PlaceFullPicture();
    // The picture on the second display output too: "OZSETUP" "DualDisplay", on when missing.
    bool IsDualDisplay();
    void SecondDisplay(bool on);
    // The navigation program's events (OzDmbNavi.cpp).
    LRESULT NaviLoadEnd();
    void MultiModeMessage(LPARAM argument);
    bool ReadAppState();
    void PlacePicture(const CRect& rect);
    // Scan and signal (OzDmbScan.cpp).
    int FirstTpegChannel();
    void DoScan();
    void On1002();
    void OnScanAsk();
    void OnScanPoll();
    void OnScanWait();
    // The first start without a channel table: the scan is what the program shows.
    void ShowFirstScan();
    bool FirstScanRunning() const { return m_bFirstStart && m_bScanning; }
    // The scan's channels into the channel file, which is made when there is none.
    void SaveChannels();
    // Weak signal or failed tuning: the rescan, armed once until the signal is back.
    void ArmRescan();
    // The rear view (OzDmbRearView.cpp).
    void RearView(bool on);
    bool OnOffDMBObject(bool on);

    CSkinSlider* m_pSlider = nullptr;
    CSkinButton* m_pChannelButton[8] = {};
    // The picture names each channel button was given last: normal, pushed.
    std::u16string m_ChannelPictures[8][2];
    int m_nScreenMode = 0;
    bool m_bInit = true;
    bool m_bFirstStart = true;
    bool m_bScanning = false;
    bool m_bSignalLow = false;
    bool m_bSourceInit = false;
    CFont m_ChannelFont;
    bool m_bDelay = true;
    bool m_bMoveVideo = false;
    int m_nPage = 0;
    int m_Current = 0;
    bool m_bDMB = true;
    bool m_bDMBRun = false;
    bool m_bTimer300 = false;
    bool m_bTunePending = false;  // a selection waits for its tuning timer
    CImageLoader m_NormalBg;
    CImageLoader m_MultiBg;
    bool m_bBackView = false;
    int m_nExitCode = 0;  // APP_EXIT's lParam: 1 when closed by the back key
    CString m_strCommand;
    bool m_bVideoShown = false;
    CBrodix* m_pDMB = nullptr;
    CAniStatic m_AniStatic;
    CPipControl m_PipControl;
    bool m_bTapGuard = false;
    bool m_bWasMultiMode = false;
    bool m_bNipNarrow = false;
    int m_nNipWidth = -1;
    bool m_bChangeModePending = false;  // the shell's request came before the receiver existed
    bool m_bKeepForScan = false;        // a rear view during a scan kept the scan and the source
    bool m_bBackViewRecovery = false;   // the start-up chain runs again after a rear view
    bool m_bConfigLoaded = false;       // m_bDMB and m_Current hold a stored or chosen channel
    bool m_bRescanDue = false;          // the rescan came due behind the camera
    bool m_bFirstScan = false;          // the start scanned first, shown on the normal screen
    CTsRecorder m_TsRecorder;
    // The receiver's slide decodes on this thread, one at a time; the result is posted back.
    std::thread m_slideDecoder;
    bool m_bSlideDecoding = false;  // a decode runs, its result not yet taken
    bool m_bSlideDue = false;       // a slide came meanwhile: decoded once that one has ended
    int m_nSlideChannel = -1;       // the channel whose slide is decoding
};
