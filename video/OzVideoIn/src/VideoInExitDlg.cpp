/*
 * A small skinned exit button that closes the video input on release. OnInitDialog places it as a
 * 69 x 69 window at (700, 400), loads a skin template and the normal and pressed bitmaps, and sets
 * the loaded flag. Paint and the mouse handlers use that state. The flag gates the mouse handlers,
 * and OnDestroy clears it and frees the skin, so messages after destruction are ignored.
 */
#include "VideoInExitDlg.h"

#include "AppVocabulary.h"
#include "RegisteredMessages.h"
#include "common.h"

BEGIN_MESSAGE_MAP(CVideoInExitDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CVideoInExitDlg::~CVideoInExitDlg()
{
    // Deleting nullptr does nothing, so this is harmless after OnDestroy has already freed the
    // skin.
    delete m_pSkin;
    m_pSkin = nullptr;
}

BOOL CVideoInExitDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(u"OzVideoInExit");
    MoveWindow(700, 400, 69, 69, FALSE);
    // With WS_EX_NOACTIVATE, a tap on the button does not make it the active window.
    ModifyStyleEx(0, WS_EX_NOACTIVATE);
    m_pSkin = new CVelvix(this);
    m_pSkin->Load(_T("\\NAND Flash\\skin\\OzVideoIn\\Exit.TPL"));
    m_bSkinLoaded = TRUE;
    m_Normal.Init(m_hWnd);
    m_Pressed.Init(m_hWnd);
    m_Normal.LoadFile(_T("\\NAND Flash\\skin\\OzVideoIn\\img\\return_N_bt.bmp.bmp"));
    m_Pressed.LoadFile(_T("\\NAND Flash\\skin\\OzVideoIn\\img\\return_A_bt.bmp.bmp"));
    return TRUE;
}

void CVideoInExitDlg::OnDestroy()
{
    m_bSkinLoaded = FALSE;
    delete m_pSkin;
    m_pSkin = nullptr;
    CDialog::OnDestroy();
}

// Returning TRUE skips clearing the background, so nothing is wiped before OnPaint draws the skin
// and picture.
BOOL CVideoInExitDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CVideoInExitDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_pSkin) m_pSkin->Draw(&dc, nullptr);
    // The picture follows m_bPressed: TRUE between a press and its release, otherwise FALSE.
    CImageLoader& picture = m_bPressed ? m_Pressed : m_Normal;
    if (picture.IsLoaded()) picture.Draw(dc.GetSafeHdc(), 0, 0);
}

void CVideoInExitDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_bSkinLoaded) return;
    if (m_pSkin) m_pSkin->OnLButtonDown(point);
    m_bPressed = TRUE;
    Invalidate(FALSE);
    UpdateWindow();
    CCommon::PlayClickSound();
    // Capturing the mouse sends the release here even if the finger has left the 69 x 69 window,
    // so every release reaches the close below.
    SetCapture();
    CDialog::OnLButtonDown(flags, point);
}

void CVideoInExitDlg::OnLButtonUp(UINT flags, CPoint point)
{
    // Before OnInitDialog's loading or after OnDestroy, the release does nothing, not even close.
    if (!m_bSkinLoaded) return;
    if (m_pSkin) m_pSkin->OnLButtonUp(point);
    m_bPressed = FALSE;
    Invalidate(FALSE);
    UpdateWindow();
    ::ReleaseCapture();
    CDialog::OnLButtonUp(flags, point);
    // Any release closes, wherever it is: the button is the whole dialog.
    if (const HWND program = ::FindWindow(nullptr, AppWindowNames[APP_VIDEOIN]))
        ::SendMessage(program, WM_OZ_KEYDOWN, OZKEY_BACK, 0);
}

void CVideoInExitDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bSkinLoaded && m_pSkin) m_pSkin->OnMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}
