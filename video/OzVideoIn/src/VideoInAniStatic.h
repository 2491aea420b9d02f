// The "no signal" animation of the video input: three frames centred on the screen, one every
// 400 ms while the input has no signal, hidden while it has one.
#pragma once

#include "ImageLoader.h"
#include "ozafx.h"

inline constexpr UINT kAniTimer = 1;
inline constexpr UINT kAniPeriodMs = 400;

// What the animation asks of the dialog that owns it.
class IVideoInOwner {
public:
    virtual BOOL IsBackViewStart() const = 0;
    virtual BOOL HasVideoSignal() const = 0;

protected:
    ~IVideoInOwner() = default;
};

class CVideoInAniStatic : public CStatic {
public:
    explicit CVideoInAniStatic(IVideoInOwner& owner) : m_Owner(owner) {}

    void MoveAni();
    BOOL m_bVideoInState = FALSE;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The picture lies over the middle of the screen, whose taps belong to the dialog.
    void PassToParent(UINT message, UINT flags, CPoint point);
    void LoadFrame(int frame);
    CRect ComputeRect();

    IVideoInOwner& m_Owner;
    CImageLoader m_Frame;
    int m_nCounter = 1;
    CRect m_Rect;
    UINT m_nScaleX = 1000;
    UINT m_nScaleY = 1000;
};
