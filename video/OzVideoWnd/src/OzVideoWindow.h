// The video window "VUDARU": one file's playback graph, its picture in the band over the
// controller's dialog or full screen, its subtitles, and the reports to the controller.
#pragma once

#include <functional>
#include <memory>

#include "AppDialog.h"
#include "BlackWnd.h"
#include "MsgPopupWnd.h"
#include "OzUtil.h"
#include "SubtitleWnd.h"
#include "VideoRules.h"
#include "ozafx.h"
#include "ozmedia.h"

inline constexpr UINT WM_GRAPHNOTIFY = 0x8001;

class COzVideoWindow : public CMsgPopupWnd {
public:
    explicit COzVideoWindow(const ozvideo::VideoWndArgs& args);
    ~COzVideoWindow() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    CString m_fileName;
    int m_ScreenMode = 0;
    int m_nStartTime = 0;
    CString m_strFourcc;
    CSubtitleWnd m_Subtitle;
    int m_nPlayCurrentState = 0;
    BOOL m_bTapLock = FALSE;
    int m_nAspectMode = 1;
    CBlackWnd m_BlackWnd;

    IGraphBuilder* m_pGraph = nullptr;
    IBasicVideo* m_pBasicVideo = nullptr;
    IMediaSeeking* m_pMediaSeeking = nullptr;
    IMediaControl* m_pMediaControl = nullptr;
    IMediaEventEx* m_pEvent = nullptr;
    IVideoWindow* m_pVidWin = nullptr;
    IBasicAudio* m_pBasicAudio = nullptr;
    IMesVidRenderer* m_pIVR = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnVideoOper(WPARAM op, LPARAM arg);
    LRESULT OnChangeMode(WPARAM wParam, LPARAM lParam);
    LRESULT OnOptionUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnNaviProc(WPARAM event, LPARAM lParam);
    LRESULT OnNipproc(WPARAM width, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void StartPlay();
    HRESULT RenderMediaFile();
    void AskCodecRefusal();
    void RefuseTooLarge();
    // Whether a question's answer came from nobody; if so the window has ended.
    bool Unanswered(int answer);
    void SetVideoWindow();
    void SetScreenMode(int mode);
    void Pause();
    void StopAndClose();
    // Stops and releases the graph and empties the subtitle layer; the window stays.
    void StopGraph();
    void ReleaseGraph();
    LONGLONG GetDuration100ns();
    LONGLONG GetPosition100ns();
    int GetDuration();
    int GetPosition();
    void SetVolume(LONG volume);
    void SeekTo(LONGLONG position);
    void Place(int x, int y, int width, int height, int pictureWidth, int pictureHeight);
    HRESULT WithRenderer(const std::function<HRESULT(IMesVidRenderer*)>& call);
    HRESULT RendererDisplayOutput(int display, int on);
    HRESULT RendererOutputRect(int aspect);
    HRESULT ComFailure(const CString& what, HRESULT hr);

    BOOL m_bDualDisplay = TRUE;
    BOOL m_bClosing = FALSE;
    void CloseProgress();

    std::unique_ptr<CProgressDlg> m_pProgress;
};
