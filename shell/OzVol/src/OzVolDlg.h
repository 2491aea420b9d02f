// The volume overlay: a centred panel with the volume bar, mute, up, down and the output mode.
// It writes the audio settings and tells the shell; only the output mode it switches itself.
#pragma once

#include "ImageLoader.h"
#include "ozafx.h"

class CVelvix;

inline constexpr UINT IDD_OZVOL_DIALOG = 102;

class COzVolDlg : public CDialog {
public:
    COzVolDlg();
    ~COzVolDlg() override;

    BOOL OnInitDialog() override;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnMute();
    void OnUp200();
    void OnDown201();
    void OnOutput();
    LRESULT OnVolumeShow(WPARAM wParam, LPARAM lParam);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);

    void LoadRegistry();
    void SaveRegistry();
    void SetSpeakerMode();
    BOOL ClearMute();
    void NotifyMute();
    void RestartHideTimer();
    // Up and down: one step, or at the limit only the un-mute.
    void StepVolume(int step);
    void SetVolumeFrom(int volume);
    CRect BarRect();

    CVelvix* m_pSkin = nullptr;
    BOOL m_bSkinLoaded = FALSE;
    CImageLoader m_BarImage;
    BOOL m_bShown = FALSE;
    int m_Volume = 9;
    DWORD m_nOutput = 2;
    BOOL m_bMute = FALSE;
    BOOL m_bEarphone = FALSE;
    DWORD m_nFmFrequency = 107900;
    DWORD m_nFmLevel = 1;
    int m_nUpdateType = 0;
    BOOL m_bClickGuard = FALSE;

    DECLARE_MESSAGE_MAP()
};
