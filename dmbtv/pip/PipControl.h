// The small window of a video program over the navigation program: one of four corners at one of
// three sizes, or the multi-mode area beside the navigation program's multi layout. Taps on its
// 3 x 3 grid move it, shrink it, step the channel, step the volume or change the owner's mode.
// Corner and size are kept per owner program in the settings.
#pragma once

#include "ozafx.h"

class CBrodix;
class CAniStatic;
struct IVideoWindow;

class CPipControl {
public:
    enum HitCode {
        HIT_CORNER0,
        HIT_CORNER1,
        HIT_CORNER2,
        HIT_CORNER3,
        HIT_UP,
        HIT_DOWN,
        HIT_LEFT,
        HIT_RIGHT,
        HIT_CENTRE
    };
    static constexpr int kMultiPos = 4;

    CPipControl();
    virtual ~CPipControl();

    void AttachDMB(CWnd* owner, CBrodix* dmb, CAniStatic* status, int kind);
    void AttachVideo(CWnd* owner, IVideoWindow* pVideoWnd, int kind);
    void SetMode(int mode);
    void Refresh();
    void OnTouch(int x, int y);
    int HitTest(int x, int y) const;
    void MoveToPos(int index, BOOL wait);
    void NextReduceStep();
    void LoadPos(int* pos, int* step);
    void SavePos(int* pos, int* step);
    void Save();
    CRect GetPosRect() const { return m_rtPos[nPipPos]; }
    CRect GetRect(int index) const { return m_rtPos[index]; }
    void BuildRects();
    // A silent press and release: the shell steps the volume without its overlay.
    static void PressQuietly(BYTE key);

    int nPipPos = 0;
    int ReduceStep = 0;
    BOOL m_bInactive = FALSE;
    BOOL m_bTopMost = FALSE;

private:
    bool Multi() const { return m_nOwnerMode == 5; }
    void Attach(CWnd* owner, int kind);

    CRect m_rtPos[5];
    int m_nScalePercent[3] = {100, 80, 60};
    int m_nLastCorner = 0;
    int m_nOwnerMode = 2;
    int m_nOwnerKind = 0;
    CWnd* m_pOwner = nullptr;
    IVideoWindow* pVideoWnd = nullptr;
    CBrodix* m_pBrodix = nullptr;
    CAniStatic* m_pAniStatic = nullptr;
    CRect m_rtHit[8];
};
