// OzAudio's main dialog "OzAudio": the player's skin, list, display controls, spectrum and
// equaliser, its engine on the media graph (a graph per file, the sound filter feeding the
// bars), the play order, the system pause and the resume point kept in "OZAUDIO".
#pragma once

#include <cstdint>

#include "AppDialog.h"
#include "ImageLoader.h"
#include "OzEqualizerDlg.h"
#include "PlayOrder.h"
#include "SpectrumBars.h"
#include "oz/media/board_filters.h"
#include "oz/media/graph_interfaces.h"
#include "ozafx.h"

class CBitrateDisplay;
class CAudioExplorer;
class CPlayTimeDisplay;
class CScrollLabel;
class CSkinCustom;
class CSkinListBox;
class CSkinSlider;

inline constexpr UINT IDD_OZAUDIO_DIALOG = 202;
// The graph's events, announced to the dialog.
inline constexpr UINT WM_OZAUDIO_GRAPHNOTIFY = WM_APP + 2;

enum OzAudioTimer : UINT_PTR {
    TIMER_POLL = 301,
    TIMER_LOAD_SKIN = 302,
    TIMER_PLACE_CONTROLS = 303,
    TIMER_LOAD_SETTINGS = 304,
    TIMER_RELOAD = 305,
    TIMER_NEXT_MP3_PLAY = 306,
    TIMER_CLOSE_BOX = 401,
    TIMER_BOX_INSERTED = 402,
    TIMER_BOX_REMOVED = 403,
    TIMER_CLICK_LOCK = 404,
};

class COzAudioDlg : public CAppDialog, public CSpectrumHost {
public:
    COzAudioDlg();
    ~COzAudioDlg() override;

    // Starts a program file; opens the shell's mode selection.
    static BOOL Execute(LPCWSTR file, LPCWSTR parameters);
    static LRESULT OnBtnMode();

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;

    BOOL GetIsPlay() const { return m_nPlayState == oz::audio::PLAY_STATE; }
    void SetPlayState(int state) { m_nPlayState = state; }

    CSpectrumBars* GetSpectrum() override { return &m_Spectrum; }
    HWND GetSpectrumWindow() override { return m_hWnd; }
    CRect GetSpectrumRect() override { return m_rcSpectrum; }

    CString m_strCmdFile;

protected:
    // A template that did not load leaves the start picture up.
    bool ShowsStartPicture() const override { return !(m_pSkin && m_bSkinLoaded); }
    void PaintStartPicture(CDC& dc) override;
    void PaintOverSkin(CDC& dc) override;

    void OnTimer(UINT_PTR id);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnClose();
    LRESULT OnOzMain(WPARAM key, LPARAM lParam);
    LRESULT OnRunStateProc(WPARAM shown, LPARAM lParam);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnOptionUpdate(WPARAM wParam, LPARAM preset);
    LRESULT OnNaviProc(WPARAM event, LPARAM lParam);
    LRESULT OnSystemPlay(WPARAM wParam, LPARAM lParam);
    LRESULT OnGraphNotify(WPARAM wParam, LPARAM lParam);

    void OnBtnStop();
    void OnBtnPlay();
    void OnBtnNext();
    void OnBtnPrev();
    void OnBtnPlayMethod();
    void OnBtnRepeat();
    void OnBtnEqualizer();
    void OnSeekRelease();
    void OnSeekDrag();
    void OnOpenItem();
    void OnChangeListPos();
    void OnBtnListUp();
    void OnBtnListDown();
    void OnBtnClose();
    void OnBtnEqDialog();
    void OnBtnNavi();
    void OnBtnModeCommand();
    DECLARE_MESSAGE_MAP()

private:
    // Start-up and the screen.
    BOOL LoadSkin();
    void PlaceControls();
    void DeleteControls();
    void UpdateEqImage();
    void UpdatePlayButton();
    void SetPlayPictures(bool pausePictures);
    void ClearDisplay();
    void OnStorageKey(WPARAM key);
    // The stop button's stop, which starts the song over; `keepPoint`: the medium's, which keeps
    // the point it stopped at.
    void StopPlayback(bool keepPoint);
    void OnRearView(bool on);
    void SelectRow(int row);
    oz::audio::ListShape Shape() const;

    // The engine.
    BOOL InitGraph();
    BOOL AddSoundFilter();
    void ReleaseGraph();
    BOOL OpenFile(const CString& path);
    BOOL PlayMp3();
    BOOL StopMP3();
    double GetDuration();
    double GetPosition();
    // A seek while the file is still being opened is taken when it is open.
    BOOL SeekPercent(int percent);
    bool GraphOpening();
    int SetVolume(long volume);
    void SetPlayMethod(int value);
    void SetRepeatMode(int value);
    void SetEqPreset(int value);
    void UpdatePlayMethodButton();
    void UpdateRepeatButton();
    BOOL LoadSettings(BOOL withFile);
    BOOL SaveSettings(DWORD mask);
    void SaveTrackChange();
    BOOL BuildRandomPool(BOOL force);
    void PlayCommand(bool byUser);
    // Play/pause of the file the graph holds, with the play key's pictures and the bars.
    void TogglePlayback();
    // A pause the system asks for (camera, launcher, navigation loading, key 129) and its end.
    void SystemPause();
    void SystemResume();
    BOOL PrevPlayMP3();
    BOOL NextPlayMP3();
    BOOL OpenRowForChange(int row, bool wasPlaying, UINT retryMs);
    void RetryLater(UINT ms);
    void PollPosition();
    void EndOfTrack();
    // Takes every pending event of the graph; whether its end of stream was among them.
    bool TakeEvents();
    // The play command as the player gives it itself (the start-up's resume, a retry, a row
    // opened), after what it is handling: it does not take over from a system pause.
    void PostSystemPlay();

    BOOL m_bBackView = FALSE;
    CImageLoader m_EqImage;
    CRect m_rcSpectrum;
    CString m_strPlayFile;
    IGraphBuilder* m_pGraph = nullptr;
    IMediaControl* m_pControl = nullptr;
    IMediaSeeking* m_pSeeking = nullptr;
    IBasicAudio* m_pAudio = nullptr;
    IMediaEventEx* m_pEvent = nullptr;
    IBaseFilter* m_pSoundFilter = nullptr;
    IOzASoundFilter* m_pSoundControl = nullptr;
    CSpectrumBars m_Spectrum;
    CSkinListBox* m_pList = nullptr;
    CSkinSlider* m_pSeekSlider = nullptr;
    CSkinSlider* m_pListSlider = nullptr;
    oz::audio::RandomPool m_RandomPool;
    int m_nMP3ListIndex = 0;
    int m_nMP3ListCount = 0;
    UINT_PTR m_nPollTimer = 0;
    int m_nPlayMethod = 0;
    int m_nRepeatMode = 0;
    int m_nEqPreset = 0;
    int m_nPlayState = oz::audio::STOP_STATE;
    BOOL m_bForcePause = FALSE;
    BOOL m_bNaviLoad = FALSE;
    int m_nActivate = 1;
    CPlayTimeDisplay* m_pPlayTime = nullptr;
    CBitrateDisplay* m_pBitrate = nullptr;
    CScrollLabel* m_pTitle = nullptr;
    CScrollLabel* m_pFolder = nullptr;
    COzEqualizerDlg m_EqualizerDlg;
    CAudioExplorer* m_pExplorer = nullptr;
    BOOL m_bClickLock = FALSE;
    CSkinCustom* m_pEqArea = nullptr;
    CRect m_rcEqArea;

    // The resume point's last write, and the files that failed to open one after another.
    int m_nSavedPercent = -1;
    std::uint32_t m_dwSavedTick = 0;
    int m_nFailedInRow = 0;
    int m_nPendingPercent = -1;  // a seek asked while the file was being opened
    // The file the graph holds (m_strPlayFile stays on the last one whose tag could be read).
    CString m_strOpenFile;
    // A medium went while its song played: the stored song and point are kept until one opens.
    BOOL m_bPointKept = FALSE;
    // This play-through's end has already moved the player on.
    BOOL m_bTrackEnded = FALSE;
};
