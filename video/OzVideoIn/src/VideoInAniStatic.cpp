/*
 * Shows a three-frame "no signal" animation centred in the dialog, sized by how the first frame
 * compares with an 800x480 screen. Its kAniTimer, set by the dialog, asks the owner whether a
 * signal is present: with one the window hides, without one it shows the next frame. During a
 * rear-view start it only waits for the signal, then hides for good. Clicks and moves are
 * forwarded to the parent in the parent's coordinates.
 */
#include "VideoInAniStatic.h"

#include "common.h"

namespace {

// OnTimer draws them in the order 0, 1, 2, 0 and so on; frame 0 also sets the window's size.
LPCTSTR const kFrames[] = {_T("\\NAND Flash\\skin\\OzVideoIn\\img\\ani_01.jpg"),
                           _T("\\NAND Flash\\skin\\OzVideoIn\\img\\ani_02.jpg"),
                           _T("\\NAND Flash\\skin\\OzVideoIn\\img\\ani_03.jpg")};

}  // namespace

BEGIN_MESSAGE_MAP(CVideoInAniStatic, CStatic)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

int CVideoInAniStatic::OnCreate(LPCREATESTRUCT cs)
{
    // Init must come before LoadFrame; the scale changes only if frame 0 loaded, and otherwise
    // keeps its former values.
    if (CStatic::OnCreate(cs) == -1) return -1;
    m_Frame.Init(m_hWnd);
    LoadFrame(0);
    if (ImageInfo* info = m_Frame.GetImageInfo(); info && m_Frame.IsLoaded()) {
        // Scale in thousandths of an 800x480 screen: a 400x240 frame gives 500 and 500.
        m_nScaleX = info->Width * 1000u / 800u;
        m_nScaleY = info->Height * 1000u / 480u;
    }
    m_Rect = ComputeRect();
    SetWindowPos(&wndNoTopMost, m_Rect.left, m_Rect.top, m_Rect.Width(), m_Rect.Height(), SWP_SHOWWINDOW);
    return 0;
}

void CVideoInAniStatic::LoadFrame(int frame) { m_Frame.LoadFile(kFrames[frame]); }

CRect CVideoInAniStatic::ComputeRect()
{
    CRect parent(0, 0, 800, 480);
    if (CWnd* owner = GetParent()) owner->GetClientRect(&parent);
    // With an 800x480 parent and both scales at 500, the width is 400 and the height 240, with
    // left (800-400)/2 = 200 and top (480-240)/2 = 120. Without a parent, 800x480 is used.
    const int width = parent.Width() * static_cast<int>(m_nScaleX) / 1000;
    const int height = parent.Height() * static_cast<int>(m_nScaleY) / 1000;
    const int left = (parent.Width() - width) / 2;
    const int top = (parent.Height() - height) / 2;
    return CRect(left, top, left + width, top + height);
}

void CVideoInAniStatic::MoveAni()
{
    m_Rect = ComputeRect();
    // Hidden if the last tick saw a signal or the hardware reports one now; otherwise shown above
    // its siblings, not topmost.
    if (m_bVideoInState || CCommon::GetVIPStatus())
        SetWindowPos(&wndTopMost, m_Rect.left, m_Rect.top, m_Rect.Width(), m_Rect.Height(), SWP_HIDEWINDOW);
    else
        SetWindowPos(&wndTop, m_Rect.left, m_Rect.top, m_Rect.Width(), m_Rect.Height(), SWP_SHOWWINDOW);
}

// OnPaint fills every pixel itself, so erasing is skipped.
BOOL CVideoInAniStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CVideoInAniStatic::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 0, 0));
    // The frame is drawn only when no signal is reported, so a repaint during a signal stays
    // black.
    if (!CCommon::GetVIPStatus() && m_Frame.IsLoaded())
        m_Frame.DrawScaled(dc.GetSafeHdc(), 0, 0, client.Width(), client.Height());
}

void CVideoInAniStatic::OnTimer(UINT_PTR id)
{
    if (id != kAniTimer) {
        CStatic::OnTimer(id);
        return;
    }
    // Every path re-arms the timer except a rear-view start that has found its signal; its timer
    // then stays off.
    KillTimer(kAniTimer);
    if (m_Owner.IsBackViewStart()) {
        // Shown since its creation, it would cover the middle of the camera's picture; a camera
        // whose picture comes after the gear must not find it still there.
        if (m_Owner.HasVideoSignal()) {
            m_bVideoInState = TRUE;
            ShowWindow(SW_HIDE);
        } else {
            SetTimer(kAniTimer, kAniPeriodMs, nullptr);
        }
        return;
    }
    if (m_Owner.HasVideoSignal()) {
        m_bVideoInState = TRUE;
        ShowWindow(SW_HIDE);
    } else {
        m_bVideoInState = FALSE;
        SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        // The counter is never reset, so after a signal drops, the cycle resumes where it stopped.
        LoadFrame(m_nCounter % 3);
        ++m_nCounter;
        Invalidate(FALSE);
    }
    SetTimer(kAniTimer, kAniPeriodMs, nullptr);
}

void CVideoInAniStatic::PassToParent(UINT message, UINT flags, CPoint point)
{
    CWnd* parent = GetParent();
    if (!parent) return;
    // Converting through screen coordinates means a click at 10,10 in a child placed at 200,120
    // reaches the dialog as 210,130.
    ClientToScreen(&point);
    parent->ScreenToClient(&point);
    parent->SendMessage(message, flags, MAKELPARAM(point.x, point.y));
}

void CVideoInAniStatic::OnLButtonDown(UINT flags, CPoint point) { PassToParent(WM_LBUTTONDOWN, flags, point); }

void CVideoInAniStatic::OnLButtonUp(UINT flags, CPoint point) { PassToParent(WM_LBUTTONUP, flags, point); }

void CVideoInAniStatic::OnMouseMove(UINT flags, CPoint point) { PassToParent(WM_MOUSEMOVE, flags, point); }
