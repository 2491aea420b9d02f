// The brightness and mute popup beside the launcher bar: it asks the shell for the change and
// tells an open settings page; the shell owns the real values.
#pragma once

#include "ozafx.h"

class CVelvix;
class CLauncherWnd;

inline constexpr UINT IDD_LCDCONTROL_DIALOG = 130;

class CLcdControlDlg : public CDialog {
public:
    explicit CLcdControlDlg(CLauncherWnd* launcher);
    ~CLcdControlDlg() override;

    BOOL OnInitDialog() override;
    void LoadSettings();
    void RestartHideTimer();

protected:
    void OnPaint();
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    void OnShowWindow(BOOL show, UINT status);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnMute();
    void OnBrighter();
    void OnDarker();
    void OnScreenOff();

    void StepLevel(int step);
    // Hides the panel (and the bar in auto-hide) and announces the bar gone.
    void Leave();
    CRect LevelRect();

    CLauncherWnd* m_pLauncher;
    CVelvix* m_pSkin = nullptr;
    BOOL m_bCreated = FALSE;
    int m_nLevel = 4;

    DECLARE_MESSAGE_MAP()
};
