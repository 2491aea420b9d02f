// OzVideo's dialog: the play list of one folder, the transport buttons, the seek slider, the file
// name and the time; it starts one OzVideoWnd per file and drives it.
#pragma once

#include "AppDialog.h"
#include "OzChooser.h"

inline constexpr UINT IDD_OZVIDEO_DIALOG = 102;

// The time text on its background picture.
class CVideoTimeCtrl : public CSkinCustom {
public:
    void Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect) override;
    void SetTime(const CString& text);
    CString m_strTime = u"00:00 / 00:00";

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    CFont m_Font;
};

class COzVideoDlg;

// OzVideo's skin: custom type 300 is the caption, 400 the time.
class CAppSkin : public CVelvix {
public:
    using CVelvix::CVelvix;

protected:
    CSkinCustom* CreateCustom(UINT type) override;
};

class COzVideoDlg : public CAppDialog {
public:
    explicit COzVideoDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OpenSelectDlg();

    BOOL m_bBusy = FALSE;
    BOOL m_bButtonLock = FALSE;
    CString m_strFolder = u"\\";
    CStringArray m_PlayList;
    int m_nTotal = 0;
    int m_nCurrent = 0;
    int m_nStartTime = 0;
    ULONGLONG m_nPlayedTime = 0;
    int m_nPlayCurrentState = 0;
    int m_nSavedState = 0;
    BOOL m_bBackView = FALSE;
    BOOL m_bFullScreen = FALSE;
    BOOL m_bFirstPaint = TRUE;
    BOOL m_bRemovalNotice = FALSE;
    CString m_strFourcc;
    CCaptionCtrl* m_pCaption = nullptr;
    CVideoTimeCtrl* m_pTime = nullptr;
    CSkinSlider* m_pSeekSlider = nullptr;

protected:
    bool ShowsStartPicture() const override { return m_bFirstPaint || !m_pSkin; }
    void PaintStartPicture(CDC& dc) override;
    void OnTimer(UINT_PTR id);
    void OnClose();
    void OnDestroy();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnOzMain(WPARAM key, LPARAM lParam);
    LRESULT OnRunTime(WPARAM position, LPARAM duration);
    LRESULT OnVideoChangeMode(WPARAM mode, LPARAM lParam);
    LRESULT OnRunState(WPARAM wParam, LPARAM lParam);
    LRESULT OnNothing(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CString CurrentFile() const;
    void SetCaption(const CString& path);
    void SetTime(const CString& text);
    void SetPlayPictures(BOOL playing);
    void LockButtons(UINT ms);
    void Play();
    void Pause();
    void Resume();
    // `interrupted`: not the user's stop nor the file's end; the resume point stays where it was.
    void Stop(BOOL interrupted = FALSE);
    void PlayPrev();
    void PlayNext();
    // The title `step` places on in the list, wrapping at either end.
    void StepTitle(int step);
    void OnPlayStart();
    void OnExit();
    void OnSeek(BOOL released);
    void EndWithoutPlayback();
    int CheckCodec();
    void LoadPlayList(const CString& file);
    void ResolveFolder(const CString& path);
    void BuildPlayList();
    void LoadResumePoint(DWORD& seconds, CString& file);
    void SaveResumePoint(DWORD seconds, const CString& file);
    void RestoreResumePoint();
    void PlayArgumentFile();
    void OnStorageKey(WPARAM key);
    void OnBackView(BOOL on);
    void SelectFromStore();
    void ShowNormal(BOOL repaint);
};
