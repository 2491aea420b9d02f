/*
 * Hosts a skin object and a task bar for a dialog, and forwards the dialog's paint, mouse and
 * audio-update messages to them. CAppSkinHost owns the skin it is handed: it deletes any earlier
 * skin on load, and deletes the current one on DeleteSkin or destruction. CAppDialog passes every
 * message through SkinHostMessage before CDialog handles it. It paints either the start picture or
 * the skin with an overlay, and it hands each mouse event to the skin before the base class sees
 * it.
 */
#include "AppDialog.h"

#include "RegisteredMessages.h"

// ---- CAppSkinHost -----------------------------------------------------------------------------

CAppSkinHost::~CAppSkinHost() { delete m_pSkin; }

bool CAppSkinHost::LoadSkin(CVelvix* skin, LPCTSTR templatePath)
{
    // The old skin goes first, so that a host never holds two skins and the pointer it replaces is
    // never leaked.
    DeleteSkin();
    m_pSkin = skin;
    const bool loaded = m_pSkin->Load(templatePath);
    // The skin is marked loaded whatever Load returned, so mouse forwarding reaches it even after
    // a failed load; only the caller sees the result.
    m_bSkinLoaded = TRUE;
    return loaded;
}

void CAppSkinHost::DeleteSkin()
{
    m_bSkinLoaded = FALSE;
    delete m_pSkin;
    m_pSkin = nullptr;
}

void CAppSkinHost::CreateTaskBar(CWnd* host, BOOL visible)
{
    // Made with an empty rectangle as a child of host; it is shown only when visible is set.
    m_TaskBar.Create(u"STATIC", u"taskbar", WS_CHILD | (visible ? WS_VISIBLE : 0), CRect(0, 0, 0, 0), host, 0);
}

void CAppSkinHost::UpdateTaskBar()
{
    // An audio update that arrives before CreateTaskBar has made the window is ignored.
    if (m_TaskBar.m_hWnd) m_TaskBar.UpdateAudioState();
}

void CAppSkinHost::SkinLButtonDown(CPoint point)
{
    // Forwarded only while a skin is both set and marked loaded.
    if (m_bSkinLoaded && m_pSkin) m_pSkin->OnLButtonDown(point);
}

void CAppSkinHost::SkinLButtonUp(CPoint point)
{
    if (m_bSkinLoaded && m_pSkin) m_pSkin->OnLButtonUp(point);
}

void CAppSkinHost::SkinMouseMove(CPoint point)
{
    if (m_bSkinLoaded && m_pSkin) m_pSkin->OnMouseMove(point);
}

// ---- CAppDialog -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAppDialog, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_REGISTERED_MESSAGE(WM_OZ_AUDIOUPDATE, OnAudioUpdate)
END_MESSAGE_MAP()

LRESULT CAppDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDialog::WindowProc(SkinHostMessage(message), wParam, lParam);
}

void CAppDialog::OnPaint()
{
    CPaintDC dc(this);
    if (ShowsStartPicture()) {
        PaintStartPicture(dc);
    } else if (m_pSkin) {
        m_pSkin->Draw(&dc, nullptr);
        PaintOverSkin(dc);
    }
}

// Returning TRUE skips the background erase, since OnPaint covers the client area itself.
BOOL CAppDialog::OnEraseBkgnd(CDC*) { return TRUE; }

void CAppDialog::OnLButtonDown(UINT flags, CPoint point)
{
    SkinLButtonDown(point);
    CDialog::OnLButtonDown(flags, point);
}

void CAppDialog::OnLButtonUp(UINT flags, CPoint point)
{
    SkinLButtonUp(point);
    CDialog::OnLButtonUp(flags, point);
}

void CAppDialog::OnMouseMove(UINT flags, CPoint point)
{
    SkinMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}

LRESULT CAppDialog::OnAudioUpdate(WPARAM, LPARAM)
{
    UpdateTaskBar();
    // Returns 1 so that the sender sees the update as handled.
    return 1;
}
