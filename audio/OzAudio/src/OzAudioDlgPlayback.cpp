// COzAudioDlg's playback half: the graph per file with the sound filter, open, play, pause and
// stop, the position poll with the resume point, the play command, previous and next, the
// OZAUDIO settings.
#include "AppVocabulary.h"
#include "AudioExplorer.h"
#include "Mp3Info.h"
#include "OzAudioDlg.h"
#include "PlayerDisplays.h"
#include "RegisteredMessages.h"
#include "common.h"
#include "ozcom.h"

#include <algorithm>
#include <vector>

using namespace oz::audio;

namespace {

constexpr LPCTSTR kDefaultPath = u"SDMMC Card\\AUDIO\\";
constexpr long kNormalVolume = -2000;

template <typename T>
void Release(T*& pointer)
{
    if (pointer) pointer->Release();
    pointer = nullptr;
}

BOOL ReadNumber(const OzSetting& setting, DWORD& value) { return CCommon::ReadSetting(setting, 4, &value); }
void WriteNumber(const OzSetting& setting, DWORD value) { CCommon::WriteSetting(setting, 4, &value); }

}  // namespace

BOOL COzAudioDlg::InitGraph()
{
    ReleaseGraph();
    if (FAILED(::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_pGraph))))
        return FALSE;
    if (FAILED(m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl)))) return FALSE;
    if (FAILED(m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking)))) return FALSE;
    if (FAILED(m_pGraph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_pAudio)))) return FALSE;
    // The end of the stream is told as an event; without it the position poll still ends tracks.
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_pEvent))) && m_hWnd)
        m_pEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(m_hWnd), WM_OZAUDIO_GRAPHNOTIFY, 0);
    AddSoundFilter();
    return TRUE;
}

BOOL COzAudioDlg::AddSoundFilter()
{
    if (FAILED(::CoCreateInstance(CLSID_OzASoundFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&m_pSoundFilter))))
        return FALSE;
    m_pGraph->AddFilter(m_pSoundFilter, u"OzASoundFilter");
    if (FAILED(m_pSoundFilter->QueryInterface(IID_IOzASoundFilter, reinterpret_cast<void**>(&m_pSoundControl))))
        return FALSE;
    const SOUND_SAMPLE_CALLBACK callback{static_cast<CSpectrumHost*>(this), SoundSampleCallback};
    m_pSoundControl->SetSampleCallback(&callback);
    return TRUE;
}

void COzAudioDlg::ReleaseGraph()
{
    // The bars are painted from the streaming thread: no call may run once the graph goes.
    if (m_pSoundControl) {
        const SOUND_SAMPLE_CALLBACK none{nullptr, nullptr};
        m_pSoundControl->SetSampleCallback(&none);
    }
    if (m_pControl) m_pControl->Stop();
    if (m_pEvent) m_pEvent->SetNotifyWindow(0, 0, 0);
    Release(m_pGraph);
    Release(m_pControl);
    Release(m_pSeeking);
    Release(m_pAudio);
    Release(m_pEvent);
    Release(m_pSoundControl);
    Release(m_pSoundFilter);
}

BOOL COzAudioDlg::OpenFile(const CString& path)
{
    CMp3Info info(u"");
    StopMP3();
    ReleaseGraph();
    ::Sleep(50);
    InitGraph();
    m_nPendingPercent = -1;
    if (!m_pGraph || !m_pSeeking) return FALSE;
    m_strOpenFile.Empty();
    if (FAILED(m_pGraph->RenderFile(path, nullptr))) {
        if (m_pTitle) {
            m_pTitle->SetArtist(u"");
            m_pTitle->SetTitle(u"");
        }
        return FALSE;
    }
    if (FAILED(m_pSeeking->SetRate(1.0))) return FALSE;
    m_strOpenFile = path;
    m_bPointKept = FALSE;
    if (!info.Read(path)) {
        if (m_pTitle) {
            m_pTitle->SetArtist(u"");
            m_pTitle->SetTitle(u"");
        }
        return TRUE;
    }
    if (m_pTitle) {
        if (!info.GetTitle().IsEmpty()) {
            m_pTitle->SetArtist(info.GetArtist());
            m_pTitle->SetTitle(info.GetTitle());
        } else {
            CString folder, name, extension;
            SplitPath(path, folder, name, extension);
            m_pTitle->SetArtist(u"");
            m_pTitle->SetTitle(name.GetLength() > 4 ? name.Left(name.GetLength() - 4) : CString());
        }
    }
    m_strPlayFile = path;
    if (m_pBitrate) {
        const bool known = info.GetBitrate() >= 1;
        m_pBitrate->SetBitrate(known ? info.GetBitrate() : 128);
        m_pBitrate->SetSampleRate(known ? info.GetSampleRate() : 44100);
        m_pBitrate->Redraw();
        m_pBitrate->Invalidate();
    }
    return TRUE;
}

BOOL COzAudioDlg::PlayMp3()
{
    if (!m_pControl) return FALSE;
    SetVolume(kNormalVolume);
    if (GetIsPlay()) {
        m_pControl->Pause();
        SetPlayState(PAUSE_STATE);
        // A pause is a resume point too: the unit may lose power while paused.
        SaveSettings(2);
    } else {
        if (m_nPendingPercent >= 0) SeekPercent(m_nPendingPercent);
        m_pControl->Run();
        SetPlayState(PLAY_STATE);
        if (m_nPollTimer) KillTimer(TIMER_POLL);
        m_nPollTimer = SetTimer(TIMER_POLL, 200, nullptr);
    }
    return TRUE;
}

BOOL COzAudioDlg::StopMP3()
{
    if (!m_pControl) return FALSE;
    m_pControl->Stop();
    SetPlayState(STOP_STATE);
    // What the stopped graph had still to tell is moot, its end of stream above all.
    TakeEvents();
    m_bTrackEnded = FALSE;
    KillTimer(TIMER_POLL);
    m_nPollTimer = 0;
    KillTimer(TIMER_NEXT_MP3_PLAY);
    m_nPendingPercent = -1;
    if (m_pSeekSlider) m_pSeekSlider->SetPos(0);
    SelectRow(m_nMP3ListIndex);
    if (m_pSeeking) {
        LONGLONG zero = 0;
        m_pSeeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    if (m_pPlayTime) {
        m_pPlayTime->SetCurrentTime(0);
        m_pPlayTime->Redraw();
        m_pPlayTime->Invalidate();
    }
    return TRUE;
}

// A failed read counts as position 0, never as a time in the past or an end of track.
double COzAudioDlg::GetDuration()
{
    LONGLONG duration = 0;
    if (!m_pSeeking) return -1.0;
    if (FAILED(m_pSeeking->GetDuration(&duration))) return 0.0;
    return static_cast<double>(duration) / 10000.0;
}

double COzAudioDlg::GetPosition()
{
    LONGLONG position = 0;
    if (!m_pSeeking) return -1.0;
    if (FAILED(m_pSeeking->GetCurrentPosition(&position))) return 0.0;
    return static_cast<double>(position) / 10000.0;
}

bool COzAudioDlg::GraphOpening()
{
    LONGLONG duration = 0;
    OAFilterState state = State_Stopped;
    return m_pSeeking && m_pControl && m_pSeeking->GetDuration(&duration) == VFW_E_WRONG_STATE &&
           m_pControl->GetState(0, &state) == VFW_S_STATE_INTERMEDIATE;
}

BOOL COzAudioDlg::SeekPercent(int percent)
{
    if (!m_pSeeking) return FALSE;
    m_bTrackEnded = FALSE;
    // The point is a share of a duration that a file still being opened does not know yet.
    if (GraphOpening()) {
        m_nPendingPercent = percent;
        return TRUE;
    }
    m_nPendingPercent = -1;
    LONGLONG position = static_cast<LONGLONG>(percent * GetDuration() * 10000.0 / 100.0);
    m_pSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    return TRUE;
}

int COzAudioDlg::SetVolume(long volume)
{
    if (!m_pAudio) return -1;
    m_pAudio->put_Balance(0);
    m_pAudio->put_Volume(volume);
    return static_cast<int>(volume);
}

void COzAudioDlg::SetPlayMethod(int value)
{
    m_nPlayMethod = PlaySettingInRange(value, 1);
    SaveSettings(4);
}

void COzAudioDlg::SetRepeatMode(int value)
{
    m_nRepeatMode = PlaySettingInRange(value, 2);
    SaveSettings(8);
}

void COzAudioDlg::SetEqPreset(int value)
{
    m_nEqPreset = PlaySettingInRange(value, 11);
    SaveSettings(16);
}

void COzAudioDlg::UpdatePlayMethodButton()
{
    const bool random = m_nPlayMethod == PLAY_RANDOM;
    if (random) BuildRandomPool(TRUE);
    if (CSkinButton* button = m_pSkin ? m_pSkin->GetButton(2004) : nullptr) {
        button->SetSkinBitmap(random ? u"\\IMG\\random_N_bt.bmp" : u"\\IMG\\turn_N_bt.bmp", 0);
        button->SetSkinBitmap(random ? u"\\IMG\\random_A_bt.bmp" : u"\\IMG\\turn_A_bt.bmp", 1);
    }
    Invalidate(FALSE);
}

void COzAudioDlg::UpdateRepeatButton()
{
    static constexpr LPCTSTR kPictures[3][2] = {{u"\\IMG\\all_N_bt.bmp", u"\\IMG\\all_A_bt.bmp"},
                                                {u"\\IMG\\one_N_bt.bmp", u"\\IMG\\one_A_bt.bmp"},
                                                {u"\\IMG\\nonrep_N_bt.bmp", u"\\IMG\\nonrep_A_bt.bmp"}};
    if (CSkinButton* button = m_pSkin ? m_pSkin->GetButton(2005) : nullptr) {
        button->SetSkinBitmap(kPictures[m_nRepeatMode][0], 0);
        button->SetSkinBitmap(kPictures[m_nRepeatMode][1], 1);
    }
    Invalidate(FALSE);
}

ListShape COzAudioDlg::Shape() const
{
    if (!m_pExplorer) return {};
    return {m_pExplorer->GetFolderCount(), m_nMP3ListCount};
}

void COzAudioDlg::SelectRow(int row)
{
    if (!m_pExplorer) return;
    m_pExplorer->SetCurSel(row);
    m_pExplorer->OnSelChangeLstExplorer(TRUE);
}

BOOL COzAudioDlg::BuildRandomPool(BOOL force)
{
    if (!m_pExplorer) return FALSE;
    return m_RandomPool.Build(force, {m_pExplorer->GetFolderCount(), m_pExplorer->GetCount()});
}

BOOL COzAudioDlg::LoadSettings(BOOL withFile)
{
    m_nPlayMethod = m_nRepeatMode = m_nEqPreset = 0;
    DWORD value = 0;
    if (ReadNumber(SETTING_AUDIO_METHOD_PLAY, value)) {
        SetPlayMethod(static_cast<int>(value));
        UpdatePlayMethodButton();
    }
    if (ReadNumber(SETTING_AUDIO_METHOD_REPEAT, value)) {
        SetRepeatMode(static_cast<int>(value));
        UpdateRepeatButton();
    }
    if (ReadNumber(SETTING_AUDIO_EQUALIZER, value)) {
        SetEqPreset(static_cast<int>(value));
        UpdateEqImage();
        CCommon::SetEqualizer(0, static_cast<DWORD>(m_nEqPreset));
    }
    if (m_pBitrate) m_pBitrate->Invalidate();
    if (!m_pExplorer) return FALSE;

    if (withFile) {
        m_pExplorer->OpenPath(m_strCmdFile);
        m_nMP3ListIndex = m_pExplorer->GetCurSel();
        m_nMP3ListCount = m_pExplorer->GetCount();
        if (OpenFile(m_pExplorer->GetSelectedPath())) {
            SaveTrackChange();
            PostSystemPlay();
        } else {
            RetryLater(100);
        }
    } else {
        CString path;
        {
            std::vector<WCHAR> buffer(1024, 0);
            if (CCommon::ReadSetting(SETTING_AUDIO_PLAYED_PATH, 1, buffer.data()))
                path = buffer.data();
            else
                path = kDefaultPath;
        }
        m_pExplorer->OpenPath(path);
        m_nMP3ListIndex = m_pExplorer->GetCurSel();
        m_nMP3ListCount = m_pExplorer->GetCount();
        SelectRow(m_nMP3ListIndex);
        DWORD percent = 0;
        if (ReadNumber(SETTING_AUDIO_PLAYED_TIME, percent) && OpenFile(m_pExplorer->GetSelectedPath())) {
            SeekPercent(static_cast<int>(percent));
            if (m_pSeekSlider) m_pSeekSlider->SetPos(static_cast<int>(percent));
            m_nSavedPercent = static_cast<int>(percent);
            m_dwSavedTick = ::GetTickCount();
            if (CCommon::GetVIPStatus())
                m_bForcePause = TRUE;
            else
                PostSystemPlay();
        }
        SendToShell(WM_OZ_M_LOAD_COMPLETE, APP_AUDIO, 0);
    }
    if (m_nPlayMethod == PLAY_RANDOM && m_nRepeatMode != REPEAT_ONE) BuildRandomPool(TRUE);
    return TRUE;
}

BOOL COzAudioDlg::SaveSettings(DWORD mask)
{
    // Until a song plays again, the stored one is the song whose medium went, at its point: a
    // close or a stop meanwhile would store the list's fallback folder and the start instead.
    if (m_bPointKept) mask &= ~3u;
    if ((mask & 1) && m_pExplorer) {
        // While a file plays or is paused, it is what resumes, wherever the cursor went.
        const CString path = m_nPlayState != STOP_STATE && !m_strOpenFile.IsEmpty() ? m_strOpenFile
                             : m_pExplorer->IsSelectedFolder()                      ? m_pExplorer->GetCurrentFolder()
                                                                                    : m_pExplorer->GetSelectedPath();
        CCommon::WriteSetting(SETTING_AUDIO_PLAYED_PATH, 1, static_cast<LPCTSTR>(path));
    }
    if ((mask & 2) && m_pSeekSlider) {
        const int percent = m_pSeekSlider->GetPos();
        WriteNumber(SETTING_AUDIO_PLAYED_TIME, static_cast<DWORD>(percent));
        m_nSavedPercent = percent;
        m_dwSavedTick = ::GetTickCount();
    }
    if (mask & 4) WriteNumber(SETTING_AUDIO_METHOD_PLAY, static_cast<DWORD>(m_nPlayMethod));
    if (mask & 8) WriteNumber(SETTING_AUDIO_METHOD_REPEAT, static_cast<DWORD>(m_nRepeatMode));
    if (mask & 16) WriteNumber(SETTING_AUDIO_EQUALIZER, static_cast<DWORD>(m_nEqPreset));
    return TRUE;
}

// A track change stores the new start (0) before the new file: a power cut between the two
// writes resumes the old file at its start, never the new file at the old point.
void COzAudioDlg::SaveTrackChange()
{
    SaveSettings(2);
    SaveSettings(1);
}

void COzAudioDlg::PollPosition()
{
    if (m_nPollTimer == 0 || !GetIsPlay()) return;
    KillTimer(TIMER_POLL);
    // A file still being opened has no position or duration yet; if it fails, the graph says so.
    if (GraphOpening()) {
        m_nPollTimer = SetTimer(TIMER_POLL, 200, nullptr);
        return;
    }
    if (m_nPendingPercent >= 0) SeekPercent(m_nPendingPercent);
    const double position = GetPosition();
    const double duration = GetDuration();
    const unsigned current = static_cast<unsigned>(std::max(0.0, position / 1000.0));
    const unsigned total = static_cast<unsigned>(std::max(0.0, duration / 1000.0));
    const int percent = total == 0 ? 0 : static_cast<int>(current * 100 / total);
    if (m_pPlayTime && m_pPlayTime->GetCurrentTime().GetTotalSeconds() != current) {
        m_pPlayTime->SetCurrentTime(current);
        m_pPlayTime->SetTotalTime(total);
        m_pPlayTime->Redraw();
        m_pPlayTime->Invalidate();
    }
    if (m_pSeekSlider && m_pSeekSlider->GetPos() != percent) m_pSeekSlider->SetPos(percent);
    if (ShouldWritePlayedTime(percent, m_nSavedPercent, ::GetTickCount(), m_dwSavedTick)) SaveSettings(2);
    // The graph's end of stream moves on when the last sound is due. The poll only catches a
    // graph that never tells: one whose duration reads 0, or whose position stands at its end.
    if (duration <= 0.0 || position >= duration) EndOfTrack();
    m_nPollTimer = SetTimer(TIMER_POLL, 200, nullptr);
}

void COzAudioDlg::EndOfTrack()
{
    if (m_bTrackEnded) return;
    m_bTrackEnded = TRUE;
    PostMessage(WM_COMMAND, 2003, 0);
}

bool COzAudioDlg::TakeEvents()
{
    LONG code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    bool complete = false;
    while (m_pEvent && SUCCEEDED(m_pEvent->GetEvent(&code, &param1, &param2, 0))) {
        m_pEvent->FreeEventParams(code, param1, param2);
        complete = complete || code == EC_COMPLETE;
    }
    return complete;
}

LRESULT COzAudioDlg::OnGraphNotify(WPARAM, LPARAM)
{
    // A notice of a graph since released finds nothing; one that a pause overtook waits for the
    // poll, which finds the position at the end once play resumes.
    if (TakeEvents() && GetIsPlay()) EndOfTrack();
    return 0;
}

void COzAudioDlg::OnSeekDrag()
{
    if (m_nMP3ListCount == 0 || m_nPlayState == STOP_STATE) {
        if (m_pSeekSlider) m_pSeekSlider->SetPos(0);
        return;
    }
    KillTimer(TIMER_POLL);
    m_nPollTimer = 0;
}

void COzAudioDlg::OnSeekRelease()
{
    if (!m_pSeekSlider) return;
    if (m_nMP3ListCount == 0 || m_nPlayState == STOP_STATE) {
        m_pSeekSlider->SetPos(0);
        return;
    }
    SeekPercent(m_pSeekSlider->GetPos() + 1);
    m_nPollTimer = SetTimer(TIMER_POLL, 200, nullptr);
}

void COzAudioDlg::OnBtnStop() { StopPlayback(false); }

void COzAudioDlg::StopPlayback(bool keepPoint)
{
    if (!m_pExplorer || m_pExplorer->GetCurSel() < 0) return;
    // The song's medium going (or coming again) is no stop of the user's: the point it stood at is
    // what the medium's return resumes, as a power cut's next start would.
    if (keepPoint && m_nPlayState != STOP_STATE) {
        SaveSettings(1 | 2);
        m_bPointKept = TRUE;
        // Nothing is left to resume here: the medium's return starts the song (or holds it
        // for the camera) anew.
        m_bForcePause = FALSE;
    }
    StopMP3();
    if (m_nPlayState != STOP_STATE) return;
    if (!keepPoint) SaveSettings(2);
    CClientDC dc(this);
    m_Spectrum.Reset();
    m_Spectrum.Paint(&dc, m_rcSpectrum.left, m_rcSpectrum.top, m_rcSpectrum.right, m_rcSpectrum.bottom);
    SetPlayPictures(false);
    Invalidate(FALSE);
}

void COzAudioDlg::RetryLater(UINT ms)
{
    // Every file of the folder failed one after another: stop rather than cycle for ever.
    if (++m_nFailedInRow > std::max(1, Shape().FileCount())) {
        m_nFailedInRow = 0;
        return;
    }
    SetTimer(TIMER_NEXT_MP3_PLAY, ms, nullptr);
}

void COzAudioDlg::PostSystemPlay() { PostMessage(WM_APP + 1, 0, 0); }

LRESULT COzAudioDlg::OnSystemPlay(WPARAM, LPARAM)
{
    PlayCommand(false);
    return 0;
}

void COzAudioDlg::OnBtnPlay() { PlayCommand(true); }

void COzAudioDlg::PlayCommand(bool byUser)
{
    if (!m_pExplorer) return;
    PlayCommandState s;
    s.selection = m_pExplorer->GetCurSel();
    s.selectionIsFolder = m_pExplorer->IsSelectedFolder();
    s.selectionIsPlayFile = m_pExplorer->GetSelectedPath() == m_strPlayFile;
    s.listIndex = m_nMP3ListIndex;
    s.state = m_nPlayState;
    s.forcePause = m_bForcePause;
    s.nextFileRow = s.selectionIsFolder ? m_pExplorer->FindNextFileRow() : 0;
    s.lastSelection = m_pExplorer->GetLastSelection();

    const auto openSelected = [this] {
        if (OpenFile(m_pExplorer->GetSelectedPath())) {
            m_nFailedInRow = 0;
            SaveTrackChange();
            PlayMp3();
            UpdatePlayButton();
            return true;
        }
        RetryLater(100);
        return false;
    };
    switch (ChoosePlayAction(s)) {
    case PlayAction::kNothing: return;
    case PlayAction::kPlayNextFileRow:
        m_nMP3ListIndex = s.nextFileRow;
        StopMP3();
        SelectRow(s.nextFileRow);
        openSelected();
        return;
    case PlayAction::kEnterFolder:
        if (!m_pExplorer->OpenSelected()) {
            m_nMP3ListIndex = m_pExplorer->GetCurSel();
            m_nMP3ListCount = m_pExplorer->GetCount();
        }
        return;
    case PlayAction::kOpenSelected:
        m_nMP3ListIndex = s.selection;
        if (openSelected()) return;
        break;
    case PlayAction::kReselectToggle: SelectRow(m_nMP3ListIndex); break;
    case PlayAction::kToggle: break;
    }
    // The user's own play or pause takes over from a system pause: the end of the launcher,
    // the navigation's loading or the camera must not toggle it again.
    if (byUser) m_bForcePause = FALSE;
    TogglePlayback();
}

void COzAudioDlg::TogglePlayback()
{
    PlayMp3();
    if (!GetIsPlay()) {
        m_Spectrum.Reset();
        CClientDC dc(this);
        m_Spectrum.DrawBackground(&dc, m_rcSpectrum.left, m_rcSpectrum.top, m_rcSpectrum.right, m_rcSpectrum.bottom);
    }
    UpdatePlayButton();
}

// The system's pause and resume are the song's alone: the row under the list cursor ("[..]", a
// folder, another song) is the user's business, and the play command's choices by row would
// enter that folder or open that song instead.
void COzAudioDlg::SystemPause()
{
    if (!GetIsPlay()) return;
    m_bForcePause = TRUE;
    TogglePlayback();
}

void COzAudioDlg::SystemResume()
{
    m_bForcePause = FALSE;
    // What the graph holds plays on: the paused song, or the song the start-up opened at its
    // point and held back for the camera.
    if (GetIsPlay() || m_strOpenFile.IsEmpty()) return;
    TogglePlayback();
}

void COzAudioDlg::UpdatePlayButton()
{
    SetPlayPictures(GetIsPlay());
    Invalidate(FALSE);
}

void COzAudioDlg::OnBtnPrev()
{
    if (!m_pExplorer) return;
    if (m_nActivate == 0 && m_pExplorer->GetCurSel() < m_pExplorer->GetFolderCount() && !GetIsPlay()) return;
    CCommon::SetAudioOutput(0);
    PrevPlayMP3();
    CCommon::SetAudioOutput(1);
}

void COzAudioDlg::OnBtnNext()
{
    if (!m_pExplorer) return;
    if (m_nActivate == 0 && m_pExplorer->GetCurSel() < m_pExplorer->GetFolderCount() && !GetIsPlay()) return;
    CCommon::SetAudioOutput(0);
    NextPlayMP3();
    CCommon::SetAudioOutput(1);
}

BOOL COzAudioDlg::OpenRowForChange(int row, bool wasPlaying, UINT retryMs)
{
    m_nMP3ListIndex = row;
    SelectRow(row);
    if (OpenFile(m_pExplorer->GetSelectedPath())) {
        m_nFailedInRow = 0;
        if (wasPlaying) PlayMp3();
        return TRUE;
    }
    if (retryMs > 100) OnBtnStop();
    if (m_pExplorer->GetSelectedPath().IsEmpty()) SelectRow(0);
    RetryLater(retryMs);
    return FALSE;
}

BOOL COzAudioDlg::PrevPlayMP3()
{
    const bool wasPlaying = GetIsPlay();
    const TrackChoice choice = ChoosePrevious(m_nRepeatMode, wasPlaying, m_nMP3ListIndex, Shape());
    if (choice.kind == TrackChoice::kNone) return FALSE;
    StopMP3();
    if (choice.kind == TrackChoice::kRestart) {
        PlayMp3();
        return FALSE;
    }
    if (choice.kind == TrackChoice::kStop) {
        OnBtnStop();
        return FALSE;
    }
    if (!OpenRowForChange(choice.row, wasPlaying, 100)) return FALSE;
    SaveTrackChange();
    if (m_nRepeatMode == REPEAT_NONE) BuildRandomPool(TRUE);
    return TRUE;
}

BOOL COzAudioDlg::NextPlayMP3()
{
    const bool wasPlaying = GetIsPlay();
    const TrackChoice choice = ChooseNext(m_nPlayMethod, m_nRepeatMode, wasPlaying, m_nMP3ListIndex, Shape(),
                                          m_RandomPool, [] { return static_cast<unsigned>(rand()); });
    if (choice.kind == TrackChoice::kNone) return FALSE;
    StopMP3();
    if (choice.kind == TrackChoice::kRestart) {
        PlayMp3();
    } else if (choice.kind == TrackChoice::kStop) {
        OnBtnStop();
    } else {
        OpenRowForChange(choice.row, wasPlaying, 1000);
    }
    SaveTrackChange();
    return TRUE;
}

void COzAudioDlg::OnBtnPlayMethod()
{
    SetPlayMethod((m_nPlayMethod + 1) % 2);
    UpdatePlayMethodButton();
}

void COzAudioDlg::OnBtnRepeat()
{
    SetRepeatMode((m_nRepeatMode + 1) % 3);
    UpdateRepeatButton();
}

void COzAudioDlg::OnBtnEqualizer()
{
    SetEqPreset((m_nEqPreset + 1) % 12);
    CCommon::SetEqualizer(0, static_cast<DWORD>(m_nEqPreset));
    UpdateEqImage();
}

void COzAudioDlg::OnOpenItem()
{
    if (!m_pExplorer) return;
    if (m_pExplorer->OpenSelected()) {
        m_nMP3ListIndex = m_pExplorer->GetCurSel();
        if (m_nPlayMethod == PLAY_RANDOM) BuildRandomPool(TRUE);
        StopMP3();
        if (OpenFile(m_pExplorer->GetSelectedPath())) {
            m_nFailedInRow = 0;
            PostSystemPlay();
        } else {
            RetryLater(100);
        }
        SaveTrackChange();
        return;
    }
    m_nMP3ListIndex = m_pExplorer->GetCurSel();
    m_nMP3ListCount = m_pExplorer->GetCount();
    ClearDisplay();
    PostMessage(WM_COMMAND, 2001, 0);
}

void COzAudioDlg::OnChangeListPos()
{
    if (!m_pExplorer || !m_pListSlider) return;
    if (m_pExplorer->GetCount() > 1) {
        SelectRow(m_pListSlider->GetPos() * m_nMP3ListCount / 100);
    } else {
        m_pListSlider->SetPos(0);
    }
}

void COzAudioDlg::OnBtnListUp()
{
    if (m_pExplorer) m_pExplorer->OnBtnUp();
}

void COzAudioDlg::OnBtnListDown()
{
    if (m_pExplorer) m_pExplorer->OnBtnDown();
}
