// OzAudio's dialog frame: start-up chain, skin and controls, paint, timers, keys, messages, the
// storage boxes, the rear-view hand-over and closing.
#include "OzAudioDlg.h"

#include "AppVocabulary.h"
#include "AudioExplorer.h"
#include "OzUtil.h"
#include "PlayerDisplays.h"
#include "RegisteredMessages.h"
#include "common.h"

#include <type_traits>
#include <utility>

using namespace oz::audio;

namespace {

// The one dialog template: a visible popup filling the 800×480 screen from the origin, titled with
// the audio program's window name, which is the name the program's start looks up to find a
// running instance.
const AfxDialogTemplates g_audioTemplates{
    {IDD_OZAUDIO_DIALOG, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, AppWindowNames[APP_AUDIO], nullptr, 0, {}},
};

constexpr LPCTSTR kSkinPath = u"\\NAND Flash\\skin\\OzAudio\\OzAudio.TPL";
constexpr LPCTSTR kBackgroundPath = u"\\NAND Flash\\skin\\OzAudio\\img\\audio_N_bg.jpg";
// Indexed by m_nEqPreset, 0 to 11, the range UpdateEqImage checks and OnBtnEqualizer's modulo 12
// keeps; preset 3, for example, loads EQ_JAZZ.BMP from the skin's img folder.
constexpr LPCTSTR kEqPictures[12] = {
    u"EQ_NORMAL.BMP", u"EQ_ROCK.BMP",  u"EQ_POP.BMP",  u"EQ_JAZZ.BMP", u"EQ_CLASSIC.BMP", u"EQ_DANCE.BMP",
    u"EQ_HEAVY.BMP",  u"EQ_DISCO.BMP", u"EQ_SOFT.BMP", u"EQ_LIVE.BMP", u"EQ_HALL.BMP",    u"EQ_USER.BMP",
};
// The bodies of the info boxes with no button that TIMER_BOX_INSERTED and TIMER_BOX_REMOVED show
// when the list's medium comes or goes.
constexpr LPCTSTR kInsertedText = u"저장장치를 인식중 입니다.\n\n잠시만 기다려 주십시요.";
constexpr LPCTSTR kRemovedText = u"저장장치가 제거되었습니다.\n\n잠시만 기다려 주십시요....";

// Finds the box by its window name and posts its close, so nothing happens when no box is up; each
// medium event calls it before it shows its own box.
void CloseMessageBox()
{
    if (const HWND box = ::FindWindow(nullptr, kMessageBoxWindowName)) ::PostMessage(box, WM_CLOSE, 0, 0);
}

}  // namespace

COzAudioDlg::COzAudioDlg() : CAppDialog(IDD_OZAUDIO_DIALOG), m_EqualizerDlg(this)
{
    // Off until the start-up chain has loaded the list: nothing half-made is heard.
    CCommon::SetAudioOutput(0);
}

COzAudioDlg::~COzAudioDlg()
{
    // Same order as DestroyWindow: the graph's callback goes before the controls it paints over.
    // Both reset what they free to null, so the destructor frees nothing twice after DestroyWindow
    // has run.
    ReleaseGraph();
    DeleteControls();
}

// WM_APP + 1 is the player's own posted play command (PostSystemPlay). On the seek slider 2007,
// notification 0 is its release and 1 its drag; on the list 2008, notification 2 opens the item.
BEGIN_MESSAGE_MAP(COzAudioDlg, CAppDialog)
    ON_WM_TIMER()
    ON_WM_MEASUREITEM()
    ON_WM_ACTIVATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_CLOSE()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzMain)
    ON_REGISTERED_MESSAGE(WM_OZ_M_RUN_STATE, OnRunStateProc)
    ON_REGISTERED_MESSAGE(WM_OZ_AUDIOUPDATE, OnAudioUpdate)
    ON_REGISTERED_MESSAGE(WM_OZ_OPTIONUPDATE, OnOptionUpdate)
    ON_MESSAGE(NAVI_MESSAGE, OnNaviProc)
    ON_MESSAGE(WM_APP + 1, OnSystemPlay)
    ON_MESSAGE(WM_OZAUDIO_GRAPHNOTIFY, OnGraphNotify)
    ON_COMMAND(2001, OnBtnStop)
    ON_COMMAND(2002, OnBtnPlay)
    ON_COMMAND(2003, OnBtnNext)
    ON_COMMAND(2016, OnBtnPrev)
    ON_COMMAND(2004, OnBtnPlayMethod)
    ON_COMMAND(2005, OnBtnRepeat)
    ON_COMMAND(2006, OnBtnEqualizer)
    ON_CONTROL(0, 2007, OnSeekRelease)
    ON_CONTROL(1, 2007, OnSeekDrag)
    ON_CONTROL(2, 2008, OnOpenItem)
    ON_CONTROL(1, 2013, OnChangeListPos)
    ON_COMMAND(2015, OnBtnListUp)
    ON_COMMAND(2014, OnBtnListDown)
    ON_COMMAND(2009, OnBtnClose)
    ON_COMMAND(2010, OnBtnEqDialog)
    ON_COMMAND(2011, OnBtnNavi)
    ON_COMMAND(2042, OnBtnModeCommand)
END_MESSAGE_MAP()

BOOL COzAudioDlg::OnInitDialog()
{
    // Only the frame is set up here. The 1 ms timer starts the chain skin → graph → control
    // placement → settings after the dialog is up, so the start picture shows while the chain
    // loads.
    SetWindowText(AppWindowNames[APP_AUDIO]);
    MoveWindow(0, 0, 800, 480);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    SetTimer(TIMER_LOAD_SKIN, 1, nullptr);
    return TRUE;
}

BOOL COzAudioDlg::LoadSkin()
{
    // A FALSE return ends the start-up chain in OnTimer: no graph, no settings, and the audio
    // output the constructor switched off stays off.
    if (!CAppSkinHost::LoadSkin(new CVelvix(this), kSkinPath)) {
        // Half a skin is no skin: touches and paints keep away from it.
        m_bSkinLoaded = FALSE;
        return FALSE;
    }
    // Every part taken from the skin may be missing; each later use checks its pointer first.
    m_pList = m_pSkin->GetList(2008);
    if (m_pList) m_pList->SetMargin(22, 10);
    m_pSeekSlider = m_pSkin->GetSlider(2007);
    m_pListSlider = m_pSkin->GetSlider(2013);
    for (UINT id : {2015u, 2014u})
        if (CSkinButton* button = m_pSkin->GetButton(id)) button->SetAutoRepeat(true);
    // Without custom 2103, the spectrum rectangle stays empty.
    if (CSkinCustom* area = m_pSkin->GetCustom(2103)) m_rcSpectrum = area->GetRect();

    // Makes each display window with an empty rectangle; PlaceControls moves it to its real place.
    // A failed Create deletes the object and returns null of the concrete type, so each member
    // keeps its own pointer type.
    const auto create = [this](auto* control, UINT id) {
        using Control = std::remove_pointer_t<decltype(control)>;
        if (!control->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id)) {
            delete control;
            return static_cast<Control*>(nullptr);
        }
        return control;
    };
    m_pPlayTime = create(new CPlayTimeDisplay, 2100);
    m_pBitrate = create(new CBitrateDisplay, 2101);
    m_pTitle = create(new CScrollLabel, 2102);
    m_pFolder = create(new CScrollLabel, 2104);
    if (m_pFolder) m_pFolder->SetTextColor(0xFFFFFF);

    m_EqImage.Init(m_hWnd);
    m_pEqArea = m_pSkin->GetCustom(3111);
    if (m_pEqArea) m_rcEqArea = m_pEqArea->GetRect();

    // The list needs both the list box and its slider; a missing folder label only leaves the
    // folder unshown.
    CreateTaskBar(this);

    // Without the list and its slider the explorer has nothing to fill: the player stays idle.
    if (m_pList && m_pListSlider) {
        m_pExplorer = new CAudioExplorer;
        m_pExplorer->SetListBox(m_pList);
        m_pExplorer->SetScrollSlider(m_pListSlider);
        if (m_pFolder) m_pExplorer->SetFolderLabel(m_pFolder);
    }
    // Seeds rand for ChooseNext's random choice of the next song.
    srand(::GetTickCount());
    return TRUE;
}

// Runs after UpdateWindow in the start-up chain, so the skin is already painted. Each
// CaptureBackground copies the pixels under a control's rectangle before the control moves there.
// A missing custom gives an empty rectangle.
void COzAudioDlg::PlaceControls()
{
    if (!m_pSkin) return;
    CClientDC dc(this);
    const auto rectOf = [this](UINT id) {
        CSkinCustom* custom = m_pSkin->GetCustom(id);
        return custom ? custom->GetRect() : CRect(0, 0, 0, 0);
    };
    for (auto [label, id] : {std::pair{m_pTitle, 2102u}, std::pair{m_pFolder, 2104u}}) {
        if (!label) continue;
        const CRect r = rectOf(id);
        label->CaptureBackground(&dc, r);
        label->MoveWindow(r, TRUE);
    }
    if (m_pBitrate) {
        const CRect r = rectOf(2101);
        m_pBitrate->CaptureBackground(&dc, r);
        m_pBitrate->Redraw();
        m_pBitrate->MoveWindow(r, TRUE);
    }
    if (m_pPlayTime) {
        const CRect r = rectOf(2100);
        m_pPlayTime->CaptureBackground(&dc, r);
        m_pPlayTime->Redraw();
        m_pPlayTime->MoveWindow(r, TRUE);
    }
    m_Spectrum.CaptureBackground(&dc, rectOf(2103));
}

void COzAudioDlg::DeleteControls()
{
    // The explorer goes first because it holds the list, the slider and the folder label deleted
    // below.
    delete m_pExplorer;
    m_pExplorer = nullptr;
    // Cast to CWnd** so one loop can destroy, delete and reset the four differently typed members.
    for (CWnd** control : {reinterpret_cast<CWnd**>(&m_pPlayTime), reinterpret_cast<CWnd**>(&m_pBitrate),
                           reinterpret_cast<CWnd**>(&m_pTitle), reinterpret_cast<CWnd**>(&m_pFolder)}) {
        if (*control) {
            if ((*control)->m_hWnd) (*control)->DestroyWindow();
            delete *control;
            *control = nullptr;
        }
    }
    // The list, sliders and equaliser area were taken from the skin, so they are reset once it is
    // deleted.
    DeleteSkin();
    m_pList = nullptr;
    m_pSeekSlider = nullptr;
    m_pListSlider = nullptr;
    m_pEqArea = nullptr;
}

void COzAudioDlg::PaintStartPicture(CDC& dc)
{
    // Each paint of the start picture also tells the shell that the audio program is running.
    SendToShell(WM_OZ_APP_EXECUTE, APP_AUDIO, 0);
    DrawPictureFile(m_hWnd, dc, kBackgroundPath);
}

void COzAudioDlg::PaintOverSkin(CDC& dc)
{
    if (m_EqImage.IsLoaded()) m_EqImage.Draw(dc.m_hDC, m_rcEqArea.left, m_rcEqArea.top);
    // When nothing plays, the bars are reset and painted empty over the skin.
    if (!GetIsPlay()) {
        m_Spectrum.Reset();
        m_Spectrum.Paint(&dc, m_rcSpectrum.left, m_rcSpectrum.top, m_rcSpectrum.right, m_rcSpectrum.bottom);
    }
}

void COzAudioDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (m_pSkin) m_pSkin->MeasureItem(id, item);
    CAppDialog::OnMeasureItem(id, item);
}

void COzAudioDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    // m_nActivate is 0 while the dialog is inactive; OnOzMain then maps the up and down keys to
    // previous and next instead of list scrolling. The title scrolls only while the dialog is
    // active.
    m_nActivate = static_cast<int>(state);
    if (m_pTitle && m_pTitle->IsScrollEnabled() != static_cast<BOOL>(state)) m_pTitle->EnableScroll(state);
    CAppDialog::OnActivate(state, other, minimized);
}

void COzAudioDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // Takes one press per 500 ms; presses within that time are dropped until TIMER_CLICK_LOCK
    // clears the lock.
    if (m_bClickLock) return;
    m_bClickLock = TRUE;
    SetTimer(TIMER_CLICK_LOCK, 500, nullptr);
    CAppDialog::OnLButtonDown(flags, point);
}

void COzAudioDlg::OnClose()
{
    // Closes the equaliser first, so it is never left open over a player that is going.
    if (m_EqualizerDlg.m_hWnd) m_EqualizerDlg.SendMessage(WM_CLOSE, 0, 0);
    // Closed here and now, not when the modal loop unwinds: a second start with a file waits in
    // its WM_CLOSE, and the resume point and the shell's APP_EXIT must come before it starts.
    EndDialog(IDCANCEL);
    DestroyWindow();
}

void COzAudioDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    // The start-up steps each kill their timer and start the next; a failed skin or graph ends the
    // chain there.
    case TIMER_POLL: PollPosition(); return;
    case TIMER_LOAD_SKIN:
        KillTimer(id);
        if (!LoadSkin()) return;
        if (!InitGraph()) return;
        SetTimer(TIMER_PLACE_CONTROLS, 1, nullptr);
        return;
    case TIMER_PLACE_CONTROLS:
        KillTimer(id);
        UpdateWindow();
        PlaceControls();
        SetTimer(TIMER_LOAD_SETTINGS, 100, nullptr);
        return;
    case TIMER_LOAD_SETTINGS:
        KillTimer(id);
        // With a command-line file, that file is opened; otherwise the stored path and point
        // resume. Only after this is the audio output switched on.
        LoadSettings(!m_strCmdFile.IsEmpty());
        CCommon::SetAudioOutput(1);
        return;
    case TIMER_RELOAD:
        KillTimer(id);
        LoadSettings(FALSE);
        InvalidateRect(nullptr, FALSE);
        UpdateWindow();
        return;
    case TIMER_NEXT_MP3_PLAY:
        KillTimer(id);
        PostSystemPlay();
        return;
    case TIMER_CLOSE_BOX:
        KillTimer(id);
        CloseMessageBox();
        return;
    case TIMER_BOX_INSERTED:
    case TIMER_BOX_REMOVED:
        KillTimer(id);
        // Raised from a zero-delay timer rather than in the key handler, so the handler returns
        // and arms its other timers first.
        CMessageDlg::OzMessageBox(id == TIMER_BOX_INSERTED ? kInsertedText : kRemovedText, MSGBOX_INFO_NOBUTTON,
                                  nullptr);
        return;
    case TIMER_CLICK_LOCK:
        KillTimer(id);
        m_bClickLock = FALSE;
        return;
    default: CAppDialog::OnTimer(id);
    }
}

void COzAudioDlg::UpdateEqImage()
{
    // Guards the index into kEqPictures; other values leave the picture as it is.
    if (m_nEqPreset < 0 || m_nEqPreset > 11) return;
    m_EqImage.LoadFile(CString(u"\\NAND Flash\\skin\\OzAudio\\img\\") + kEqPictures[m_nEqPreset]);
    if (!m_EqImage.IsLoaded() || !m_pEqArea) return;
    CClientDC dc(this);
    m_EqImage.Draw(dc.m_hDC, m_rcEqArea.left, m_rcEqArea.top);
    // Drawn at once, then invalidated, so PaintOverSkin draws the same picture on the next paint.
    InvalidateRect(&m_rcEqArea, FALSE);
}

void COzAudioDlg::SetPlayPictures(bool pausePictures)
{
    CSkinButton* button = m_pSkin ? m_pSkin->GetButton(2002) : nullptr;
    if (!button) return;
    // Slot 0 and slot 1 of the play key get the pause pictures while playing and the play pictures
    // otherwise.
    button->SetSkinBitmap(pausePictures ? u"\\IMG\\pause_N_bt.bmp" : u"\\IMG\\play_N_bt.bmp", 0);
    button->SetSkinBitmap(pausePictures ? u"\\IMG\\pause_A_bt.bmp" : u"\\IMG\\play_A_bt.bmp", 1);
}

void COzAudioDlg::ClearDisplay()
{
    m_RandomPool.Clear();
    if (m_pSeekSlider) m_pSeekSlider->SetPos(0);
    if (m_pTitle) {
        m_pTitle->SetArtist(u"");
        m_pTitle->SetTitle(u"");
    }
    if (m_pPlayTime) {
        m_pPlayTime->SetTotalTime(0);
        m_pPlayTime->Redraw();
        m_pPlayTime->Invalidate();
    }
    if (m_pBitrate) {
        m_pBitrate->SetBitrate(0);
        m_pBitrate->SetSampleRate(0);
        m_pBitrate->Redraw();
        m_pBitrate->Invalidate();
    }
}

LRESULT COzAudioDlg::OnOzMain(WPARAM key, LPARAM)
{
    switch (key) {
    // When the dialog is active, up and down move the list (2015, 2014); when it is inactive, they
    // change the song (2016, 2003).
    case OZKEY_UP: SendMessage(WM_COMMAND, m_nActivate == 0 ? 2016 : 2015, 0); break;
    case OZKEY_DOWN: SendMessage(WM_COMMAND, m_nActivate == 0 ? 2003 : 2014, 0); break;
    case OZKEY_OK: SendMessage(WM_COMMAND, 2002, 0); break;
    case OZKEY_BACK:
        // Back closes the equaliser when its window is up; otherwise it closes the player through
        // 2009.
        if (::FindWindow(nullptr, u"OzEqualizer") && m_EqualizerDlg.m_hWnd)
            m_EqualizerDlg.SendMessage(WM_COMMAND, 2009, 0);
        else
            SendMessage(WM_COMMAND, 2009, 0);
        break;
    case 129:
        // Key 129 toggles the system pause. It resumes only a system pause that neither navigation
        // loading nor the rear view still holds; otherwise it pauses a playing song.
        if (m_bForcePause && !m_bNaviLoad && !m_bBackView)
            SystemResume();
        else if (GetIsPlay())
            SystemPause();
        break;
    case OZKEY_SD_IN:
    case OZKEY_USB_IN:
    case OZKEY_SD_OUT:
    case OZKEY_USB_OUT: OnStorageKey(key); break;
    case OZKEY_BACKVIEW_ON: OnRearView(true); break;
    case OZKEY_BACKVIEW_OFF: OnRearView(false); break;
    default: break;
    }
    return 1;
}

void COzAudioDlg::OnStorageKey(WPARAM key)
{
    if (!m_pExplorer) return;
    const bool sd = key == OZKEY_SD_IN || key == OZKEY_SD_OUT;
    // Only a change of the medium the list is on matters; an SD key with the list on a USB disk,
    // for example, is ignored.
    if (!(sd ? m_pExplorer->IsOnSDCard() : m_pExplorer->IsOnRemovableDisk())) return;
    switch (key) {
    case OZKEY_SD_IN:
        CCommon::SetAudioOutput(0);
        CloseMessageBox();
        SetTimer(TIMER_CLOSE_BOX, 4000, nullptr);
        // The box shows at once, closes at 4000 ms and the list reloads at 2000 ms. A USB insert
        // also stops the song, keeping its point, and reloads at 1500 ms.
        SetTimer(TIMER_BOX_INSERTED, 0, nullptr);
        SetTimer(TIMER_RELOAD, 2000, nullptr);
        CCommon::SetAudioOutput(1);
        break;
    case OZKEY_USB_IN:
        CloseMessageBox();
        StopPlayback(true);
        SetTimer(TIMER_CLOSE_BOX, 4000, nullptr);
        SetTimer(TIMER_BOX_INSERTED, 0, nullptr);
        SetTimer(TIMER_RELOAD, 1500, nullptr);
        break;
    case OZKEY_SD_OUT:
        CCommon::SetAudioOutput(0);
        CloseMessageBox();
        // Stopping with the point kept stores the song's path and percent, so the reload at 4000
        // ms resumes them.
        if (m_nPlayState != STOP_STATE) StopPlayback(true);
        SetTimer(TIMER_CLOSE_BOX, 6000, nullptr);
        SetTimer(TIMER_BOX_REMOVED, 0, nullptr);
        SetTimer(TIMER_RELOAD, 4000, nullptr);
        ClearDisplay();
        CCommon::SetAudioOutput(1);
        break;
    case OZKEY_USB_OUT:
        CloseMessageBox();
        if (m_nPlayState != STOP_STATE) StopPlayback(true);
        SetTimer(TIMER_CLOSE_BOX, 6000, nullptr);
        SetTimer(TIMER_BOX_REMOVED, 0, nullptr);
        ClearDisplay();
        SetTimer(TIMER_RELOAD, 4500, nullptr);
        break;
    default: break;
    }
}

void COzAudioDlg::OnRearView(bool on)
{
    // The song pauses before the camera program starts with its parameter, and m_bBackView then
    // holds any resume until the rear view ends.
    if (on) {
        if (GetIsPlay()) SystemPause();
        Execute(u"\\NAND Flash\\OzVideoIn.exe", u"4");
        m_bBackView = TRUE;
        return;
    }
    // Only a rear view this player started is ended here: the camera gets a back key and the song
    // resumes if the system paused it and navigation is not loading.
    if (!m_bBackView) return;
    if (const HWND camera = ::FindWindow(nullptr, AppWindowNames[APP_VIDEOIN]))
        ::PostMessage(camera, WM_OZ_KEYDOWN, OZKEY_BACK, 0);
    m_bBackView = FALSE;
    if (m_bForcePause && !m_bNaviLoad) SystemResume();
}

LRESULT COzAudioDlg::OnRunStateProc(WPARAM shown, LPARAM)
{
    if (shown == 1) {
        // Shown 1 pauses a playing song unless a system pause already holds it; shown 0 ends a
        // system pause that neither navigation nor the rear view still holds.
        if (GetIsPlay() && !m_bForcePause) SystemPause();
    } else if (shown == 0 && m_bForcePause && !m_bNaviLoad && !m_bBackView) {
        SystemResume();
    }
    return 0;
}

LRESULT COzAudioDlg::OnNaviProc(WPARAM event, LPARAM)
{
    switch (event) {
    case NAVI_LOAD_START:
        m_bNaviLoad = TRUE;
        if (GetIsPlay()) SystemPause();
        break;
    case NAVI_LOAD_END:
        m_bNaviLoad = FALSE;
        if (m_bForcePause && !m_bBackView) SystemResume();
        break;
    // IBasicAudio volume is in hundredths of a decibel: -6000 lowers the song under the
    // navigation's voice, and -2000 is the normal level PlayMp3 sets.
    case NAVI_SOUND_START: SetVolume(-6000); break;
    case NAVI_SOUND_END: SetVolume(-2000); break;
    default: break;
    }
    return 1;
}

LRESULT COzAudioDlg::OnAudioUpdate(WPARAM wParam, LPARAM lParam)
{
    if (::FindWindow(nullptr, u"OzEqualizer")) m_EqualizerDlg.RefreshTaskBar();
    return CAppDialog::OnAudioUpdate(wParam, lParam);
}

LRESULT COzAudioDlg::OnOptionUpdate(WPARAM, LPARAM preset)
{
    // SetEqPreset limits the value and stores it, then the picture and the equaliser dialog follow
    // it.
    SetEqPreset(static_cast<int>(preset));
    UpdateEqImage();
    m_EqualizerDlg.SetPreset(m_nEqPreset);
    if (m_EqualizerDlg.m_hWnd) m_EqualizerDlg.PostMessage(WM_OZ_OPTIONUPDATE, 0, 0);
    return 1;
}

void COzAudioDlg::OnBtnClose() { OnCancel(); }

void COzAudioDlg::OnBtnEqDialog()
{
    m_EqualizerDlg.SetPreset(m_nEqPreset);
    m_EqualizerDlg.DoModal();
}

void COzAudioDlg::OnBtnNavi() { SendToShell(WM_OZ_M_RUN_EXECUTE, APP_NAVI, 0); }

void COzAudioDlg::OnBtnModeCommand() { OnBtnMode(); }

BOOL COzAudioDlg::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    // Settings are saved before StopMP3: the stop sets the seek slider to 0 and the state to
    // stopped, and saving after it would store the start, and the cursor's row instead of the
    // playing file. 255 covers all five bits.
    SaveSettings(255);
    StopMP3();
    // The streaming thread paints the bars: it is stopped (callback unregistered) before the
    // controls it paints over go.
    ReleaseGraph();
    DeleteControls();
    if (m_EqualizerDlg.m_hWnd) m_EqualizerDlg.SendMessage(WM_COMMAND, 2009, 0);
    ReportCloseToShell(APP_AUDIO, static_cast<LPARAM>(-1));
    return CAppDialog::DestroyWindow();
}
