// CAniStatic: the DMB program's status control, a topmost child over the picture area that shows
// one thing at a time: the scan's search animation with two titles and a progress bar, the
// channel-change picture, the weak-signal animation over the live picture (magenta) or over
// black, a radio channel's still picture or slide with its label and signal bars, or only a
// small signal indicator. The program creates the window itself as a child of its dialog; the
// creation rectangle becomes the control's position.
#pragma once

#include <vector>

#include "ImageLoader.h"
#include "ozafx.h"

enum AniKind {
    ANI_NONE = -1,       // after construction
    ANI_SIGNAL = 0,      // only the 35 x 31 signal indicator, hidden until SetSNR
    ANI_SEARCH = 1,      // search animation, both titles, progress bar
    ANI_CHANGE = 2,      // channel-change picture and the second title
    ANI_WEAK = 3,        // weak-signal animation over magenta (the live picture) and the second title
    ANI_STILL = 4,       // still picture or slide, label, signal bars
    ANI_WEAK_BLACK = 5,  // weak-signal animation over black and the second title
};

class CAniStatic : public CStatic {
    DECLARE_DYNAMIC(CAniStatic)
public:
    CAniStatic();
    ~CAniStatic() override;
    CAniStatic(const CAniStatic&) = delete;
    CAniStatic& operator=(const CAniStatic&) = delete;

    void SetAni(AniKind kind);
    void Play(int show);
    void SetTitle1(CString& title);
    void SetTitle2(CString& title);
    void SetProgress(int percent);
    // A bottom-up 320 x 240 bitmap as CBrodix::GetSLS gives it, 16 or 24 bits per pixel; copied.
    void SetSLS(unsigned char* pixels, int bitsPerPixel);
    void SetDLS(CString& text);
    void SetSNR(int value);
    void Move(int x, int y, int width, int height);
    void Move(CRect& rect);
    void Move(CPoint& point, CSize& size);

    void DrawSLS(CDC& dc);
    void DrawDLS(CDC& dc);
    void DrawSNR(CDC& dc);

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnDestroy();
    void OnPaint();
    void OnTimer(UINT_PTR id);
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    void LoadAnimation(const WCHAR* name);
    void LoadFrame();
    void Repaint();
    void DrawPicture(CDC& dc, int x, int y);

    int m_nFrame = 1;
    CString m_strTitle1;
    CString m_strTitle2;
    std::vector<unsigned char> m_slide;  // empty: no slide
    int m_nSlideBpp = 0;
    bool m_bPlaying = false;
    CString m_strDLS;
    CRect m_rcPosition;
    int m_nKind = ANI_NONE;
    CImageLoader m_imgAni;
    CImageLoader m_imgProgFrame;
    CImageLoader m_imgProgBlock;
    CImageLoader m_imgSignal[5];
    CFont m_font;
    int m_nSignal = 0;
    int m_nProgress = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CSize m_szAni;
    CSize m_szProgFrame;
    CSize m_szProgBlock;
};
