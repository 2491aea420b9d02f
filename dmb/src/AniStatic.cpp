/*
 * Draws the receiver's status screens in one MFC static control. These are a search,
 * channel-change or weak-signal animation that steps through three JPEG frames on a timer, a still
 * screen with the broadcast slide, its text band and the signal picture, and a small signal
 * indicator. SetAni picks the screen, clears titles, text and slide, and starts or stops the timer
 * through Play; the other setters store a value and ask for a paint. OnPaint reads the client size
 * each time, places everything through brodix::AniLayout, draws into a memory bitmap and copies it
 * out in one BitBlt.
 */
#include "AniStatic.h"

#include "Velvix.h"
#include "brodix/live_logic.h"

namespace {

using brodix::AniPoint;

constexpr UINT_PTR kAnimationTimer = 1;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr int kIndicatorWidth = 35;
constexpr int kIndicatorHeight = 31;

// Three frames per animation, indexed by m_nFrame, which OnTimer keeps in 0 to 2.
const WCHAR* const kSearch[] = {u"search1.jpg", u"search2.jpg", u"search3.jpg"};
const WCHAR* const kChange[] = {u"change1.jpg", u"change2.jpg", u"change3.jpg"};
const WCHAR* const kWeak[] = {u"weak1.jpg", u"weak2.jpg", u"weak3.jpg"};
// Indexed by SignalPicture(value) - 1, so its 1 to 5 picks 0 to 4.
const WCHAR* const kSignal[] = {u"antena_01.bmp", u"antena_02.bmp", u"antena_03.bmp", u"antena_04.bmp",
                                u"antena_05.bmp"};

CString Picture(const WCHAR* name) { return CString(u"\\NAND Flash\\skin\\OzDMB\\img\\") + name; }

bool LoadInto(CImageLoader& picture, const WCHAR* name) { return picture.LoadFile(Picture(name)) != FALSE; }

// Gives 0 x 0 when the loader holds no picture or no image info.
CSize SizeOf(CImageLoader& picture)
{
    const ImageInfo* info = picture.IsLoaded() ? picture.GetImageInfo() : nullptr;
    return info ? CSize(static_cast<int>(info->Width), static_cast<int>(info->Height)) : CSize(0, 0);
}

}  // namespace

IMPLEMENT_DYNAMIC(CAniStatic, CStatic)

BEGIN_MESSAGE_MAP(CAniStatic, CStatic)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CAniStatic::CAniStatic() = default;
CAniStatic::~CAniStatic() = default;

int CAniStatic::OnCreate(LPCREATESTRUCT create)
{
    if (CStatic::OnCreate(create) == -1) return -1;
    for (CImageLoader* picture : {&m_imgAni, &m_imgProgFrame, &m_imgProgBlock}) picture->Init(m_hWnd);
    LoadInto(m_imgAni, kWeak[0]);
    LoadInto(m_imgProgFrame, u"prog1.jpg");
    LoadInto(m_imgProgBlock, u"prog2.jpg");
    for (int i = 0; i < 5; ++i) {
        m_imgSignal[i].Init(m_hWnd);
        LoadInto(m_imgSignal[i], kSignal[i]);
    }
    // Every frame of a kind has one size: the sizes read now hold for the frames loaded later.
    m_szAni = SizeOf(m_imgAni);
    m_szProgFrame = SizeOf(m_imgProgFrame);
    m_szProgBlock = SizeOf(m_imgProgBlock);
    CRect client;
    GetClientRect(&client);
    m_nWidth = client.Width();
    m_nHeight = client.Height();
    // The created rectangle is where Play and SetSNR put the window back.
    m_rcPosition = CRect(create->x, create->y, create->x + create->cx, create->y + create->cy);
    CVelvix::CreateFont(m_font, u"굴림", 22);
    return 0;
}

void CAniStatic::OnDestroy()
{
    m_slide.clear();
    m_imgAni.Free();
    m_imgProgFrame.Free();
    m_imgProgBlock.Free();
    for (CImageLoader& picture : m_imgSignal) picture.Free();
    CStatic::OnDestroy();
}

// Claims the background is erased without erasing it, since OnPaint draws the client itself from
// its memory bitmap.
BOOL CAniStatic::OnEraseBkgnd(CDC*) { return TRUE; }

// The old frame is freed before the next one goes into the same loader.
void CAniStatic::LoadAnimation(const WCHAR* name)
{
    m_imgAni.Free();
    LoadInto(m_imgAni, name);
}

// ANI_WEAK and ANI_WEAK_BLACK share the weak frames; kinds without an animation keep the current
// picture.
void CAniStatic::LoadFrame()
{
    switch (m_nKind) {
    case ANI_SEARCH: LoadAnimation(kSearch[m_nFrame]); break;
    case ANI_CHANGE: LoadAnimation(kChange[m_nFrame]); break;
    case ANI_WEAK:
    case ANI_WEAK_BLACK: LoadAnimation(kWeak[m_nFrame]); break;
    default: break;
    }
}

void CAniStatic::Repaint()
{
    Invalidate(FALSE);
    UpdateWindow();
}

void CAniStatic::SetAni(AniKind kind)
{
    // Setting the kind already shown keeps its titles, text, frame and slide.
    if (kind == m_nKind) return;
    m_nKind = kind;
    m_strTitle1.Empty();
    m_strTitle2.Empty();
    m_strDLS.Empty();
    switch (kind) {
    case ANI_SEARCH:
        m_nProgress = 0;
        LoadFrame();
        Play(1);
        break;
    case ANI_CHANGE:
        // Starts on the middle frame, but m_nFrame keeps its value, so the next tick loads the
        // frame after that number.
        LoadAnimation(kChange[1]);
        Play(1);
        break;
    case ANI_WEAK:
    case ANI_WEAK_BLACK:
        LoadFrame();
        Play(1);
        Repaint();
        break;
    case ANI_STILL:
        LoadAnimation(kWeak[0]);
        Play(1);
        // Play starts the timer and this stops it again. The still screen has no frame steps and
        // repaints only through SetSLS, SetDLS and SetSNR.
        KillTimer(kAnimationTimer);
        Repaint();
        break;
    // Any other kind, ANI_SIGNAL included, hides the control; SetSNR shows the indicator again.
    default: Play(0); break;
    }
    // The slide is dropped on every change, so a still screen shows the weak picture until SetSLS
    // hands over a new one.
    m_slide.clear();
    m_nSlideBpp = 0;
}

// With show zero the control hides and the timer stops. Otherwise the control comes to the top at
// m_rcPosition, or where it is if that rectangle is empty. The timer gets the period AniTimerMs
// gives for the kind, and setting the same id again replaces the running timer.
void CAniStatic::Play(int show)
{
    if (!show) {
        ShowWindow(SW_HIDE);
        KillTimer(kAnimationTimer);
        m_bPlaying = false;
        return;
    }
    if (m_rcPosition.IsRectEmpty())
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    else
        SetWindowPos(&wndTopMost, m_rcPosition.left, m_rcPosition.top, m_rcPosition.Width(), m_rcPosition.Height(),
                     SWP_SHOWWINDOW);
    SetTimer(kAnimationTimer, brodix::AniTimerMs(m_nKind));
    m_bPlaying = true;
}

void CAniStatic::OnTimer(UINT_PTR id)
{
    if (id != kAnimationTimer) return;
    // Each tick shows the control again at its current place if it was hidden.
    if (!IsWindowVisible()) SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    if (m_nKind == ANI_SEARCH || m_nKind == ANI_CHANGE || m_nKind == ANI_WEAK || m_nKind == ANI_WEAK_BLACK) {
        m_nFrame = (m_nFrame + 1) % 3;
        LoadFrame();
    }
    Repaint();
}

// Only invalidates, so the title shows at the next paint, unlike Repaint, which paints at once.
void CAniStatic::SetTitle1(CString& title)
{
    m_strTitle1 = title;
    Invalidate(FALSE);
}

void CAniStatic::SetTitle2(CString& title)
{
    m_strTitle2 = title;
    Invalidate(FALSE);
}

void CAniStatic::SetProgress(int percent)
{
    m_nProgress = percent;
    Invalidate(FALSE);
}

void CAniStatic::SetSLS(unsigned char* pixels, int bitsPerPixel)
{
    // Before the receiver decoded its first slide it hands out no pixels: nothing to copy.
    if (!pixels) return;
    // The copy takes 153600 bytes at 16 bits and 230400 at any other depth, so the caller's buffer
    // must hold that many.
    const size_t bytes = brodix::SlideCopyBytes(bitsPerPixel);
    m_slide.assign(pixels, pixels + bytes);
    // Depths other than 16 are drawn as 24, matching the bytes just copied.
    m_nSlideBpp = bitsPerPixel == 16 ? 16 : 24;
    Repaint();
}

void CAniStatic::SetDLS(CString& text)
{
    if (text == m_strDLS) return;
    m_strDLS = text;
    Repaint();
}

void CAniStatic::SetSNR(int value)
{
    // Only the still screen and the indicator react; the indicator is resized to 35 x 31 at its
    // current place.
    m_nSignal = value;
    if (m_nKind == ANI_STILL) {
        SetWindowPos(&wndTopMost, m_rcPosition.left, m_rcPosition.top, m_rcPosition.Width(), m_rcPosition.Height(),
                     SWP_SHOWWINDOW);
        Repaint();
    } else if (m_nKind == ANI_SIGNAL) {
        SetWindowPos(&wndTopMost, 0, 0, kIndicatorWidth, kIndicatorHeight, SWP_NOMOVE | SWP_SHOWWINDOW);
        Repaint();
    }
}

void CAniStatic::Move(int x, int y, int width, int height)
{
    // Moving keeps the control hidden unless it is playing, and the rectangle is kept for the next
    // Play.
    SetWindowPos(&wndTopMost, x, y, width, height, m_bPlaying ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    m_rcPosition = CRect(x, y, x + width, y + height);
}

void CAniStatic::Move(CRect& rect) { Move(rect.left, rect.top, rect.Width(), rect.Height()); }

void CAniStatic::Move(CPoint& point, CSize& size) { Move(point.x, point.y, size.cx, size.cy); }

void CAniStatic::DrawPicture(CDC& dc, int x, int y) { m_imgAni.Draw(dc, x, y); }

void CAniStatic::DrawSLS(CDC& dc)
{
    // The slide is stretched over all but the bottom 48 pixels, which DrawDLS fills with text;
    // without a slide the still-screen picture is drawn instead.
    if (!m_slide.empty()) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = brodix::kSlideWidth;
        info.bmiHeader.biHeight = brodix::kSlideHeight;  // bottom-up
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(m_nSlideBpp);
        info.bmiHeader.biCompression = BI_RGB;
        ::StretchDIBits(dc, 0, 0, m_nWidth, m_nHeight - 48, 0, 0, brodix::kSlideWidth, brodix::kSlideHeight,
                        m_slide.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    const AniPoint at = brodix::AniLayout{m_nWidth, m_nHeight}.Picture(ANI_STILL, m_szAni.cx, m_szAni.cy);
    DrawPicture(dc, at.x, at.y);
}

void CAniStatic::DrawDLS(CDC& dc)
{
    CRect band(0, m_nHeight - 48, m_nWidth, m_nHeight);
    dc.SetTextColor(kWhite);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(m_strDLS, &band, DT_WORDBREAK | DT_LEFT | DT_NOPREFIX);
}

// SignalPicture gives 1 to 5, so the index stays within the five loaded pictures.
void CAniStatic::DrawSNR(CDC& dc) { m_imgSignal[brodix::SignalPicture(m_nSignal) - 1].DrawTransparent(dc, 3, 3); }

void CAniStatic::OnPaint()
{
    CPaintDC paint(this);
    // The control is moved to the full screen and to the small windows beside the navigation
    // program: it paints at the size it has now.
    CRect client;
    GetClientRect(&client);
    m_nWidth = client.Width();
    m_nHeight = client.Height();
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    CRect whole(0, 0, m_nWidth, m_nHeight);
    // Kinds whose value lies outside ANI_SEARCH to ANI_WEAK_BLACK take the indicator path, where
    // only ANI_SIGNAL draws anything.
    const bool indicator = m_nKind < ANI_SEARCH || m_nKind > ANI_WEAK_BLACK;
    if (indicator) {
        if (m_nKind != ANI_SIGNAL) return;
        bitmap.CreateCompatibleBitmap(&paint, kIndicatorWidth, kIndicatorHeight);
        CBitmap* previous = memory.SelectObject(&bitmap);
        memory.FillSolidRect(0, 0, kIndicatorWidth, kIndicatorHeight, kMagenta);
        DrawSNR(memory);
        paint.BitBlt(0, 0, kIndicatorWidth, kIndicatorHeight, &memory, 0, 0, SRCCOPY);
        // The memory DC gives back its old bitmap before bitmap is destroyed at the end of the
        // scope.
        memory.SelectObject(previous);
        return;
    }
    bitmap.CreateCompatibleBitmap(&paint, m_nWidth, m_nHeight);
    CBitmap* previous = memory.SelectObject(&bitmap);
    CFont* previousFont = memory.SelectObject(&m_font);
    memory.FillSolidRect(&whole, kBlack);
    memory.SetTextColor(kWhite);
    memory.SetBkMode(TRANSPARENT);
    const brodix::AniLayout layout{m_nWidth, m_nHeight};
    auto text = [&](const CString& line, AniPoint at) { memory.TextOut(at.x, at.y, line); };
    auto extent = [&](const CString& line) { return memory.GetTextExtent(line); };
    switch (m_nKind) {
    case ANI_STILL:
        DrawSLS(memory);
        DrawDLS(memory);
        DrawSNR(memory);
        break;
    case ANI_SEARCH: {
        const AniPoint picture = layout.Picture(m_nKind, m_szAni.cx, m_szAni.cy);
        DrawPicture(memory, picture.x, picture.y);
        const CSize first = extent(m_strTitle1);
        text(m_strTitle1, layout.FirstTitle(first.cx, first.cy));
        const CSize second = extent(m_strTitle2);
        text(m_strTitle2, layout.SecondTitle(m_nKind, second.cx, second.cy));
        const AniPoint frame = layout.ProgressFrame(m_szProgFrame.cx);
        m_imgProgFrame.Draw(memory, frame.x, frame.y);
        // ProgressBlocks turns the percentage into a block count; 50 gives 13 blocks.
        for (int i = 0; i < brodix::ProgressBlocks(m_nProgress); ++i) {
            const AniPoint block = layout.ProgressBlock(i, m_szProgFrame.cx, m_szProgBlock.cx);
            m_imgProgBlock.Draw(memory, block.x, block.y);
        }
        break;
    }
    // ANI_WEAK differs from the two kinds below only in its magenta background over the black.
    case ANI_WEAK: memory.FillSolidRect(&whole, kMagenta); [[fallthrough]];
    case ANI_CHANGE:
    case ANI_WEAK_BLACK: {
        const AniPoint picture = layout.Picture(m_nKind, m_szAni.cx, m_szAni.cy);
        DrawPicture(memory, picture.x, picture.y);
        const CSize second = extent(m_strTitle2);
        text(m_strTitle2, layout.SecondTitle(m_nKind, second.cx, second.cy));
        break;
    }
    default: break;
    }
    paint.BitBlt(0, 0, m_nWidth, m_nHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(previousFont);
    memory.SelectObject(previous);
}
