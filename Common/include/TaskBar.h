// The task bar at the top right of every full-screen program: the icon of the audio route and
// the volume as a figure 0..100; a tap clicks and opens the volume overlay. In the shell (a
// parent titled "OzMain") it is also what programs the codec and the output lines from the
// stored settings, and it sets the backlight.
//
// Each program's main dialog owns one as a member (a CAppSkinHost's m_TaskBar, made by its
// CreateTaskBar) and creates it as
//     m_TaskBar.Create(_T("STATIC"), _T("taskbar"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0);
// and the bar places itself. It does not watch the settings store: the programs call
// UpdateAudioState when AUDIOUPDATE arrives.
#pragma once

#include <memory>

#include "TaskBarRules.h"
#include "ozafx.h"

class CVelvix;

class CTaskBar : public CWnd {
public:
    CTaskBar();
    ~CTaskBar() override;

    // Applies the stored audio state in the shell, reads it everywhere else.
    void UpdateAudioState();
    // Chooses the icon from the stored settings; touches no codec.
    void ReadAudioState();
    // Programs the codec and line 84 from the stored settings and chooses the icon.
    void ApplyAudioState();
    // Sets the backlight from "BrightnessOut" on external power, else from "BrightnessIn".
    void ApplyBrightness(BOOL external);
    // Steps the stored output route (0 -> 1 -> 2 -> 0, or backward) and refreshes.
    void CycleOutput(BOOL backward);
    // Starts a program; the navigation program's line 56 goes off first. TRUE when it started.
    BOOL RunProgram(LPCTSTR file, LPCTSTR parameters);

protected:
    // Made as a "STATIC": SS_NOTIFY keeps its touches its own.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);

    // Draws a whole picture keyed on magenta; returns its size (0 x 0 when it is missing).
    CSize DrawTransparentBitmap(CDC* dc, LPCTSTR path, int x, int y);
    // Draws one cell of a picture keyed on magenta.
    void DrawBitmapCell(CDC* dc, LPCTSTR path, int x, int y, int cellX, int cellY, int width, int height);
    void DrawVolume(CDC* dc);

    std::unique_ptr<CVelvix> m_pSkin;
    bool m_bPressed = false;
    int m_nIconState = 0;
    bool m_bShell = false;
    bool m_bExternalPower = true;
    bool m_bCreated = false;

    DECLARE_MESSAGE_MAP()

private:
    static TaskBarAudioSettings ReadAudioSettings();
    void ShowIconState(int state);
};
