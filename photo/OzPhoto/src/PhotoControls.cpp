/*
 * Skin controls for the photo pages, each a child window that skips background erasing because
 * every paint fills its client area through MemoryPaint. CThumbnail shows a stock picture until
 * the page loader's decoded one arrives through SetPicture. A tap on a thumbnail passes its slot
 * to the main dialog. CScrollText measures its text and moves a horizontal offset on a timer while
 * the text is wider than the control; the caption and info line paint over bitmaps read at their
 * first paint. CImageCtl keeps a photo::View of the picture inside m_rcView, fits it on each load
 * or resize, changes it by zoom, turn and pan, and steps through the global file position.
 */
#include "PhotoControls.h"

#include <map>
#include <string>

#include "FileFinder.h"
#include "OzUtil.h"
#include "PhotoDialogs.h"
#include "PhotoState.h"
#include "common.h"

namespace {

constexpr int kThumbWidth = 205;
constexpr int kThumbHeight = 140;
// Timer ids are per window, so these two ids live on different controls.
constexpr UINT_PTR kScrollTimer = 1;
constexpr UINT_PTR kInputLockTimer = 1;
constexpr int kScrollStep = 5;

void MakePhotoFont(CFont& font)
{
    LOGFONT description{};
    description.lfHeight = 20;
    description.lfWeight = 400;
    description.lfCharSet = 0;
    description.lfPitchAndFamily = 32;
    // Copies three char16_t units: the two-character face name and its terminating zero.
    std::char_traits<char16_t>::copy(description.lfFaceName, u"굴림", 3);
    font.CreateFontIndirect(&description);
}

// Copies a memory drawing of the client size to the screen.
class MemoryPaint {
public:
    // m_dc is a CPaintDC, so a MemoryPaint may be built only while handling WM_PAINT.
    explicit MemoryPaint(CWnd& window) : m_dc(&window)
    {
        window.GetClientRect(&m_rect);
        m_memory.CreateCompatibleDC(&m_dc);
        // Made compatible with the screen DC: a fresh memory DC holds only a monochrome bitmap.
        m_canvas.CreateCompatibleBitmap(&m_dc, m_rect.Width(), m_rect.Height());
        m_old = m_memory.SelectObject(&m_canvas);
    }
    ~MemoryPaint()
    {
        // All drawing must go through dc() before the object ends. The members then die in reverse
        // order, so the canvas is deleted after it is selected out, and the paint DC ends last.
        m_dc.BitBlt(0, 0, m_rect.Width(), m_rect.Height(), &m_memory, 0, 0, SRCCOPY);
        m_memory.SelectObject(m_old);
    }
    CDC& dc() { return m_memory; }
    const CRect& rect() const { return m_rect; }

private:
    CPaintDC m_dc;
    CRect m_rect;
    CDC m_memory;
    CBitmap m_canvas;
    CBitmap* m_old = nullptr;
};

}  // namespace

// ---- Custom control window ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPhotoCustom, CSkinCustom)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPhotoCustom::~CPhotoCustom()
{
    // The window goes before the members it paints with.
    if (m_hWnd) DestroyWindow();
}

void CPhotoCustom::Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect)
{
    CSkinCustom::Init(manager, host, id, rect);
    // Needs the base Init first, since it sets m_rcCustom.
    CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, m_rcCustom, host, id);
}

// Any result of the base other than -1 becomes 0, which lets creation go on.
int CPhotoCustom::OnCreate(LPCREATESTRUCT create) { return CSkinCustom::OnCreate(create) == -1 ? -1 : 0; }

// Reporting the background as erased avoids a flash before each full repaint.
BOOL CPhotoCustom::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- Thumbnail ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CThumbnail, CPhotoCustom)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CThumbnail::CThumbnail() : m_pImage(std::make_unique<CImageLoader>()) {}

namespace {

// A stock picture at the thumbnail's size, decoded and scaled once for the program's run: every
// page build shows it in each slot that has no picture, and each slot decoded the file again. A
// picture that did not load is not kept, and is tried again the next time it is asked for.
std::shared_ptr<CImageLoader> StockPicture(HWND owner, LPCTSTR path)
{
    // Never destroyed: the pictures hold codec objects that must not outlive the codecs at exit.
    static auto* const kept = new std::map<std::u16string, std::shared_ptr<CImageLoader>>;
    const std::u16string name(path);
    // One picture object serves every slot that asks for the same path, set up with the window of
    // the slot that asked first.
    if (const auto it = kept->find(name); it != kept->end()) return it->second;
    auto picture = std::make_shared<CImageLoader>();
    picture->Init(owner);
    // On failure the caller still gets the unloaded picture, which paints as plain black.
    if (picture->LoadFileScaled(path, kThumbWidth, kThumbHeight, TRUE)) kept->emplace(name, picture);
    return picture;
}

}  // namespace

void CThumbnail::ShowStock(LPCTSTR path)
{
    // Dropping the old pointer frees a decoded picture that no one else holds.
    m_pImage = StockPicture(m_hWnd, path);
    Invalidate(TRUE);
    UpdateWindow();
}

void CThumbnail::Expect(const CString& path)
{
    m_strFile = path;
    m_bValidImage = FALSE;
    // IsReady stays FALSE until a non-null picture arrives.
    m_bReady = FALSE;
    m_nFileSizeKB = 0;
    ShowStock(kNoImage);
}

void CThumbnail::SetPicture(std::unique_ptr<CImageLoader> picture, BOOL valid)
{
    // Null is ignored: the slot keeps its stock picture and stays not ready.
    if (!picture) return;
    m_pImage = std::move(picture);
    m_bValidImage = valid;
    m_bReady = TRUE;
    // The fallback picture of a failed file reports 0 KB.
    m_nFileSizeKB = valid ? m_pImage->GetFileSizeKB() : 0;
    Invalidate(TRUE);
    UpdateWindow();
}

void CThumbnail::Clear()
{
    // m_strFile is kept, so File() still gives the last path.
    m_bValidImage = FALSE;
    m_bReady = FALSE;
    m_nFileSizeKB = 0;
    ShowStock(kNoImage);
}

void CThumbnail::OnPaint()
{
    MemoryPaint paint(*this);
    paint.dc().FillSolidRect(&paint.rect(), RGB(0, 0, 0));
    // Stretched over the whole client; an unloaded picture leaves the slot black.
    if (m_pImage->IsLoaded()) m_pImage->DrawScaled(paint.dc().m_hDC, 0, 0, paint.rect().Width(), paint.rect().Height());
}

LRESULT CThumbnail::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The second of two quick taps arrives as a double click: it is the second tap all the same,
    // which opens the slot the first one selected.
    return CPhotoCustom::WindowProc(SkinHostMessage(message), wParam, lParam);
}

void CThumbnail::OnLButtonDown(UINT flags, CPoint point)
{
    // The rest of the tap must not reach the full view that may open under the finger.
    if (OzPhotoDlg* main = MainDialog()) {
        // Disabled before the tap is passed on, so a full view that the tap opens cannot take the
        // rest of it; the timer enables the view again after 500 ms.
        if (main->m_FullView.m_hWnd) main->m_FullView.EnableWindow(FALSE);
        SetTimer(kInputLockTimer, 500, nullptr);
        // The slot is the id less 200: id 203 gives slot 3.
        main->OnThumbnailTap(static_cast<int>(m_nID) - 200);
    }
    CPhotoCustom::OnLButtonDown(flags, point);
}

void CThumbnail::OnTimer(UINT_PTR id)
{
    // Other ids are neither handled nor passed on.
    if (id != kInputLockTimer) return;
    KillTimer(kInputLockTimer);
    if (OzPhotoDlg* main = MainDialog())
        if (main->m_FullView.m_hWnd) main->m_FullView.EnableWindow(TRUE);
}

// ---- Scrolling text -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CScrollText, CPhotoCustom)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

void CScrollText::MakeFont()
{
    // Made once per control; OnDestroy deletes it.
    if (!m_Font.GetSafeHandle()) MakePhotoFont(m_Font);
}

void CScrollText::StartMeasured(int width, BOOL scroll, UINT interval)
{
    CRect client;
    GetClientRect(&client);
    m_TextSize.cx = width;
    KillTimer(kScrollTimer);
    // With a 200 px client and 260 px text, a request to scroll starts the timer; 180 px text
    // never scrolls.
    m_bScroll = client.Width() < width && scroll;
    if (m_bScroll) SetTimer(kScrollTimer, interval, nullptr);
    m_nScroll = 0;
    Invalidate(TRUE);
    UpdateWindow();
}

void CScrollText::StopScroll()
{
    KillTimer(kScrollTimer);
    m_bScroll = FALSE;
    m_nScroll = 0;
}

void CScrollText::OnTimer(UINT_PTR id)
{
    if (id != kScrollTimer || !m_bScroll) return;
    // Worked with a 200 px client and 260 px text, the offset runs 0, 5 … 265, then jumps to -200.
    // Painting at -offset then sets the text back at the right edge.
    m_nScroll += kScrollStep;
    CRect client;
    GetClientRect(&client);
    if (m_nScroll > m_TextSize.cx) m_nScroll = -client.Width();
    Invalidate(FALSE);
}

void CScrollText::OnDestroy()
{
    // Deleted before the base tears the window down.
    m_Font.DeleteObject();
    CPhotoCustom::OnDestroy();
}

// ---- Caption ----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFileNameCtrl, CScrollText)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CFileNameCtrl::SetText(const CString& path, BOOL selected)
{
    const std::u16string_view caption = photo::CaptionOf(std::u16string_view(path.GetString(), path.GetLength()));
    m_strText = CString(caption.data(), static_cast<int>(caption.size()));
    // Measured without the control's font, as the captions always were.
    CClientDC dc(this);
    // Scrolls only for the selected caption, one step every 300 ms.
    StartMeasured(dc.GetTextExtent(m_strText).cx, selected, 300);
}

void CFileNameCtrl::Clear()
{
    m_strText.Empty();
    Invalidate(FALSE);
    UpdateWindow();
}

void CFileNameCtrl::OnPaint()
{
    MakeFont();
    MemoryPaint paint(*this);
    CDC& dc = paint.dc();
    const OzPhotoDlg* main = MainDialog();
    // The caption's slot is its id less 300, so only the selected slot's caption uses the lit
    // background.
    const bool lit = main && main->SelectedSlot() == static_cast<int>(m_nID) - 300;
    if (m_bFirst) {
        m_bFirst = false;
        for (auto [picture, name] : {std::pair{&m_Plain, u"filename_N.bmp"}, std::pair{&m_Lit, u"filename_A.bmp"}}) {
            picture->Init(m_hWnd);
            // A file that fails to load leaves that background unloaded, and painting then skips
            // it.
            picture->LoadFile(CString(kPhotoImgDir) + name);
        }
    }
    CImageLoader& background = lit ? m_Lit : m_Plain;
    if (background.IsLoaded()) background.Draw(dc.m_hDC, 0, 0);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(lit ? RGB(255, 255, 255) : RGB(242, 245, 248));
    CFont* old = dc.SelectObject(&m_Font);
    if (m_bScroll) {
        // Scrolled text starts at -offset, 3 px from the top.
        dc.ExtTextOut(-m_nScroll, 3, 0, nullptr, m_strText, static_cast<UINT>(m_strText.GetLength()), nullptr);
    } else {
        CRect text = paint.rect();
        text.OffsetRect(4, 0);
        dc.DrawText(m_strText, &text, DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectObject(old);
}

// ---- Info line --------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CInfoTextCtrl, CScrollText)
    ON_WM_PAINT()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CInfoTextCtrl::SetText(const CString& text, BOOL scroll)
{
    MakeFont();
    m_strText = text;
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_Font);
    const int width = dc.GetTextExtent(m_strText).cx;
    dc.SelectObject(old);
    StartMeasured(width, scroll, 300);
}

void CInfoTextCtrl::OnPaint()
{
    MakeFont();
    MemoryPaint paint(*this);
    CDC& dc = paint.dc();
    if (m_bFirst) {
        m_bFirst = false;
        CString background;
        // Only ids 400, 402 and 100 get a background; any other id paints on the plain fill.
        if (m_nID == 400) background = CString(kPhotoImgDir) + u"background1.bmp";
        if (m_nID == 402) background = CString(kPhotoImgDir) + u"text_bg.bmp";
        if (m_nID == 100) background = u"\\NAND Flash\\skin\\Common\\img\\text_bg.bmp";
        m_Background.Init(m_hWnd);
        if (!background.IsEmpty()) m_Background.LoadFile(background);
    }
    dc.FillSolidRect(&paint.rect(), RGB(14, 18, 23));
    if (m_Background.IsLoaded()) m_Background.Draw(dc.m_hDC, 0, 0);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CFont* old = dc.SelectObject(&m_Font);
    if (m_bScroll) {
        dc.ExtTextOut(-m_nScroll, 0, 0, nullptr, m_strText, static_cast<UINT>(m_strText.GetLength()), nullptr);
    } else {
        CRect text = paint.rect();
        // Only align 1 is left-aligned; the default 2 and any other value centre the text.
        dc.DrawText(m_strText, &text, (m_nAlign == 1 ? DT_LEFT : DT_CENTER) | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectObject(old);
}

void CInfoTextCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    // Id 402 acts as the folder button: a click plays the sound and asks the main dialog to pick a
    // folder.
    if (m_nID == 402) {
        CCommon::PlayClickSound();
        if (OzPhotoDlg* main = MainDialog()) main->OnSelectFolder();
    }
    CScrollText::OnLButtonUp(flags, point);
}

// ---- Picture view -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CImageCtl, CPhotoCustom)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

int CImageCtl::OnCreate(LPCREATESTRUCT create)
{
    if (CPhotoCustom::OnCreate(create) == -1) return -1;
    // Replaces any view rectangle given to the constructor with the created client area.
    GetClientRect(&m_rcView);
    m_pImage->Init(m_hWnd);
    return 0;
}

void CImageCtl::Refit()
{
    ImageInfo* info = m_pImage->GetImageInfo();
    // Before the first successful load the view is left as it is.
    if (!m_bLoaded || !info) return;
    m_View =
        photo::Fit(static_cast<int>(info->Width), static_cast<int>(info->Height), m_rcView.Width(), m_rcView.Height());
}

BOOL CImageCtl::LoadImage(const CString& path, BOOL wait)
{
    std::unique_ptr<CWaitCurserDlg> waiting;
    if (wait) {
        waiting = std::make_unique<CWaitCurserDlg>(GetParent());
        waiting->Create(IDD_WAITCURSERDLG, GetParent());
    }
    auto picture = std::make_unique<CImageLoader>();
    picture->Init(m_hWnd);
    const BOOL loaded = picture->LoadFile(path);
    // The wait dialog goes whether or not the file loaded.
    if (waiting && waiting->m_hWnd) waiting->DestroyWindow();
    // A failed load keeps the previous picture, name and view.
    if (!loaded) return FALSE;
    m_pImage = std::move(picture);
    m_bLoaded = m_pImage->IsLoaded();
    m_strFile = path;
    Refit();
    return TRUE;
}

void CImageCtl::SetViewRect(const CRect& rect)
{
    // No redraw here; the refit view shows at the next paint.
    SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOREDRAW);
    GetClientRect(&m_rcView);
    Refit();
}

void CImageCtl::ZoomStepOut()
{
    m_View = photo::ZoomOut(m_View, m_rcView.Width(), m_rcView.Height());
    Invalidate(FALSE);
}

void CImageCtl::ZoomStepIn()
{
    m_View = photo::ZoomIn(m_View, m_rcView.Width(), m_rcView.Height());
    Invalidate(TRUE);
}

float CImageCtl::GetZoomPercent() const
{
    ImageInfo* info = m_pImage->GetImageInfo();
    if (!m_bLoaded || !info) return 0.0f;
    return photo::ZoomPercent(m_View, static_cast<int>(info->Width), static_cast<int>(info->Height));
}

void CImageCtl::Rotate()
{
    // Only the offsets come from Turn.
    photo::View turned = photo::Turn(m_View, m_rcView.Width(), m_rcView.Height());
    m_View.x = turned.x;
    m_View.y = turned.y;
    Invalidate(TRUE);
    // The imaging layer turns the picture and swaps the size through these pointers.
    m_pImage->SetViewport(&m_View.x, &m_View.y, &m_View.width, &m_View.height);
    CClientDC dc(this);
    m_pImage->Rotate90(dc.m_hDC);
}

BOOL CImageCtl::Step(int delta, BOOL wait)
{
    const int target = g_nCurrentPosition + delta;
    // A step outside 0 … FileCount()-1 changes nothing: at position 0, a step of -1 returns FALSE.
    if (target < 0 || target >= FileCount()) return FALSE;
    // Moved before loading, so a file that fails still holds the position, shown as the fallback
    // picture.
    g_nCurrentPosition = target;
    const CString path = FileAt(target);
    CImageLoader probe;
    probe.Init(m_hWnd);
    // A 10×10 decode is a cheap test first; if it fails, the full load is skipped and the fallback
    // is shown.
    if (!probe.LoadFileScaled(path, 10, 10, TRUE) || !LoadImage(path, wait)) LoadImage(kBigImage, wait);
    if (CWnd* parent = GetParent()) parent->RedrawWindow();
    Invalidate(TRUE);
    return TRUE;
}

BOOL CImageCtl::ShowNext(BOOL wait) { return Step(1, wait); }
BOOL CImageCtl::ShowPrev(BOOL wait) { return Step(-1, wait); }

void CImageCtl::OnPaint()
{
    MemoryPaint paint(*this);
    paint.dc().FillSolidRect(&m_rcView, m_ViewKind == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    if (m_bLoaded) m_pImage->DrawScaled(paint.dc().m_hDC, m_View.x, m_View.y, m_View.width, m_View.height);
}

void CImageCtl::OnLButtonDown(UINT flags, CPoint point)
{
    m_View.step = 6;
    // In the slide show any tap closes the parent window.
    if (m_ViewKind == 1) {
        CCommon::PlayClickSound();
        if (CWnd* parent = GetParent()) parent->SendMessage(WM_CLOSE, 0, 0);
        return;
    }
    const photo::Tap band = photo::TapBand(point.x, m_ViewKind == 2);
    if (band == photo::Tap::Back) {
        // The click sounds only when a picture lies in that direction.
        if (g_nCurrentPosition != 0) CCommon::PlayClickSound();
        if (OzPhotoDlg* main = MainDialog()) main->m_FullView.ShowPrevPicture();
    } else if (band == photo::Tap::On) {
        if (g_nCurrentPosition + 1 < FileCount()) CCommon::PlayClickSound();
        if (OzPhotoDlg* main = MainDialog()) main->m_FullView.ShowNextPicture();
    } else if (m_ViewKind == 2) {
        CCommon::PlayClickSound();
        if (OzPhotoDlg* main = MainDialog()) main->m_FullView.LeaveFullScreen();
    }
    // Full screen never drags.
    if (m_ViewKind == 2) return;
    m_ptLast = point;
    // Drags only when the picture is larger than the view on either axis.
    m_bDrag = m_View.width > m_rcView.Width() || m_View.height > m_rcView.Height();
    // Captured so moves and the release outside the control still arrive here.
    SetCapture();
    CPhotoCustom::OnLButtonDown(flags, point);
}

void CImageCtl::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bDrag) {
        // Pans by the movement since the last point, then makes that point the new base.
        m_View = photo::Pan(m_View, m_rcView.Width(), m_rcView.Height(), point.x - m_ptLast.x, point.y - m_ptLast.y);
        m_ptLast = point;
        Invalidate(TRUE);
    }
    CPhotoCustom::OnMouseMove(flags, point);
}

void CImageCtl::OnLButtonUp(UINT flags, CPoint point)
{
    m_bDrag = FALSE;
    ReleaseCapture();
    CPhotoCustom::OnLButtonUp(flags, point);
}
