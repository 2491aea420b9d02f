/*
 * Gives every tool the same screen and lifetime: the app refuses a second copy by window name,
 * asks the subclass for a window and creates it, and the window paints its name and hint and hands
 * each lifted tap to OnTap. The exit code comes from End, or from m_nExitCode when no window is
 * made.
 */
#include "ToolWnd.h"

BEGIN_MESSAGE_MAP(CToolWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONUP()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CToolWnd::CreateMain()
{
    // A fixed 800 by 480 popup at the origin, titled with the tool's name, which is what
    // FindWindow in InitInstance looks for.
    return CreateEx(0, nullptr, m_name.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr);
}

void CToolWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CRect title(0, 150, 800, 200);
    dc.DrawText(m_name.c_str(), static_cast<int>(m_name.size()), &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    CRect hint(0, 260, 800, 300);
    dc.DrawText(m_hint.c_str(), static_cast<int>(m_hint.size()), &hint, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    PaintMore(dc);
}

void CToolWnd::OnLButtonUp(UINT, CPoint point) { OnTap(point); }

BOOL CToolApp::InitInstance()
{
    // One instance: a second start brings the first forward.
    if (const HWND running = ::FindWindow(nullptr, Name())) {
        ::SetForegroundWindow(running);
        return FALSE;
    }
    m_window.reset(MakeWindow());
    if (!m_window) return FALSE;
    if (!m_window->CreateMain()) {
        m_window.reset();
        m_nExitCode = 1;
        return FALSE;
    }
    m_pMainWnd = m_window.get();
    return TRUE;
}

int CToolApp::ExitInstance()
{
    // The window may already have been destroyed, so DestroyWindow is called only while it still
    // has a handle.
    if (m_window && m_window->m_hWnd) m_window->DestroyWindow();
    m_pMainWnd = nullptr;
    m_window.reset();
    return CWinApp::ExitInstance();
}
