/*
 * Plays one media file through a DirectShow filter graph in a popup window that sits either in the
 * 800x344 band at y 45 or over the whole 800x480 screen, and reports to a controller window that
 * it looks up by title on every call. OnCreate makes the subtitle child and calls StartPlay, which
 * has RenderMediaFile build the graph, query its interfaces and ask the codec or size questions. A
 * refusal goes through AskCodecRefusal, RefuseTooLarge or Unanswered. While playing, graph events
 * arrive as WM_GRAPHNOTIFY in PreTranslateMessage, a one-second timer posts the position and
 * duration, and taps switch the screen mode. Teardown runs StopAndClose, then StopGraph, then
 * ReleaseGraph, with m_bClosing keeping OnDestroy from stopping a second time.
 */
#include "OzVideoWindow.h"

#include <algorithm>

#include "AppState.h"
#include "AppVocabulary.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

constexpr UINT_PTR kTickTimer = 1;
// Timer ids. OnTimer tells the one-second report (1) from the 500 ms tap lock (500) by id alone,
// so the two must differ.
constexpr UINT_PTR kTapTimer = 500;
constexpr UINT kTickMs = 1000;
constexpr UINT kTapLockMs = 500;
constexpr UINT kExitCommand = 5000;
// IBasicAudio volume is in hundredths of a decibel, so these are -20 dB for normal playback and
// -60 dB while navigation speaks.
constexpr LONG kVolume = -2000;
constexpr LONG kQuietVolume = -6000;
// DirectShow positions are in 100 ns units: 90 s is 900,000,000 units, and dividing by 10,000
// gives milliseconds.
constexpr LONGLONG kUnitsPerSecond = 10000000;
constexpr LONGLONG kUnitsPerMs = 10000;
// Sent as wParam of WM_OZ_M_VIDEO_CHANGEMODE when the file has ended or the codec refusal was
// accepted.
constexpr WPARAM kModeEnd = 100;
constexpr int kBandTop = 45;
// The band runs from y 45 to y 389. OnLButtonDown treats taps at y 341 and below as the band's
// lower strip.
constexpr int kBandHeight = 344;

// The 320 text is shown only when SizeLimitQuestion returns 320. Any other nonzero result takes
// the 720 text.
LPCTSTR const kCodecQuestion = u"코덱이 지원되지 않는파일입니다.\n\n다음목록을 재생하시겠습니까?";
LPCTSTR const kLargeQuestion720 =
    u"720 x 480보다 큰 파일입니다.\n정상재생 되지 않을 수 있습니다.\n그래도 재생하시겠습니까?";
LPCTSTR const kLargeQuestion320 =
    u"320 x 240보다 큰 파일입니다.\n정상재생 되지 않을 수 있습니다.\n그래도 재생하시겠습니까?";

// Null when no window has that title. All three helpers below then do nothing.
HWND Controller() { return ::FindWindow(nullptr, AppWindowNames[APP_VIDEO]); }

// SendMessage waits until the controller has handled the message; PostToController returns at
// once.
void SendToController(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const HWND controller = Controller()) ::SendMessage(controller, message, wParam, lParam);
}

void PostToController(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const HWND controller = Controller()) ::PostMessage(controller, message, wParam, lParam);
}

void UpdateController()
{
    if (const HWND controller = Controller()) ::UpdateWindow(controller);
}

// Settings hold numbers as 4-byte DWORDs.
void WriteNumber(const OzSetting& setting, DWORD value) { CCommon::WriteSetting(setting, 4, &value); }

// Nulls the pointer after releasing it, so ReleaseGraph and the partial releases in the refusal
// paths can run any number of times.
template <class T>
void Release(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(COzVideoWindow, CMsgPopupWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_REGISTERED_MESSAGE(WM_OZ_M_VIDEO_OPER, OnVideoOper)
    ON_REGISTERED_MESSAGE(WM_OZ_M_CHANGEMODE, OnChangeMode)
    ON_REGISTERED_MESSAGE(WM_OZ_OPTIONUPDATE, OnOptionUpdate)
    ON_MESSAGE(NAVI_MESSAGE, OnNaviProc)
    ON_MESSAGE(NIP_MESSAGE, OnNipproc)
END_MESSAGE_MAP()

COzVideoWindow::COzVideoWindow(const ozvideo::VideoWndArgs& args)
    : m_fileName(args.path.c_str()),
      m_ScreenMode(args.screenMode),
      m_nStartTime(args.startSeconds),
      m_strFourcc(args.fourcc.c_str())
{}

COzVideoWindow::~COzVideoWindow() { ReleaseGraph(); }

int COzVideoWindow::OnCreate(LPCREATESTRUCT create)
{
    if (CMsgPopupWnd::OnCreate(create) == -1) return -1;
    m_bDualDisplay = ReadSetupValue(SETTING_SETUP_DUAL_DISPLAY.name, 1) != 0;
    MoveWindow(0, kBandTop, 800, kBandHeight, TRUE);
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    m_Subtitle.Create(u"", WS_CHILD | WS_VISIBLE | SS_CENTER, CRect(0, 0, 0, 0), this, 0xFFFF);
    m_Subtitle.SetClock([this] { return GetPosition(); });
    m_Subtitle.SetDualDisplay(m_bDualDisplay);
    // StartPlay may refuse the file and release the graph, so the dual-display output is set up
    // only when a graph survived.
    StartPlay();
    if (m_bDualDisplay && m_pGraph) {
        RendererDisplayOutput(2, 1);
        RendererOutputRect(m_nAspectMode);
    }
    return 0;
}

void COzVideoWindow::StartPlay()
{
    CCommon::SetDisplayDeviceEnable(0, 1, 2);
    RenderMediaFile();
    // RenderMediaFile leaves these null on every refusal, so a refused file never runs and starts
    // no timer.
    if (!m_pMediaControl || !m_pVidWin) return;
    // Play state: 0 stopped or never started, 1 running, 2 paused (set by Pause). Seeking back and
    // forth needs 1.
    m_nPlayCurrentState = 1;
    // The second it starts at: a resumed file interrupted while it still starts (the rear view,
    // the unit switched off) keeps its point.
    WriteNumber(SETTING_VIDEO_PLAYED_TIME, static_cast<DWORD>(std::max(m_nStartTime, 0)));
    CCommon::WriteSetting(SETTING_VIDEO_PLAYED_FILE, 1, m_fileName.GetString());
    // A start of 90 s seeks to 90 * 10,000,000 = 900,000,000 units before Run. A start of 0 or
    // less plays from the beginning.
    if (m_pMediaSeeking && m_nStartTime > 0)
        SeekTo(static_cast<LONGLONG>(static_cast<double>(m_nStartTime) * kUnitsPerSecond));
    m_pMediaControl->Run();
    // One-shot: OnTimer kills it and arms it again after each report.
    SetTimer(kTickTimer, kTickMs, nullptr);
    m_Subtitle.StartTimer();
    m_Subtitle.SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    if (!m_Subtitle.m_bLoaded) m_Subtitle.ShowWindow(SW_HIDE);
}

void COzVideoWindow::CloseProgress()
{
    if (m_pProgress && m_pProgress->m_hWnd) m_pProgress->DestroyWindow();
    m_pProgress.reset();
}

// Returns hr unchanged, so a caller can return its result directly. Everything acquired so far is
// released first.
HRESULT COzVideoWindow::ComFailure(const CString& what, HRESULT hr)
{
    CString text;
    text.Format(u"FAILED(hr=0x%x) in %s\n", static_cast<unsigned>(hr), what.GetString());
    CCommon::Trace(u"[Error] : %s", text.GetString());
    CloseProgress();
    // A graph that cannot be driven would leave a black window and a controller that believes
    // it plays: it is refused like a file that cannot be rendered.
    ReleaseGraph();
    AskCodecRefusal();
    return hr;
}

HRESULT COzVideoWindow::RenderMediaFile()
{
    m_pProgress = std::make_unique<CProgressDlg>(this);
    m_pProgress->Create(IDD_PROGRESSDLG, this);
    m_pProgress->SetRate(5);
    m_Subtitle.Load(m_fileName);
    m_pProgress->SetRate(10);
    // Needs COM initialised on this thread. On failure only the progress box exists, and
    // ComFailure closes it.
    HRESULT hr = ::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                    reinterpret_cast<void**>(&m_pGraph));
    if (FAILED(hr)) return ComFailure(u"CoCreateInstance(CLSID_FilterGraph)", hr);
    m_pProgress->SetRate(20);
    hr = m_pGraph->RenderFile(m_fileName, nullptr);
    // The window is built on the file's renderer: an opening that goes on by itself is waited
    // for here, behind the progress box, and fails as a file that cannot be rendered.
    if (hr == S_FALSE) {
        IMediaControl* control = nullptr;
        OAFilterState state = State_Stopped;
        hr = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        if (SUCCEEDED(hr)) {
            // GetState waits without limit for the transition, and its result replaces S_FALSE. A
            // failure there takes the refusal path below.
            hr = control->GetState(static_cast<LONG>(INFINITE), &state);
            control->Release();
        }
    }
    // Only the graph is held at this point, so releasing it alone is enough before the codec
    // question.
    if (FAILED(hr)) {
        Release(m_pGraph);
        m_pProgress->SetRate(100);
        CloseProgress();
        CCommon::SetAudioOutput(1);
        AskCodecRefusal();
        return hr;
    }
    m_pProgress->SetRate(50);
    IBaseFilter* renderer = nullptr;
    // The renderer is found by name. m_pIVR is kept for aspect changes, and the later lookups go
    // through WithRenderer.
    hr = m_pGraph->FindFilterByName(kRenderFileVideoRendererName, &renderer);
    if (SUCCEEDED(hr)) {
        hr = renderer->QueryInterface(IID_IMES_VID_RENDERER, reinterpret_cast<void**>(&m_pIVR));
        renderer->Release();
    }
    // A graph without a picture (a file of sound only) has no renderer to ask and no picture to
    // show: it is refused as a file that cannot be played.
    if (FAILED(hr) || FAILED(m_pGraph->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&m_pBasicVideo)))) {
        ReleaseGraph();
        m_pProgress->SetRate(100);
        CloseProgress();
        CCommon::SetAudioOutput(1);
        AskCodecRefusal();
        return E_FAIL;
    }
    // A nonzero full-screen setting gives aspect mode 0, anything else gives 1. OnOptionUpdate
    // uses the same mapping for lParam 1 and 0.
    m_nAspectMode = ReadSetupValue(SETTING_SETUP_FULL_SCREEN.name, 0) != 0 ? 0 : 1;
    m_pIVR->SetAspectMode(m_nAspectMode);
    LONG width = 0, height = 0;
    m_pBasicVideo->get_SourceWidth(&width);
    m_pBasicVideo->get_SourceHeight(&height);
    const int question = ozvideo::SizeLimitQuestion(m_fileName.GetString(), m_strFourcc.GetString(), width, height);
    if (question != 0) {
        const int answer =
            CMessageDlg::OzMessageBox(question == 320 ? kLargeQuestion320 : kLargeQuestion720, MSGBOX_QUESTION, this);
        // The window and graph may already be gone here, so the caller must not touch them.
        // StartPlay sees null interfaces and stops.
        if (Unanswered(answer)) return E_ABORT;
        // With VIP status the file is refused even after OK.
        if (answer != IDOK || CCommon::GetVIPStatus()) {
            RefuseTooLarge();
            return E_FAIL;
        }
    }
    // A black cover over the picture area, full screen or y 42 to 392, hides the video until
    // EC_MES_STARTED destroys it.
    const CRect cover = m_ScreenMode ? CRect(0, 0, 800, 480) : CRect(0, 42, 800, 392);
    m_BlackWnd.CreateEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, cover, this, 0);
    m_pProgress->SetRate(60);
    struct Query {
        const IID& iid;
        void** target;
        const char16_t* text;
        int rate;
    };
    // Queried in order, each with the progress rate shown after it. The first failure ends here
    // through ComFailure, which also releases the interfaces already obtained.
    const Query queries[] = {
        {IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl),
         u"m_pGraph->QueryInterface(IID_IMediaControl, (void **)&m_pMediaControl)", 70},
        {IID_IMediaEventEx, reinterpret_cast<void**>(&m_pEvent),
         u"m_pGraph->QueryInterface(IID_IMediaEventEx, (void **)&m_pEvent)", 80},
        {IID_IMediaSeeking, reinterpret_cast<void**>(&m_pMediaSeeking),
         u"m_pGraph->QueryInterface(IID_IMediaSeeking, (void **)&m_pMediaSeeking)", 85},
        {IID_IVideoWindow, reinterpret_cast<void**>(&m_pVidWin),
         u"m_pGraph->QueryInterface(IID_IVideoWindow, (void **)&m_pVidWin)", 90},
        {IID_IBasicAudio, reinterpret_cast<void**>(&m_pBasicAudio),
         u"m_pGraph->QueryInterface(IID_IBasicAudio, (void **)&m_pBasicAudio)", 90},
    };
    for (const Query& query : queries) {
        if (FAILED(hr = m_pGraph->QueryInterface(query.iid, query.target))) return ComFailure(query.text, hr);
        m_pProgress->SetRate(query.rate);
    }
    // Graph events are posted to this window as WM_GRAPHNOTIFY and drained in PreTranslateMessage.
    const OAHWND self = reinterpret_cast<OAHWND>(m_hWnd);
    if (FAILED(hr = m_pEvent->SetNotifyWindow(self, WM_GRAPHNOTIFY, 0)))
        return ComFailure(u"m_pEvent->SetNotifyWindow", hr);
    if (FAILED(hr = m_pVidWin->put_Owner(self))) return ComFailure(u"m_pVidWin->put_Owner", hr);
    if (FAILED(hr = m_pVidWin->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)))
        return ComFailure(u"m_pVidWin->put_WindowStyle", hr);
    // The message drain forwards mouse input from the video window to this window, so taps on the
    // picture reach OnLButtonUp. Its result is not checked.
    m_pVidWin->put_MessageDrain(self);
    m_pProgress->SetRate(95);
    SetVolume(kVolume);
    m_pProgress->SetRate(100);
    CloseProgress();
    return S_OK;
}

// An IDABORT answer, or a window already destroyed during the question (m_hWnd null), counts as
// nobody answering.
bool COzVideoWindow::Unanswered(int answer)
{
    // Another file's window replaced this one, or another program's box closed the question:
    // nobody answered, so the controller is told nothing (it has moved on already) and this
    // window, with its process, ends.
    if (m_hWnd && answer != IDABORT) return false;
    m_Subtitle.Clear();
    ReleaseGraph();
    CloseProgress();
    if (m_hWnd) DestroyWindow();
    ::PostQuitMessage(0);
    return true;
}

// OK ends this file and tells the controller kModeEnd. Cancel returns to band mode, reports run
// state 1,1 and quits the process. Both ways end by updating the controller and setting audio
// output 1.
void COzVideoWindow::AskCodecRefusal()
{
    const int answer = CMessageDlg::OzMessageBox(kCodecQuestion, MSGBOX_QUESTION, this);
    if (Unanswered(answer)) return;
    if (answer == IDOK) {
        SendToController(WM_OZ_M_VIDEO_CHANGEMODE, kModeEnd, 0);
        StopAndClose();
        // Without a video window StopAndClose has nothing to stop: the window goes all the same.
        if (m_hWnd) DestroyWindow();
    } else {
        SetScreenMode(0);
        ReleaseGraph();
        // The controller stops as for a declined large file rather than believing it plays.
        SendToController(WM_OZ_M_RUN_STATE, 1, 1);
        ::PostQuitMessage(0);
    }
    UpdateController();
    CCommon::SetAudioOutput(1);
}

// The picture and graph interfaces are dropped first. The final ReleaseGraph then releases the
// rest, such as the renderer. Without VIP status this goes back to band mode like
// SetScreenMode(0), but without its pause or the post to the main window.
void COzVideoWindow::RefuseTooLarge()
{
    Release(m_pBasicVideo);
    Release(m_pGraph);
    m_pProgress->SetRate(100);
    CloseProgress();
    SendToController(WM_OZ_M_RUN_STATE, 1, 1);
    if (!CCommon::GetVIPStatus()) {
        CCommon::SetDisplayDeviceEnable(0, 0, 1);
        m_Subtitle.ClearLayer();
        ShowWindow(SW_SHOW);
        SendToController(WM_OZ_M_VIDEO_CHANGEMODE, 0, 0);
        m_Subtitle.Repaint();
        WriteNumber(SETTING_VIDEO_PIPMODE, 0);
    }
    ReleaseGraph();
    // Posted, so the window closes after this question path has returned. Its OnDestroy then quits
    // the process.
    PostMessage(WM_CLOSE);
    UpdateController();
}

BOOL COzVideoWindow::PreTranslateMessage(MSG* msg)
{
    // Every other message goes to the base class.
    if (msg->message != WM_GRAPHNOTIFY) return CMsgPopupWnd::PreTranslateMessage(msg);
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Drains every queued event with a zero timeout. The parameters are freed at once because only
    // the code is used.
    while (m_pEvent && SUCCEEDED(m_pEvent->GetEvent(&code, &p1, &p2, 0))) {
        m_pEvent->FreeEventParams(code, p1, p2);
        if (code == EC_MES_STARTED) {
            // Places the picture for the current screen mode before the black cover is removed.
            SetVideoWindow();
            ::Sleep(5);
            if (m_BlackWnd.m_hWnd) m_BlackWnd.DestroyWindow();
        } else if (code == EC_COMPLETE) {
            // Reports 100,1 to the controller and, in full screen, hides it. It then stops and
            // closes, and tells the controller kModeEnd.
            PostToController(WM_OZ_M_RUN_TIME, 100, 1);
            if (m_ScreenMode) {
                if (const HWND controller = Controller()) ::ShowWindow(controller, SW_HIDE);
            }
            ::Sleep(500);
            StopAndClose();
            SendToController(WM_OZ_M_VIDEO_CHANGEMODE, kModeEnd, 0);
            // Returns at once: StopAndClose has released m_pEvent and destroyed the window.
            return TRUE;
        } else if (code == EC_USERABORT) {
            CMessageDlg::OzMessageBox(u"EC_USERABORT", MSGBOX_INFORMATION, this);
        }
    }
    return TRUE;
}

// Moves this window, then sizes the picture inside it from its top-left corner.
void COzVideoWindow::Place(int x, int y, int width, int height, int pictureWidth, int pictureHeight)
{
    MoveWindow(x, y, width, height, TRUE);
    if (m_pVidWin) m_pVidWin->SetWindowPosition(0, 0, pictureWidth, pictureHeight);
}

void COzVideoWindow::SetVideoWindow()
{
    if (!m_pVidWin) return;
    // In band mode only the picture is sized; the window keeps the placement made in OnCreate.
    if (m_ScreenMode == 0) {
        m_pVidWin->SetWindowPosition(0, 0, 800, 350);
        SetScreenMode(0);
    } else {
        Place(0, 0, 800, 480, 800, 480);
        SetScreenMode(1);
    }
}

// Mode 0 is the band: the subtitle layer is cleared, the window shown and the controller told 0,
// with a 200 ms pause before the repaint. Mode 1 is full screen. Both modes save the mode as
// PIPMODE and post it with APP_VIDEO to the main window.
void COzVideoWindow::SetScreenMode(int mode)
{
    if (mode == 0) {
        CCommon::SetDisplayDeviceEnable(0, 0, 1);
        m_Subtitle.ClearLayer();
        ShowWindow(SW_SHOW);
        SendToController(WM_OZ_M_VIDEO_CHANGEMODE, 0, 0);
        ::Sleep(200);
        m_Subtitle.Repaint();
    } else {
        CCommon::SetDisplayDeviceEnable(0, 1, 1);
        SendToController(WM_OZ_M_VIDEO_CHANGEMODE, 1, 0);
        m_Subtitle.Repaint();
    }
    WriteNumber(SETTING_VIDEO_PIPMODE, static_cast<DWORD>(mode));
    if (const HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]))
        ::PostMessage(shell, WM_OZ_ACTIVE, APP_VIDEO, mode);
}

void COzVideoWindow::OnDestroy()
{
    // The window is going already: the graph stops without a second destroy.
    if (m_pGraph && !m_bClosing) {
        m_bClosing = TRUE;
        ::Sleep(500);
        StopGraph();
    }
    CMsgPopupWnd::OnDestroy();
    // The process lives as long as this window, also when it goes before it became the main
    // window (destroyed by the next file's process while its start still asks a question).
    ::PostQuitMessage(0);
}

void COzVideoWindow::OnPaint()
{
    CPaintDC dc(this);
    PaintBlack(*this, dc);
}

BOOL COzVideoWindow::OnEraseBkgnd(CDC*) { return TRUE; }

void COzVideoWindow::OnTimer(UINT_PTR id)
{
    // Every timer is one-shot. Only the tick timer is armed again.
    KillTimer(id);
    if (id == kTickTimer) {
        PostToController(WM_OZ_M_RUN_TIME, static_cast<WPARAM>(GetPosition()), static_cast<LPARAM>(GetDuration()));
        SetTimer(kTickTimer, kTickMs, nullptr);
    } else if (id == kTapTimer) {
        m_bTapLock = FALSE;
    }
}

void COzVideoWindow::OnLButtonDown(UINT flags, CPoint point)
{
    // In full screen, or above y 341 in the band, an open directory chooser is brought forward and
    // takes the tap.
    if (m_ScreenMode || point.y < 341) {
        if (const HWND chooser = ::FindWindow(nullptr, kDirSelectWindowName)) {
            ::SetForegroundWindow(chooser);
            return;
        }
    }
    CMsgPopupWnd::OnLButtonDown(flags, point);
}

void COzVideoWindow::OnLButtonUp(UINT flags, CPoint point)
{
    if (const HWND chooser = ::FindWindow(nullptr, kDirSelectWindowName)) {
        ::SetForegroundWindow(chooser);
        return;
    }
    // Taps closer than 500 ms apart are ignored until the tap timer clears the lock.
    if (m_bTapLock) return;
    m_bTapLock = TRUE;
    SetTimer(kTapTimer, kTapLockMs, nullptr);
    if (m_ScreenMode) {
        CPoint screen = point;
        ClientToScreen(&screen);
        const ozvideo::TapStrip strip = ozvideo::FullScreenStrip(screen.x, screen.y);
        // In full screen a tap on an edge strip becomes a key: right sends HOME, left END, top UP
        // and bottom DOWN. It does not switch the mode.
        if (strip != ozvideo::TapStrip::None) {
            CCommon::PlayClickSound();
            switch (strip) {
            case ozvideo::TapStrip::Right: SendSilentKey(VK_HOME); break;
            case ozvideo::TapStrip::Left: SendSilentKey(VK_END); break;
            case ozvideo::TapStrip::Top: PostToController(WM_OZ_KEYDOWN, OZKEY_UP, 16); break;
            default: PostToController(WM_OZ_KEYDOWN, OZKEY_DOWN, 16); break;
            }
            return;
        }
    }
    // Any other tap while a file is loaded switches between band and full screen, with the graph
    // paused and audio output 0 during the switch.
    if (m_nPlayCurrentState != 0 && m_pMediaControl) {
        CCommon::SetAudioOutput(0);
        CCommon::PlayClickSound();
        m_pMediaControl->Pause();
        if (m_ScreenMode == 0) {
            SetScreenMode(1);
            m_ScreenMode = 1;
            Place(0, 0, 800, 480, 800, 480);
        } else {
            m_ScreenMode = 0;
            SetScreenMode(0);
            Place(0, kBandTop, 800, kBandHeight, 800, kBandHeight);
        }
        // A paused file stays paused through the switch.
        if (m_nPlayCurrentState == 1) m_pMediaControl->Run();
        CCommon::SetAudioOutput(1);
    }
    CMsgPopupWnd::OnLButtonUp(flags, point);
}

BOOL COzVideoWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Command 5000 stops and closes this window, then posts WM_CLOSE to the controller.
    if (LOWORD(wParam) == kExitCommand) {
        StopAndClose();
        PostToController(WM_CLOSE, 0, 0);
        return TRUE;
    }
    return CMsgPopupWnd::OnCommand(wParam, lParam);
}

void COzVideoWindow::SeekTo(LONGLONG position)
{
    if (!m_pMediaSeeking) return;
    CCommon::SetVideoThreadPriority(1);
    // Absolute position in 100 ns units. The stop position is left unchanged.
    m_pMediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

LRESULT COzVideoWindow::OnVideoOper(WPARAM op, LPARAM arg)
{
    // Ops from the controller: 0 stop and close, 1 run, 2 pause, 3 seek back, 4 seek forward, 5
    // seek to arg percent of the duration. Seeking back or forward is ignored unless running.
    // Unknown ops are ignored.
    switch (op) {
    case 0: StopAndClose(); break;
    case 1:
        m_nPlayCurrentState = 1;
        if (m_pMediaControl) m_pMediaControl->Run();
        break;
    case 2: Pause(); break;
    case 3:
        if (m_nPlayCurrentState == 1) SeekTo(ozvideo::SeekBack(GetPosition100ns(), GetDuration100ns()));
        break;
    case 4:
        if (m_pMediaControl && m_nPlayCurrentState == 1)
            SeekTo(ozvideo::SeekForward(GetPosition100ns(), GetDuration100ns()));
        break;
    case 5:
        if (m_pMediaSeeking) SeekTo(ozvideo::SeekPercent(GetDuration100ns(), static_cast<int>(arg)));
        break;
    default: break;
    }
    return TRUE;
}

void COzVideoWindow::Pause()
{
    if (!m_pMediaControl) return;
    m_pMediaControl->Pause();
    m_nPlayCurrentState = 2;
}

void COzVideoWindow::StopAndClose()
{
    // A missing video window means no graph was built, so there is nothing to stop or close.
    if (!m_pVidWin || m_bClosing) return;
    // Destroying the window below comes back through OnDestroy, which must not close again.
    m_bClosing = TRUE;
    StopGraph();
    DestroyWindow();
}

void COzVideoWindow::StopGraph()
{
    m_Subtitle.Clear();
    // Stop is called only on a graph that was started. A failure is traced, and release goes ahead
    // anyway.
    if (m_nPlayCurrentState != 0 && m_pMediaControl) {
        const HRESULT hr = m_pMediaControl->Stop();
        if (FAILED(hr)) CCommon::Trace(u"FAILED(hr=0x%x) in m_pMediaControl->Stop()\n", static_cast<unsigned>(hr));
    }
    m_nPlayCurrentState = 0;
    KillTimer(kTickTimer);
    ReleaseGraph();
}

void COzVideoWindow::ReleaseGraph()
{
    // The second display is switched off while m_pGraph still exists, because WithRenderer needs
    // it to find the renderer.
    if (m_bDualDisplay && m_pGraph) RendererDisplayOutput(2, 0);
    // Detaching the notify window stops further WM_GRAPHNOTIFY. The video window is hidden and
    // unowned before it is released.
    if (m_pEvent) m_pEvent->SetNotifyWindow(0, 0, 0);
    if (m_pVidWin) {
        m_pVidWin->put_Visible(0);
        m_pVidWin->put_Owner(0);
    }
    Release(m_pIVR);
    Release(m_pMediaSeeking);
    Release(m_pBasicAudio);
    Release(m_pVidWin);
    Release(m_pEvent);
    Release(m_pBasicVideo);
    Release(m_pMediaControl);
    Release(m_pGraph);
}

LONGLONG COzVideoWindow::GetDuration100ns()
{
    LONGLONG duration = 0;
    // Zero when seeking is unavailable or the query fails. The same holds for the position below.
    if (m_pMediaSeeking && FAILED(m_pMediaSeeking->GetDuration(&duration))) duration = 0;
    return duration;
}

LONGLONG COzVideoWindow::GetPosition100ns()
{
    LONGLONG position = 0;
    if (m_pMediaSeeking && FAILED(m_pMediaSeeking->GetCurrentPosition(&position))) position = 0;
    return position;
}

// 100 ns units to milliseconds: 2 minutes is 1,200,000,000 units, which gives 120,000. An int
// holds about 24.8 days of milliseconds.
int COzVideoWindow::GetDuration() { return static_cast<int>(GetDuration100ns() / kUnitsPerMs); }
int COzVideoWindow::GetPosition() { return static_cast<int>(GetPosition100ns() / kUnitsPerMs); }

void COzVideoWindow::SetVolume(LONG volume)
{
    // Needs a graph with a picture and sound. Balance is centred on every call.
    if (!m_pBasicVideo || !m_pBasicAudio) return;
    m_pBasicAudio->put_Balance(0);
    m_pBasicAudio->put_Volume(volume);
}

HRESULT COzVideoWindow::WithRenderer(const std::function<HRESULT(IMesVidRenderer*)>& call)
{
    // Looked up afresh for every call: the graph may have been rebuilt since.
    if (!m_pGraph) return E_FAIL;
    IBaseFilter* filter = nullptr;
    // E_FAIL without a graph or a renderer. Otherwise the result of the interface query, or of the
    // call when the query succeeded.
    if (FAILED(m_pGraph->FindFilterByName(kRenderFileVideoRendererName, &filter))) return E_FAIL;
    IMesVidRenderer* renderer = nullptr;
    HRESULT hr = filter->QueryInterface(IID_IMES_VID_RENDERER, reinterpret_cast<void**>(&renderer));
    if (SUCCEEDED(hr)) {
        hr = call(renderer);
        renderer->Release();
    }
    filter->Release();
    return hr;
}

HRESULT COzVideoWindow::RendererDisplayOutput(int display, int on)
{
    return WithRenderer([&](IMesVidRenderer* renderer) { return renderer->SetDisplayOutput(display, on); });
}

HRESULT COzVideoWindow::RendererOutputRect(int aspect)
{
    return WithRenderer([&](IMesVidRenderer* renderer) { return renderer->SetOutputRect(0, 0, 0, 0, aspect, 1, 2); });
}

// The change-mode message is accepted and ignored.
LRESULT COzVideoWindow::OnChangeMode(WPARAM, LPARAM) { return 0; }

LRESULT COzVideoWindow::OnOptionUpdate(WPARAM, LPARAM lParam)
{
    // lParam 0 and 1 set aspect modes 1 and 0, also on the second display when it is on. 2 turns
    // the second display off and 3 turns it on with the current aspect. Every case returns 1.
    switch (lParam) {
    case 0:
    case 1:
        m_nAspectMode = lParam == 0 ? 1 : 0;
        if (m_pIVR) m_pIVR->SetAspectMode(m_nAspectMode);
        if (m_bDualDisplay) RendererOutputRect(m_nAspectMode);
        break;
    case 2:
        m_bDualDisplay = FALSE;
        RendererDisplayOutput(2, 0);
        break;
    case 3:
        m_bDualDisplay = TRUE;
        RendererDisplayOutput(2, 1);
        RendererOutputRect(m_nAspectMode);
        break;
    default: break;
    }
    return 1;
}

LRESULT COzVideoWindow::OnNaviProc(WPARAM event, LPARAM)
{
    switch (event) {
    // Navigation sound lowers the volume to -60 dB, and its end restores -20 dB. A navigation load
    // hides and pauses the video; the load's end shows and runs it again.
    case NAVI_SOUND_END: SetVolume(kVolume); break;
    case NAVI_SOUND_START: SetVolume(kQuietVolume); break;
    case NAVI_EXIT:
        if (m_ScreenMode) Place(0, 0, 800, 480, 800, 480);
        break;
    case NAVI_LOAD_END:
        ShowWindow(SW_SHOW);
        if (m_pMediaControl) m_pMediaControl->Run();
        break;
    case NAVI_LOAD_START:
        ShowWindow(SW_HIDE);
        Pause();
        break;
    default: break;
    }
    return 0;
}

LRESULT COzVideoWindow::OnNipproc(WPARAM width, LPARAM)
{
    // Acts only in full screen and while the video is the top application. An unreadable app state
    // is taken as "0".
    if (!m_ScreenMode) return 0;
    char16_t state[256]{};
    if (!CCommon::ReadSetting(SETTING_MAIN_APPSTATE, 1, state)) state[0] = u'0';
    if (TopAppState(state) != APP_VIDEO) return 0;
    const int w = static_cast<int>(width);
    if (w != 0) {
        // With the setting 0 a nonzero width changes nothing and returns 1.
        if (ReadSetupValue(SETTING_SETUP_NIP.name, 1) == 0) return 1;
        // A panel as wide as the screen or wider leaves no picture: such a width is ignored.
        if (w < 1 || w > 799) return 0;
        if (const HWND navi = ::FindWindow(nullptr, AppWindowNames[APP_NAVI])) ::ShowWindow(navi, SW_SHOW);
        if (const HWND controller = Controller()) ::ShowWindow(controller, SW_HIDE);
        // A panel width of 300 leaves the window and picture 500x480 at the left edge. A width of
        // 0 restores the full 800x480 and shows the controller.
        Place(0, 0, 800 - w, 480, 800 - w, 480);
    } else {
        if (const HWND controller = Controller()) ::ShowWindow(controller, SW_SHOW);
        Place(0, 0, 800, 480, 800, 480);
    }
    return 0;
}
