// The shell's small dialogs: the shutdown screen, the overlay that stands for the screen while it
// is off, and the mode button laid on the navigation program's screen.
#pragma once

#include "ImageLoader.h"
#include "ozafx.h"

class CVelvix;

inline constexpr UINT IDD_SHUTDOWN_DIALOG = 131;
inline constexpr UINT IDD_SCREENOFF_DIALOG = 132;
inline constexpr UINT IDD_MODEBUTTON_DIALOG = 134;

// Closes every program, fades the backlight and lets the board's lines go; ends with IDOK.
class CShutdownDlg : public CDialog {
public:
    explicit CShutdownDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

protected:
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void Fade();

    CImageLoader m_Picture;
    DWORD m_dwClosesAsked = 0;

    DECLARE_MESSAGE_MAP()
};

// Covers the screen while it is off and takes every tap; a tap asks the shell to turn it on.
class CScreenOffDlg : public CDialog {
public:
    CScreenOffDlg();
    BOOL OnInitDialog() override;

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();

    DECLARE_MESSAGE_MAP()
};

// The mode key on the navigation program's title strip: a release anywhere runs the mode key.
class CModeButtonDlg : public CDialog {
public:
    CModeButtonDlg();
    ~CModeButtonDlg() override;
    BOOL OnInitDialog() override;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnDestroy();

    CVelvix* m_pSkin = nullptr;
    BOOL m_bSkinLoaded = FALSE;
    CImageLoader m_Normal;
    CImageLoader m_Pressed;
    BOOL m_bPressed = FALSE;

    DECLARE_MESSAGE_MAP()
};
