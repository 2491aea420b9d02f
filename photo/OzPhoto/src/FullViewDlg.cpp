// The full view "fullview": one picture with its path and zoom, stepping, zoom, turn, the
// full-screen mode and the wallpaper command.
#include <string>

#include "AppVocabulary.h"
#include "OzUtil.h"
#include "PhotoDialogs.h"
#include "PhotoState.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

// The popup is 800 by 480 and carries the caption "fullview". A second start of the program looks
// up that caption with FindWindow to learn whether the full view is showing.
const AfxDialogTemplates g_fullViewTemplates{
    {IDD_FULLVIEW, WS_POPUP, 0, 0, 0, 800, 480, u"fullview", nullptr, 0, {}},
};

constexpr LPCTSTR kSkinPath = u"\\NAND Flash\\skin\\OzPhoto\\OzPhotoFullView.TPL";
constexpr LPCTSTR kFramePicture = u"\\nand flash\\skin\\OzPhoto\\img\\photo_N_Fulla.BMP";
// While the path is wider than its box, this timer moves the text kPathScrollStep pixels every
// kPathScrollMs, which is 25 pixels a second.
constexpr UINT_PTR TIMER_PATH_SCROLL = 1;
// When it fires, OnTimer stops it and posts WM_CLOSE to the message box window, if one is found.
constexpr UINT_PTR TIMER_CLOSE_BOX = 100;
constexpr UINT kPathScrollMs = 200;
constexpr int kPathScrollStep = 5;

}  // namespace

BEGIN_MESSAGE_MAP(CFullViewDlg, CAppDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(WM_OZ_AUDIOUPDATE, OnAudioUpdate)
    ON_COMMAND(1010, OnBtnFullScreen)
    ON_COMMAND(1016, OnBtnBack)
    ON_COMMAND(1017, OnBtnZoomIn)
    ON_COMMAND(1018, OnBtnZoomOut)
    ON_COMMAND(1020, OnBtnRotate)
    ON_COMMAND(1021, OnBtnPrev)
    ON_COMMAND(1022, OnBtnNext)
    ON_COMMAND(1041, OnBtnWallpaper)
    ON_COMMAND(1045, OnBtnMode)
END_MESSAGE_MAP()

BOOL CFullViewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(u"fullview");
    MoveWindow(0, 0, 800, 480, TRUE);
    // A skin of kind FullView builds custom 100 as a CImageCtl and custom 102 as a CInfoTextCtrl,
    // so the casts below depend on this kind.
    LoadSkin(new CAppSkin(this, CAppSkin::Kind::FullView), kSkinPath);
    CreateTaskBar(this);
    // Zoom in, zoom out and rotate keep firing while they are held down.
    for (UINT id : {1017u, 1018u, 1020u})
        if (CSkinButton* button = m_pSkin->GetButton(id)) button->SetAutoRepeat(true);
    m_pImageCtl = dynamic_cast<CImageCtl*>(m_pSkin->GetCustom(100));
    m_Image.Init(m_hWnd);
    // OnPaint draws this frame picture last, over the skin and the text.
    m_Image.LoadFile(kFramePicture);
    LOGFONT description{};
    description.lfHeight = 20;
    description.lfWeight = 400;
    description.lfPitchAndFamily = 32;
    // Three characters are copied: the two-letter face name and its terminating zero.
    std::char_traits<char16_t>::copy(description.lfFaceName, u"굴림", 3);
    m_Font.CreateFontIndirect(&description);
    if (!m_pImageCtl) return -1;
    return TRUE;
}

// Returns an empty rectangle when there is no skin or the skin has no custom with this id.
CRect CFullViewDlg::CustomRect(UINT id)
{
    CSkinCustom* custom = m_pSkin ? m_pSkin->GetCustom(id) : nullptr;
    return custom ? custom->GetRect() : CRect();
}

// Restarts the path scroll from offset zero and measures the path in m_Font. Scrolling is turned
// on only when the text is wider than box 102. For example, a 600-pixel path in a 400-pixel box
// scrolls, but a 300-pixel path stays still.
void CFullViewDlg::MeasurePath()
{
    m_nScroll = 0;
    {
        // The client DC lives only inside this block, so it is released before the timer calls.
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_Font);
        m_TextSize = dc.GetTextExtent(m_pImageCtl->GetFileName());
        dc.SelectObject(old);
    }
    // The timer is always killed first, so a path that now fits stops moving and a long one never
    // gets a second timer.
    KillTimer(TIMER_PATH_SCROLL);
    m_bScroll = m_TextSize.cx > CustomRect(102).Width();
    if (m_bScroll) SetTimer(TIMER_PATH_SCROLL, kPathScrollMs, nullptr);
}

BOOL CFullViewDlg::ShowPicture(BOOL show, const CString& path)
{
    if (!m_pImageCtl) return FALSE;
    // Hiding leaves full screen first, so the next show starts in the windowed layout with the
    // task bar.
    if (!show) {
        LeaveFullScreen();
        ShowWindow(SW_HIDE);
        KillTimer(TIMER_PATH_SCROLL);
        return TRUE;
    }
    // If the load fails, the window is hidden and FALSE is returned. The previous path and scroll
    // state are left as they were.
    if (!m_pImageCtl->LoadImage(path, TRUE)) {
        ShowWindow(SW_HIDE);
        return FALSE;
    }
    ShowWindow(SW_SHOW);
    MeasurePath();
    Invalidate(FALSE);
    // The image control is invalidated on its own, with erase, because the dialog's invalidation
    // above does not erase.
    m_pImageCtl->Invalidate(TRUE);
    return TRUE;
}

BOOL CFullViewDlg::ShowNextPicture()
{
    // When ShowNext fails, for example at the end of the list, nothing is remeasured or redrawn.
    if (!m_pImageCtl || !m_pImageCtl->ShowNext(TRUE)) return FALSE;
    MeasurePath();
    Invalidate(FALSE);
    return TRUE;
}

BOOL CFullViewDlg::ShowPrevPicture()
{
    if (!m_pImageCtl || !m_pImageCtl->ShowPrev(TRUE)) return FALSE;
    MeasurePath();
    Invalidate(FALSE);
    return TRUE;
}

void CFullViewDlg::EnterFullScreen()
{
    // Posting 1 tells the shell that the picture now covers the screen. LeaveFullScreen posts 0.
    PostToShell(WM_OZ_ACTIVE, APP_PHOTO, 1);
    ShowWindow(SW_SHOW);
    m_TaskBar.ShowWindow(SW_HIDE);
    SetWindowPos(nullptr, 0, 0, 800, 480, SWP_NOZORDER | SWP_NOREDRAW);
    // View kind 2 with the whole 800 by 480 rectangle is the full-screen layout; the task bar is
    // hidden. A second start checks for that 800 by 480 size to report covering.
    m_pImageCtl->m_ViewKind = 2;
    m_pImageCtl->SetViewRect(CRect(0, 0, 800, 480));
    m_pImageCtl->Invalidate(TRUE);
}

void CFullViewDlg::LeaveFullScreen()
{
    PostToShell(WM_OZ_ACTIVE, APP_PHOTO, 0);
    if (!m_pImageCtl) return;
    // Windowed mode returns the picture to the skin's box 100 with view kind 0.
    const CRect view = CustomRect(100);
    MoveWindow(0, 0, 800, 480, TRUE);
    m_TaskBar.ShowWindow(SW_SHOW);
    m_pImageCtl->m_ViewKind = 0;
    m_pImageCtl->SetViewRect(view);
    Invalidate(FALSE);
    m_pImageCtl->Invalidate(TRUE);
}

void CFullViewDlg::BackToThumbnails()
{
    ShowWindow(SW_HIDE);
    KillTimer(TIMER_PATH_SCROLL);
    // The page start is rounded down to a multiple of kSlots. For example, with 12 slots, position
    // 27 gives start 24.
    g_nPageStart = (g_nCurrentPosition / photo::kSlots) * photo::kSlots;
    if (OzPhotoDlg* main = MainDialog()) main->ShowCurrentPage();
}

void CFullViewDlg::OnBtnFullScreen() { EnterFullScreen(); }
void CFullViewDlg::OnBtnBack() { BackToThumbnails(); }

void CFullViewDlg::OnBtnZoomIn()
{
    m_pImageCtl->ZoomStepIn();
    // Only the zoom percentage box is redrawn. The image control handles its own repaint.
    InvalidateRect(CustomRect(106), TRUE);
}

void CFullViewDlg::OnBtnZoomOut()
{
    m_pImageCtl->ZoomStepOut();
    InvalidateRect(CustomRect(106), TRUE);
}

void CFullViewDlg::OnBtnRotate()
{
    // The wait window is shown while Rotate runs on this thread and is destroyed afterwards, if
    // Create succeeded.
    CWaitCurserDlg wait(this);
    wait.Create(IDD_WAITCURSERDLG, this);
    m_pImageCtl->Rotate();
    if (wait.m_hWnd) wait.DestroyWindow();
}

void CFullViewDlg::OnBtnPrev() { ShowPrevPicture(); }
void CFullViewDlg::OnBtnNext() { ShowNextPicture(); }

void CFullViewDlg::OnBtnWallpaper()
{
    // With no files listed there is nothing to store.
    if (g_FileList.empty()) return;
    StoreWallpaper(this, m_pImageCtl->GetFileName(), true);
}

void CFullViewDlg::OnBtnMode() { SendToShell(::RegisterWindowMessage(OZMSG_M_ON_MODE), 0, 0); }

// Draws with double buffering: the skin, then the scrolled path clipped to box 102, then the zoom
// percentage, then the frame picture, and finally one blit to the screen.
void CFullViewDlg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_pSkin) return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&dc, 800, 480);
    CBitmap* old = memory.SelectObject(&canvas);
    CRect all(0, 0, 800, 480);
    m_pSkin->DrawAll(&memory, &all);
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(RGB(255, 255, 255));
    CFont* oldFont = memory.SelectObject(&m_Font);
    if (m_pImageCtl) {
        const CRect pathRect = CustomRect(102);
        memory.IntersectClipRect(&pathRect);
        CRect text = pathRect;
        // The text rectangle moves left by the scroll offset and widens by the text width, so
        // DrawText never cuts the path before the clip region does.
        text.OffsetRect(-m_nScroll, 0);
        text.right += m_TextSize.cx;
        memory.DrawText(m_pImageCtl->GetFileName(), &text, DT_VCENTER | DT_SINGLELINE);
        // The clip is removed here so the zoom text is not limited to the path box.
        memory.SelectClipRgn(nullptr);
        CString percent;
        // "%.f" prints the percentage with no decimals, so 150.4 becomes "150%".
        percent.Format(u"%.f%%", static_cast<double>(m_pImageCtl->GetZoomPercent()));
        CRect zoom = CustomRect(106);
        memory.DrawText(percent, &zoom, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    memory.SelectObject(oldFont);
    if (m_Image.IsLoaded()) m_Image.Draw(memory.m_hDC, 0, 0);
    dc.BitBlt(0, 0, 800, 480, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

void CFullViewDlg::OnTimer(UINT_PTR id)
{
    if (id == TIMER_PATH_SCROLL && m_bScroll) {
        m_nScroll += kPathScrollStep;
        const CRect pathRect = CustomRect(102);
        // Once the offset passes the text width, it jumps to minus the box width so the text
        // re-enters from the right. For example, with 600-pixel text in a 400-pixel box the offset
        // runs 0, 5, and so on up to 605, then jumps to -400.
        if (m_nScroll > m_TextSize.cx) m_nScroll = -pathRect.Width();
        InvalidateRect(pathRect, TRUE);
    } else if (id == TIMER_CLOSE_BOX) {
        KillTimer(TIMER_CLOSE_BOX);
        if (const HWND box = ::FindWindow(nullptr, kMessageBoxWindowName)) ::PostMessage(box, WM_CLOSE, 0, 0);
    }
}

void CFullViewDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The skin and font are freed only after the base OnDestroy has run.
    DeleteSkin();
    m_Font.DeleteObject();
}
