/*
 * The video player's main dialog. It loads its skin from a timer after start-up, keeps a list of
 * video files from a single folder, and drives a separate video window by posting operation
 * messages to it, found by window name. m_nPlayCurrentState is 0 when stopped, 1 when playing, 2
 * when paused, and 6 when paused by a run-state message. A resume point, made of a second and a
 * file, is kept in the settings: ticks write it every ten seconds, Stop and OnDestroy write it,
 * start-up reads it, and so does the return of a medium. Storage and rear-view keys interrupt
 * playback and later resume it. Timer locks throttle the transport buttons, and m_bBusy blocks
 * them until start-up ends.
 */
#include "OzVideoDlg.h"

#include <string>
#include <vector>

#include "AppVocabulary.h"
#include "OzUtil.h"
#include "RegisteredMessages.h"
#include "VideoRules.h"
#include "VideoWindows.h"
#include "common.h"

// Set by the application before the dialog runs when a file was given on the command line. When
// empty, the dialog restores the stored file instead.
extern CString g_strFileArg;

namespace {

// Every timer handled below is one-shot: its handler kills it first.
constexpr UINT_PTR kSkinTimer = 1;
constexpr UINT_PTR kLockTimer = 2;
constexpr UINT_PTR kMediumBackTimer = 800;
constexpr UINT_PTR kNoticeCloseTimer = 900;
constexpr UINT_PTR kNoticeShowTimer = 902;
constexpr UINT_PTR kBackViewRetryTimer = 1000;
constexpr UINT_PTR kStartUpTimer = 2000;

constexpr UINT kPlayButton = 1000;
constexpr UINT kExitButton = 1001;
constexpr UINT kPrevButton = 1002;
constexpr UINT kStopButton = 1003;
constexpr UINT kNextButton = 1004;
constexpr UINT kSelectButton = 1005;
constexpr UINT kSeekSlider = 1006;
constexpr UINT kModeButton = 1017;
constexpr UINT kCustomCaption = 300;
constexpr UINT kCustomTime = 400;

// Sent as the wParam of WM_OZ_M_VIDEO_OPER. kOperSeek carries the slider position in lParam.
constexpr WPARAM kOperStop = 0, kOperRun = 1, kOperPause = 2, kOperBack = 3, kOperForward = 4, kOperSeek = 5;

// The dialog has always spelled the section "OzVideo", the playing window "OZVIDEO".
constexpr OzSetting kPipMode = SETTING_VIDEO_PIPMODE.In(SETTINGS_SECTION_VIDEO_MIXED_CASE);
constexpr OzSetting kPlayedTime = SETTING_VIDEO_PLAYED_TIME.In(SETTINGS_SECTION_VIDEO_MIXED_CASE);
constexpr OzSetting kPlayedFile = SETTING_VIDEO_PLAYED_FILE.In(SETTINGS_SECTION_VIDEO_MIXED_CASE);
LPCTSTR const kTemplate = u"\\NAND Flash\\skin\\OzVideo\\OzVideo.TPL";
LPCTSTR const kStartPicture = u"\\NAND Flash\\skin\\OZVIDEO\\img\\video_N_bg.jpg";
LPCTSTR const kTimeBackground = u"\\NAND Flash\\skin\\OzVideo\\img\\time_bg.bmp";
LPCTSTR const kNoFile = u"선택없음";
LPCTSTR const kNoTime = u"00:00 / 00:00";
LPCTSTR const kDefaultFolder = u"\\SDMMC Card\\VIDEO";
LPCTSTR const kDiskMark = u"\\이동식디스크";
LPCTSTR const kRemovedNotice = u"저장장치가 제거되었습니다.\n\n잠시만 기다려 주십시요....";

// A single borderless popup of 800 x 480.
const AfxDialogTemplates g_templates{
    {IDD_OZVIDEO_DIALOG, WS_POPUP, 0, 0, 0, 800, 480, u"", u"System", 8, {}},
};

// The box on the screen: a hidden one (an answered modeless box) takes no keys.
HWND VisibleBox()
{
    // The message box is found by its window name, so boxes belonging to other programs count too.
    const HWND box = ::FindWindow(nullptr, kMessageBoxWindowName);
    return box && ::IsWindowVisible(box) ? box : nullptr;
}

void PostToVideoWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Does nothing when no video window exists, so operations sent while stopped are dropped.
    if (const HWND window = ::FindWindow(nullptr, kVideoWindowName)) ::PostMessage(window, message, wParam, lParam);
}

void Operate(WPARAM op, LPARAM arg = 0) { PostToVideoWindow(WM_OZ_M_VIDEO_OPER, op, arg); }

}  // namespace

// ---- The time control ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVideoTimeCtrl, CSkinCustom)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CVideoTimeCtrl::Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect)
{
    CSkinCustom::Init(manager, host, id, rect);
    // The window is created after the base Init, at m_rcCustom rather than at the rect passed in.
    CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, m_rcCustom, host, id);
}

int CVideoTimeCtrl::OnCreate(LPCREATESTRUCT create)
{
    if (CSkinCustom::OnCreate(create) == -1) return -1;
    m_Font.CreateFont(18, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0x20, u"굴림");
    return 0;
}

void CVideoTimeCtrl::SetTime(const CString& text)
{
    m_strTime = text;
    // Before the window exists the text is only stored, and OnPaint shows it once the window is
    // created.
    if (m_hWnd) {
        Invalidate();
        UpdateWindow();
    }
}

// The background is not erased, because OnPaint fills the whole client area itself.
BOOL CVideoTimeCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CVideoTimeCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The solid fill shows wherever the picture does not cover.
    dc.FillSolidRect(&client, RGB(0x19, 0x20, 0x2A));
    BlitPictureFile(this, dc, kTimeBackground, client.Size());
    DrawWhiteText(dc, m_Font, m_strTime, client, DT_CENTER);
}

CSkinCustom* CAppSkin::CreateCustom(UINT type)
{
    // Maps the template's custom ids to the caption and time controls. Any other id goes to the
    // base class.
    if (type == kCustomCaption) return new CCaptionCtrl(u"\\NAND Flash\\skin\\OzVideo\\img\\filename_bg.bmp");
    if (type == kCustomTime) return new CVideoTimeCtrl;
    return CVelvix::CreateCustom(type);
}

// ---- The dialog ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COzVideoDlg, CAppDialog)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzMain)
    ON_REGISTERED_MESSAGE(WM_OZ_M_RUN_TIME, OnRunTime)
    ON_REGISTERED_MESSAGE(WM_OZ_M_VIDEO_CHANGEMODE, OnVideoChangeMode)
    ON_REGISTERED_MESSAGE(WM_OZ_M_RUN_STATE, OnRunState)
    ON_REGISTERED_MESSAGE(WM_OZ_PAUSE, OnNothing)
    ON_MESSAGE(NAVI_MESSAGE, OnNothing)
END_MESSAGE_MAP()

COzVideoDlg::COzVideoDlg(CWnd* parent) : CAppDialog(IDD_OZVIDEO_DIALOG, parent) {}

BOOL COzVideoDlg::OnInitDialog()
{
    // Set before anything else, so transport calls are ignored until a file argument plays or the
    // start-up timer fires.
    m_bBusy = TRUE;
    CAppDialog::OnInitDialog();
    SetWindowText(AppWindowNames[APP_VIDEO]);
    SetWindowPos(nullptr, 0, 0, 800, 480, SWP_NOZORDER | SWP_NOREDRAW);
    ModifyStyleEx(0, WS_EX_NOACTIVATE);
    CCommon::SetCursorLayerTrans();
    CreateTaskBar(this);
    DWORD zero = 0;
    CCommon::WriteSetting(kPipMode, 4, &zero);
    SendToShell(WM_OZ_APP_EXECUTE, APP_VIDEO, 0);
    // The skin is loaded from a timer 2 ms later rather than inside OnInitDialog.
    SetTimer(kSkinTimer, 2, nullptr);
    return TRUE;
}

// The caption's path is the current file. SetCaption therefore decides what Play, Stop and the
// resume point act on.
CString COzVideoDlg::CurrentFile() const { return m_pCaption ? m_pCaption->m_strPath : CString(); }

void COzVideoDlg::SetCaption(const CString& path)
{
    if (m_pCaption) m_pCaption->SetPath(path);
}

void COzVideoDlg::SetTime(const CString& text)
{
    if (m_pTime) m_pTime->SetTime(text);
}

void COzVideoDlg::SetPlayPictures(BOOL playing)
{
    if (!m_pSkin) return;
    if (CSkinButton* button = m_pSkin->GetButton(kPlayButton)) {
        button->SetSkinBitmap(playing ? u"\\img\\pause_N_bt.bmp" : u"\\img\\play_N_bt.bmp", 0);
        button->SetSkinBitmap(playing ? u"\\img\\pause_A_bt.bmp" : u"\\img\\play_A_bt.bmp", 1);
        button->RedrawWindow();
    }
}

void COzVideoDlg::LockButtons(UINT ms)
{
    // Re-arming the timer replaces any earlier one, so the lock lasts ms from the latest call.
    m_bButtonLock = TRUE;
    KillTimer(kLockTimer);
    SetTimer(kLockTimer, ms, nullptr);
}

void COzVideoDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kSkinTimer: {
        KillTimer(kSkinTimer);
        LoadSkin(new CAppSkin(this), kTemplate);
        // The control pointers may stay null when the template lacks them, and every user checks
        // for that.
        m_pCaption = dynamic_cast<CCaptionCtrl*>(m_pSkin->GetCustom(kCustomCaption));
        m_pTime = dynamic_cast<CVideoTimeCtrl*>(m_pSkin->GetCustom(kCustomTime));
        m_pSeekSlider = m_pSkin->GetSlider(kSeekSlider);
        if (m_pCaption)
            m_pCaption->SetTapHandler([this] {
                if (!VisibleBox()) OpenSelectDlg();
            });
        if (!g_strFileArg.IsEmpty()) {
            // Busy must be cleared first, or the OnPlayStart inside PlayArgumentFile would be
            // ignored.
            m_bBusy = FALSE;
            PlayArgumentFile();
            CCommon::SetAudioOutput(1);
        } else {
            // With no argument, playback resumes only if a nonzero second was stored. Otherwise
            // the caption shows the list's current file or the no-file text.
            RestoreResumePoint();
            SetCaption(m_nTotal > 0 ? m_PlayList[m_nCurrent] : CString(kNoFile));
            SetTime(kNoTime);
            m_bFirstPaint = FALSE;
            Invalidate();
            SendToShell(WM_OZ_M_LOAD_COMPLETE, APP_VIDEO, 0);
        }
        // In both branches busy is cleared one second later.
        SetTimer(kStartUpTimer, 1000, nullptr);
        break;
    }
    case kLockTimer:
        KillTimer(kLockTimer);
        m_bButtonLock = FALSE;
        break;
    case kStartUpTimer:
        KillTimer(kStartUpTimer);
        m_bBusy = FALSE;
        break;
    case kMediumBackTimer:
        // Set by OnStorageKey one second after the stored file's medium is inserted again.
        KillTimer(kMediumBackTimer);
        SelectFromStore();
        break;
    case kNoticeCloseTimer:
        KillTimer(kNoticeCloseTimer);
        m_bRemovalNotice = FALSE;
        // The card's notice is the modeless box, which WM_CLOSE would only hide; the disk's is a
        // modal box, which it ends.
        CMessageDlg::OzMessageBoxModelessClose();
        if (const HWND notice = VisibleBox(); notice && CWnd::FromHandlePermanent(notice))
            ::PostMessage(notice, WM_CLOSE, 0, 0);
        break;
    case kNoticeShowTimer:
        KillTimer(kNoticeShowTimer);
        CMessageDlg::OzMessageBox(kRemovedNotice, MSGBOX_INFO_NOBUTTON, this);
        break;
    case kBackViewRetryTimer:
        KillTimer(kBackViewRetryTimer);
        // Retries a rear view that was put off while a progress window was showing.
        OnBackView(TRUE);
        break;
    default: CAppDialog::OnTimer(id); break;
    }
}

void COzVideoDlg::PlayArgumentFile()
{
    LoadPlayList(g_strFileArg);
    SetCaption(m_nTotal > 0 ? m_PlayList[m_nCurrent] : CString(kNoFile));
    SetTime(kNoTime);
    m_bFirstPaint = FALSE;
    Invalidate();
    // The list and caption are set before the transport starts the argument file.
    OnPlayStart();
}

void COzVideoDlg::LoadResumePoint(DWORD& seconds, CString& file)
{
    seconds = 0;
    // A failed read leaves 0 seconds, and a missing file name leaves an empty path.
    if (!CCommon::ReadSetting(kPlayedTime, 4, &seconds)) seconds = 0;
    char16_t stored[512]{};
    file = CCommon::ReadSetting(kPlayedFile, 1, stored) ? CString(stored) : CString();
}

void COzVideoDlg::SaveResumePoint(DWORD seconds, const CString& file)
{
    CCommon::WriteSetting(kPlayedTime, 4, &seconds);
    CCommon::WriteSetting(kPlayedFile, 1, file.GetString());
}

// Plays the stored file from its stored second. When the file is not in the rebuilt list, only the
// index resets and nothing plays.
void COzVideoDlg::SelectFromStore()
{
    DWORD seconds = 0;
    CString file;
    LoadResumePoint(seconds, file);
    LoadPlayList(file);
    for (int i = 0; i < m_nTotal; ++i) {
        if (m_PlayList[i] != file) continue;
        m_nCurrent = i;
        // The chooser is closed so that it does not sit over the file that is about to play.
        if (const HWND chooser = ::FindWindow(nullptr, kDirSelectWindowName)) ::PostMessage(chooser, WM_CLOSE, 0, 0);
        SetCaption(file);
        Invalidate();
        // The start second applies only to this Play call. It is cleared afterwards, so later
        // plays start at 0.
        m_nStartTime = static_cast<int>(seconds);
        Play();
        m_nStartTime = 0;
        return;
    }
    m_nCurrent = 0;
}

void COzVideoDlg::RestoreResumePoint()
{
    DWORD seconds = 0;
    CString file;
    LoadResumePoint(seconds, file);
    LoadPlayList(file);
    // A stored 0, which a user stop or the end of a file writes, means there is nothing to resume.
    // The list is still loaded.
    if (seconds != 0 && g_strFileArg.IsEmpty()) {
        for (int i = 0; i < m_nTotal; ++i) {
            if (m_PlayList[i] != file) continue;
            m_nCurrent = i;
            SetCaption(file);
            Invalidate();
            m_nStartTime = static_cast<int>(seconds);
            Play();
            m_nStartTime = 0;
            return;
        }
        m_nCurrent = 0;
    }
    // Reached only when nothing was resumed.
    CCommon::SetAudioOutput(1);
}

void COzVideoDlg::LoadPlayList(const CString& file)
{
    const int slash = file.ReverseFind(u'\\');
    // For example, "\SDMMC Card\VIDEO\a.avi" gives "\SDMMC Card\VIDEO". An empty file gives the
    // default folder, and a path without a backslash gives an empty folder, which resolves to the
    // root.
    const CString folder = file.IsEmpty() ? CString(kDefaultFolder) : (slash < 0 ? CString() : file.Left(slash));
    ResolveFolder(folder);
    BuildPlayList();
    // The current index is the file's position in the list, or 0 when the file is not in it.
    m_nCurrent = 0;
    for (int i = 0; i < m_nTotal; ++i) {
        if (m_PlayList[i] == file) {
            m_nCurrent = i;
            break;
        }
    }
}

void COzVideoDlg::ResolveFolder(const CString& path)
{
    if (path.IsEmpty()) {
        m_strFolder = u"\\";
        return;
    }
    const std::u16string found =
        chooser::NearestExistingFolder(path.GetString(), m_strFolder.GetString(), [](std::u16string_view pattern) {
            WIN32_FIND_DATA data{};
            const HANDLE find = ::FindFirstFile(std::u16string(pattern).c_str(), &data);
            if (find == INVALID_HANDLE_VALUE) return false;
            ::FindClose(find);
            return true;
        });
    m_strFolder = found.empty() ? CString(u"\\") : CString(found.c_str());
}

void COzVideoDlg::BuildPlayList()
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATA data{};
    // The root is kept as "\" but used as an empty prefix, so entries become "\name" and the
    // pattern becomes "\*.*".
    const CString folder = m_strFolder == u"\\" ? CString() : m_strFolder;
    const HANDLE find = ::FindFirstFile(folder + u"\\*.*", &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Subfolders are skipped, and only names that IsVideoName accepts are kept.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            if (ozvideo::IsVideoName(data.cFileName)) names.emplace_back(data.cFileName);
        } while (::FindNextFile(find, &data));
        ::FindClose(find);
    }
    // The names are sorted before they are added, so list indices follow the sorted order.
    chooser::SortFileNames(names);
    m_PlayList.RemoveAll();
    for (const std::u16string& name : names) m_PlayList.Add(folder + u"\\" + CString(name.c_str()));
    m_nTotal = static_cast<int>(m_PlayList.GetSize());
}

int COzVideoDlg::CheckCodec()
{
    const CString file = CurrentFile();
    // A verdict from the file name settles the codec without opening the file.
    if (const auto verdict = ozvideo::CodecByName(file.GetString())) return static_cast<int>(*verdict);
    const HANDLE handle = ::CreateFile(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    // Zero-filled with room for a terminator, so a short or failed read still converts to a valid
    // string.
    char code[5]{};
    DWORD read = 0;
    if (::SetFilePointer(handle, ozvideo::kFourccOffset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER)
        ::ReadFile(handle, code, 4, &read, nullptr);
    ::CloseHandle(handle);
    char16_t wide[5]{};
    ::MultiByteToWideChar(CP_ACP, 0, code, -1, wide, 5);
    // Kept upper-cased, because Play passes it on to the video window.
    m_strFourcc = wide;
    m_strFourcc.MakeUpper();
    return static_cast<int>(ozvideo::CodecByFourcc(m_strFourcc.GetString()));
}

void COzVideoDlg::EndWithoutPlayback()
{
    if (m_bFullScreen) {
        m_bFullScreen = FALSE;
        if (m_pCaption) m_pCaption->RestartScroll();
        MoveWindow(0, 40, 800, 440, TRUE);
        // Sending mode 0 to itself runs ShowNormal.
        SendMessage(WM_OZ_M_VIDEO_CHANGEMODE, 0, 0);
    }
    SetPlayPictures(FALSE);
    Invalidate();
}

void COzVideoDlg::Play()
{
    const int codec = CheckCodec();
    // Codec 0 offers to move on to the next file. Codec 2 asks whether to play anyway.
    if (codec == 0) {
        CCommon::SetAudioOutput(1);
        if (CMessageDlg::OzMessageBox(u"코덱이 지원되지 않는파일입니다.\n\n다음목록을 재생하시겠습니까?",
                                      MSGBOX_QUESTION, this) == IDOK) {
            PlayNext();
        } else {
            EndWithoutPlayback();
        }
        return;
    }
    if (codec == 2) {
        CCommon::SetAudioOutput(1);
        if (CMessageDlg::OzMessageBox(u"알수 없는 코덱입니다.\n\n재생하시겠습니까?", MSGBOX_QUESTION, this) != IDOK) {
            EndWithoutPlayback();
            return;
        }
    }
    // The state becomes playing before the video window exists.
    m_nPlayCurrentState = 1;
    // Until the window's first tick, the start is the last second known: a rear view at once
    // resumes there, not at the previous file's second.
    m_nPlayedTime = static_cast<ULONGLONG>(m_nStartTime);
    // The video window receives the file, the full-screen flag, the start second and the fourcc.
    const ozvideo::VideoWndArgs args{CurrentFile().GetString(), m_bFullScreen ? 1 : 0, m_nStartTime,
                                     m_strFourcc.GetString()};
    ozvideo::StartVideoWindow(ozvideo::FormatVideoWndArgs(args).c_str());
    SetPlayPictures(TRUE);
    Invalidate();
}

void COzVideoDlg::Pause()
{
    m_nPlayCurrentState = 2;
    Operate(kOperPause);
    SetPlayPictures(FALSE);
    Invalidate();
}

void COzVideoDlg::Resume()
{
    m_nPlayCurrentState = 1;
    Operate(kOperRun);
    SetPlayPictures(TRUE);
    Invalidate();
}

void COzVideoDlg::Stop(BOOL interrupted)
{
    // Any pending rear-view retry is dropped.
    KillTimer(kBackViewRetryTimer);
    // An interruption (the medium pulled, the rear view) keeps the point it stopped at, which the
    // return of the medium or a later start resumes; the user's stop starts the file over.
    const bool keepPoint = interrupted && m_nPlayCurrentState != 0;
    m_nPlayCurrentState = 0;
    Operate(kOperStop);
    if (m_pSeekSlider) m_pSeekSlider->SetPos(0);
    SetTime(kNoTime);
    SetPlayPictures(FALSE);
    SaveResumePoint(keepPoint ? static_cast<DWORD>(m_nPlayedTime) : 0, CurrentFile());
    Invalidate();
}

void COzVideoDlg::OnPlayStart()
{
    // Ignored while the buttons are locked or start-up is busy.
    if (m_bButtonLock || m_bBusy) return;
    CCommon::SetAudioOutput(0);
    LockButtons(500);
    if (m_nTotal == 0) {
        CCommon::SetAudioOutput(1);
    } else if (m_nPlayCurrentState == 2) {
        Resume();
        CCommon::SetAudioOutput(1);
    } else if (m_nPlayCurrentState == 1) {
        CCommon::SetAudioOutput(1);
        Pause();
    } else if (m_nPlayCurrentState == 0) {
        Play();
    }
}

void COzVideoDlg::PlayPrev() { StepTitle(-1); }
void COzVideoDlg::PlayNext() { StepTitle(1); }

void COzVideoDlg::StepTitle(int step)
{
    if (m_bButtonLock || m_bBusy) return;
    CCommon::SetAudioOutput(0);
    LockButtons(2000);
    // A user stop, so the resume point is saved as 0.
    Stop();
    ::Sleep(500);
    if (m_nTotal == 0) {
        CCommon::SetAudioOutput(1);
        return;
    }
    // Wraps at both ends. For example, with 5 files and the current one at 0, a step of -1 gives
    // (0 - 1 + 5) % 5 = 4.
    m_nCurrent = (m_nCurrent + step + m_nTotal) % m_nTotal;
    SetCaption(m_PlayList[m_nCurrent]);
    m_nStartTime = 0;
    Play();
    ::Sleep(500);
}

void COzVideoDlg::OpenSelectDlg()
{
    if (m_bButtonLock) return;
    LockButtons(2000);
    const int remembered = m_nPlayCurrentState;
    // A playing file is paused while the chooser is open. The remembered state decides what
    // happens once it closes.
    if (remembered == 1) Pause();
    DirSelectDlg chooser(DirSelectConfig::ForVideo(), this);
    chooser.m_strFolder = m_strFolder;
    if (chooser.DoModal() == IDOK) {
        Invalidate();
        LoadPlayList(chooser.GetPathName());
        if (m_nTotal > 0) {
            if (m_PlayList[m_nCurrent] == CurrentFile()) {
                OnPlayStart();
            } else {
                SetCaption(m_PlayList[m_nCurrent]);
                // Another file while one was paused: that window stops and the new file plays.
                if (remembered == 1 || remembered == 2) {
                    // The old window is stopped, and after a pause the newly chosen file plays
                    // from its start.
                    Stop();
                    ::Sleep(500);
                    Play();
                } else if (remembered == 0) {
                    OnPlayStart();
                }
            }
        } else if (remembered == 1 || remembered == 2) {
            Stop();
            SetCaption(kNoFile);
        }
    } else if (remembered == 1 || remembered == 2) {
        OnPlayStart();
    }
}

void COzVideoDlg::OnSeek(BOOL released)
{
    if (!m_pSeekSlider) return;
    // With nothing playing, the slider is snapped back to 0.
    if (m_nTotal == 0 || m_nPlayCurrentState == 0) {
        m_pSeekSlider->SetPos(0);
        return;
    }
    // A seek is sent only on release, carrying the slider's position.
    if (released) Operate(kOperSeek, m_pSeekSlider->GetPos());
}

void COzVideoDlg::OnExit()
{
    ::Sleep(500);
    if (const HWND window = ::FindWindow(nullptr, kVideoWindowName)) {
        // Destroying another process's window waits for it: one that no longer answers is ended
        // instead of holding the controller for ever.
        if (ozvideo::VideoWindowAnswers(window, ozvideo::kVideoWindowBoundMs))
            ::DestroyWindow(window);
        else
            ozvideo::EndVideoWindows(0);
    }
    // The dialog ends whether or not a video window was found.
    EndDialog(1);
}

BOOL COzVideoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The first switch only filters clicks: transport buttons are swallowed while a box is
    // visible. Exit, seek and mode are never filtered.
    switch (LOWORD(wParam)) {
    case kPlayButton:
    case kPrevButton:
    case kNextButton:
    case kStopButton:
    case kSelectButton:
        // A question of the video window (another program) leaves these buttons tappable: the
        // transport waits for its answer as it waits for one of this dialog's own boxes.
        if (VisibleBox()) return TRUE;
        break;
    default: break;
    }
    switch (LOWORD(wParam)) {
    case kPlayButton: OnPlayStart(); return TRUE;
    case kExitButton: OnExit(); return TRUE;
    case kPrevButton: PlayPrev(); return TRUE;
    case kNextButton: PlayNext(); return TRUE;
    case kStopButton:
        // Locked for 500 ms. The start second is cleared, and the stop counts as a user stop.
        if (!m_bButtonLock) {
            LockButtons(500);
            m_nStartTime = 0;
            Stop();
        }
        return TRUE;
    case kSelectButton:
        if (!m_bBusy) OpenSelectDlg();
        return TRUE;
    // A notification code of 0 counts as the slider being released.
    case kSeekSlider: OnSeek(HIWORD(wParam) == 0); return TRUE;
    case kModeButton: SendToShell(WM_OZ_M_ON_MODE, 0, 0); return TRUE;
    default: return CAppDialog::OnCommand(wParam, lParam);
    }
}

void COzVideoDlg::PaintStartPicture(CDC& dc)
{
    // Falls back to black when the picture cannot be drawn.
    if (!BlitPictureFile(this, dc, kStartPicture, CSize(800, 480)))
        dc.FillSolidRect(CRect(0, 0, 800, 480), RGB(0, 0, 0));
}

void COzVideoDlg::OnClose()
{
    // The video window is asked to close before the dialog itself closes.
    PostToVideoWindow(WM_CLOSE, 0, 0);
    CAppDialog::OnClose();
}

void COzVideoDlg::OnDestroy()
{
    SendToShell(WM_OZ_M_CLOSE_START, APP_VIDEO, 0);
    Operate(kOperStop);
    // Only a file that is playing saves its second here. A paused file keeps whatever was saved
    // earlier.
    if (m_nPlayCurrentState == 1) SaveResumePoint(static_cast<DWORD>(m_nPlayedTime), CurrentFile());
    ReportCloseToShell(APP_VIDEO, -1);
    CAppDialog::OnDestroy();
}

LRESULT COzVideoDlg::OnRunTime(WPARAM position, LPARAM duration)
{
    const auto positionMs = static_cast<uint32_t>(position);
    const auto durationMs = static_cast<int32_t>(duration);
    // wParam and lParam carry milliseconds. For example, position 125400 gives m_nPlayedTime 125.
    m_nPlayedTime = positionMs / 1000;
    SetTime(CString(ozvideo::TickText(positionMs, durationMs).c_str()));
    if (m_pSeekSlider) m_pSeekSlider->SetPos(ozvideo::SliderPosition(positionMs, durationMs));
    // A tick still on its way when the file stopped would overwrite the point the stop kept.
    if (m_nPlayCurrentState != 0 && m_nPlayedTime % 10 == 0)
        SaveResumePoint(static_cast<DWORD>(m_nPlayedTime), CurrentFile());
    return 0;
}

void COzVideoDlg::ShowNormal(BOOL repaint)
{
    ShowWindow(SW_SHOW);
    m_bFullScreen = FALSE;
    if (m_pCaption) m_pCaption->RestartScroll();
    SetWindowPos(nullptr, 0, 0, 800, 480, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
    if (repaint) Invalidate();
}

// Mode 0 shows the dialog. Mode 1 hides it while the video fills the screen. Mode 100 steps to the
// next file and clears the resume point. Mode 200 resets the play button.
LRESULT COzVideoDlg::OnVideoChangeMode(WPARAM mode, LPARAM)
{
    switch (mode) {
    case 0: ShowNormal(TRUE); break;
    case 1:
        ShowWindow(SW_HIDE);
        m_bFullScreen = TRUE;
        SetWindowPos(nullptr, 0, 0, 800, 480, SWP_NOZORDER | SWP_NOREDRAW);
        break;
    case 100:
        PlayNext();
        SaveResumePoint(0, u"");
        break;
    case 200:
        SetPlayPictures(FALSE);
        Invalidate();
        break;
    default: break;
    }
    return 1;
}

LRESULT COzVideoDlg::OnRunState(WPARAM wParam, LPARAM lParam)
{
    // A nonzero lParam stops playback and moves the caption to the next file without playing it.
    if (lParam != 0) {
        Stop();
        if (m_nTotal > 0) {
            m_nCurrent = m_nCurrent + 1 >= m_nTotal ? 0 : m_nCurrent + 1;
            SetCaption(m_PlayList[m_nCurrent]);
        }
        return 1;
    }
    if (wParam == 1 && m_nPlayCurrentState == 1) {
        Pause();
        // State 6 marks a pause made by this message, so only that pause is resumed here.
        // OnPlayStart ignores state 6.
        m_nPlayCurrentState = 6;
    } else if (wParam == 0 && !CCommon::GetVIPStatus() && m_nPlayCurrentState == 6) {
        Resume();
    }
    return 0;
}

LRESULT COzVideoDlg::OnNothing(WPARAM, LPARAM) { return 0; }

LRESULT COzVideoDlg::OnOzMain(WPARAM key, LPARAM lParam)
{
    const bool storageKey = key == OZKEY_USB_IN || key == OZKEY_USB_OUT || key == OZKEY_SD_IN || key == OZKEY_SD_OUT;
    // While a box is visible, keys go to the box, but storage keys are handled here. Rear-view
    // keys go on to the switch below.
    if (const HWND notice = VisibleBox()) {
        if (storageKey)
            OnStorageKey(key);
        else
            ::PostMessage(notice, WM_OZ_KEYDOWN, key, lParam);
        if (key != OZKEY_BACKVIEW_ON && key != OZKEY_BACKVIEW_OFF) return 1;
    }
    if (const HWND chooser = ::FindWindow(nullptr, kDirSelectWindowName)) {
        // The chooser receives every key. Storage keys are also handled here first.
        if (storageKey) OnStorageKey(key);
        ::PostMessage(chooser, WM_OZ_KEYDOWN, key, lParam);
        return 1;
    }
    switch (key) {
    case OZKEY_UP:
        // lParam 0 sends the forward operation to the window, and lParam 16 moves to the previous
        // file.
        if (lParam == 0)
            Operate(kOperForward);
        else if (lParam == 16)
            PlayPrev();
        break;
    case OZKEY_DOWN:
        if (lParam == 0)
            Operate(kOperBack);
        else if (lParam == 16)
            PlayNext();
        break;
    case OZKEY_USB_IN:
    case OZKEY_USB_OUT:
    case OZKEY_SD_IN:
    case OZKEY_SD_OUT: OnStorageKey(key); break;
    // Key 121 resumes only a paused file.
    case 121:
        if (m_nPlayCurrentState == 2) Resume();
        break;
    case OZKEY_OK: OnPlayStart(); break;
    case OZKEY_BACK: OnExit(); break;
    // Key 129 pauses when lParam is 0. Otherwise it resumes a paused file.
    case 129:
        if (lParam == 0)
            Pause();
        else if (m_nPlayCurrentState == 2)
            Resume();
        break;
    case OZKEY_BACKVIEW_ON: OnBackView(TRUE); break;
    case OZKEY_BACKVIEW_OFF: OnBackView(FALSE); break;
    default: break;
    }
    return 0;
}

void COzVideoDlg::OnStorageKey(WPARAM key)
{
    // Ignored while a removal notice is showing or a rear view is running.
    if (m_bRemovalNotice || m_bBackView) return;
    DWORD seconds = 0;
    CString file;
    LoadResumePoint(seconds, file);
    // Only the medium that holds the stored file matters. A path containing kDiskMark uses the USB
    // keys, and any other path uses the SD keys.
    const bool onDisk = file.Find(kDiskMark) >= 0;
    const WPARAM inKey = onDisk ? OZKEY_USB_IN : OZKEY_SD_IN;
    const WPARAM outKey = onDisk ? OZKEY_USB_OUT : OZKEY_SD_OUT;
    if (key == inKey) {
        SetTimer(kMediumBackTimer, 1000, nullptr);
        return;
    }
    if (key != outKey) return;
    const bool wasPlaying = m_nPlayCurrentState == 1 || m_nPlayCurrentState == 2;
    // Removal counts as an interruption, so the playing second is kept for SelectFromStore when
    // the medium comes back.
    Stop(TRUE);
    m_bFullScreen = FALSE;
    if (m_pCaption) m_pCaption->RestartScroll();
    SetWindowPos(nullptr, 0, 0, 800, 480, SWP_NOZORDER | SWP_NOREDRAW);
    m_PlayList.RemoveAll();
    Invalidate();
    SetCaption(kNoFile);
    SetTime(kNoTime);
    m_nTotal = 0;
    m_nCurrent = 0;
    if (m_pSeekSlider) m_pSeekSlider->SetPos(0);
    if (wasPlaying) {
        // The disk notice is a modal box shown from a timer, and the card notice is a modeless
        // box. m_bRemovalNotice blocks further storage keys until the close timer fires, after 8 s
        // or 12 s.
        SetTimer(kNoticeCloseTimer, onDisk ? 8000 : 12000, nullptr);
        m_bRemovalNotice = TRUE;
        CCommon::SetAudioOutput(0);
        if (onDisk)
            SetTimer(kNoticeShowTimer, 0, nullptr);
        else
            CMessageDlg::OzMessageBoxModeless(kRemovedNotice, MSGBOX_INFO_NOBUTTON);
        CCommon::SetAudioOutput(1);
    }
    ShowNormal(TRUE);
    SendToShell(WM_OZ_ACTIVE, APP_VIDEO, 0);
}

void COzVideoDlg::OnBackView(BOOL on)
{
    if (on) {
        // While a progress window is up without a message box, the rear view is retried every 200
        // ms.
        if (::FindWindow(nullptr, kProgressWindowName) && !::FindWindow(nullptr, kMessageBoxWindowName)) {
            SetTimer(kBackViewRetryTimer, 200, nullptr);
            return;
        }
        if (!CCommon::GetVIPStatus()) return;
        // Saved before Stop(TRUE) sets the state to 0, so the off branch knows whether to resume.
        m_nSavedState = m_nPlayCurrentState;
        // SendMessage closes the chooser before playback is stopped.
        if (const HWND chooser = ::FindWindow(nullptr, kDirSelectWindowName)) ::SendMessage(chooser, WM_CLOSE, 0, 0);
        if (m_nPlayCurrentState == 1 || m_nPlayCurrentState == 2 || m_nPlayCurrentState == 6) Stop(TRUE);
        m_TaskBar.RunProgram(u"\\NAND Flash\\OzVideoIn.exe", kArgBackView);
        m_bBackView = TRUE;
        return;
    }
    if (!m_bBackView) return;
    if (const HWND videoIn = ::FindWindow(nullptr, AppWindowNames[APP_VIDEOIN]))
        ::SendMessage(videoIn, WM_OZ_KEYDOWN, OZKEY_BACK, 0);
    // Playback resumes from the last known second only if a file was active before the rear view
    // started.
    m_nStartTime = static_cast<int>(m_nPlayedTime);
    if (m_nSavedState == 1 || m_nSavedState == 2 || m_nSavedState == 6) Play();
    m_nStartTime = 0;
    m_bBackView = FALSE;
}
