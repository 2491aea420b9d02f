#include <cstdlib>

#include "Velvix.h"

namespace {

// Magenta: the parts of a keyed picture that are not copied.
constexpr COLORREF kSkinKey = 0xFF00FF;

// A memory DC like `like` with `bitmap` selected for its lifetime.
class BitmapDc {
public:
    BitmapDc(HDC like, HBITMAP bitmap) : m_dc(::CreateCompatibleDC(like))
    {
        if (m_dc && bitmap) m_old = ::SelectObject(m_dc, bitmap);
    }
    ~BitmapDc()
    {
        if (m_old) ::SelectObject(m_dc, m_old);
        if (m_dc) ::DeleteDC(m_dc);
    }
    BitmapDc(const BitmapDc&) = delete;
    BitmapDc& operator=(const BitmapDc&) = delete;

    // Null when the DC or the selection failed: nothing is copied from or into it.
    HDC Get() const { return m_old ? m_dc : nullptr; }

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

CSize BitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    if (!bitmap || !::GetObject(bitmap, sizeof info, &info)) return CSize(0, 0);
    return CSize(info.bmWidth, std::abs(info.bmHeight));
}

// Drawing on the DC goes only into the rectangle until the clip is removed.
void ClipTo(CDC* dc, const RECT& rect)
{
    CRgn region;
    region.CreateRectRgnIndirect(&rect);
    dc->SelectClipRgn(&region);
}

void FillColour(HDC dc, const RECT& rect, COLORREF colour)
{
    CBrush brush(colour);
    ::FillRect(dc, &rect, brush);
}

}  // namespace

COLORREF CVelvix::PaperColour() const
{
    return SkinColour(static_cast<unsigned long>(m_nBackRed), static_cast<unsigned long>(m_nBackGreen),
                      static_cast<unsigned long>(m_nBackBlue));
}

HBITMAP CVelvix::StretchToPaper(CDC& like, CBitmap& picture)
{
    if (m_nWidth <= 0 || m_nHeight <= 0) return nullptr;
    CBitmap paper;
    if (!paper.CreateCompatibleBitmap(&like, m_nWidth, m_nHeight)) return nullptr;
    const CSize size = BitmapSize(picture);
    {
        BitmapDc to(like, paper);
        BitmapDc from(like, picture);
        if (to.Get() && from.Get() && size.cx > 0 && size.cy > 0)
            ::StretchBlt(to.Get(), 0, 0, m_nWidth, m_nHeight, from.Get(), 0, 0, size.cx, size.cy, SRCCOPY);
    }
    return static_cast<HBITMAP>(paper.Detach());
}

HBITMAP CVelvix::LoadPaperPicture(CDC& like, const CString& name)
{
    if (name.IsEmpty()) return nullptr;
    CSize size;
    HBITMAP paper = LoadStretchedPicture(m_pHost, MergePath(m_strFolder, name), like, size);
    if (size.cx > 0 || size.cy > 0) {
        m_nPicWidth = size.cx;
        m_nPicHeight = size.cy;
    }
    return paper;
}

namespace {

// Whether two device paths name the same file: the file system matches names without regard to
// case, and a folder joined to a name that begins with '\\' gives a doubled separator.
bool SamePath(const CString& a, const CString& b)
{
    const auto lower = [](TCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<TCHAR>(c + 32) : c; };
    int i = 0;
    int j = 0;
    const int n = a.GetLength();
    const int m = b.GetLength();
    while (i < n && j < m) {
        if (lower(a.GetAt(i)) != lower(b.GetAt(j))) return false;
        if (a.GetAt(i) == u'\\') {
            while (i + 1 < n && a.GetAt(i + 1) == u'\\') ++i;
            while (j + 1 < m && b.GetAt(j + 1) == u'\\') ++j;
        }
        ++i;
        ++j;
    }
    return i == n && j == m;
}

}  // namespace

bool CVelvix::PaperSource::SameFile(const PaperSource& other) const
{
    const auto sameTime = [](const FILETIME& a, const FILETIME& b) {
        return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
    };
    return !path.IsEmpty() && SamePath(path, other.path) && paper == other.paper &&
           file.nFileSizeLow == other.file.nFileSizeLow && file.nFileSizeHigh == other.file.nFileSizeHigh &&
           sameTime(file.ftCreationTime, other.file.ftCreationTime) &&
           sameTime(file.ftLastWriteTime, other.file.ftLastWriteTime);
}

std::optional<CVelvix::PaperSource> CVelvix::PaperSourceOf(const CString& name) const
{
    if (name.IsEmpty()) return std::nullopt;
    PaperSource source;
    source.path = MergePath(m_strFolder, name);
    source.paper = CSize(m_nWidth, m_nHeight);
    if (!::GetFileAttributesEx(source.path, GetFileExInfoStandard, &source.file)) return std::nullopt;
    return source;
}

bool CVelvix::TakePaperPicture(CDC& like, const CString& name, CBitmap& held, PaperSource& source, CString* later)
{
    // Looked at before the read: a file changed meanwhile differs from it at the next load.
    const std::optional<PaperSource> now = PaperSourceOf(name);
    const bool holding = held.GetSafeHandle() || (later && !later->IsEmpty());
    if (holding && now && now->SameFile(source)) {
        m_nPicWidth = source.picture.cx;
        m_nPicHeight = source.picture.cy;
        return true;
    }
    if (later && !name.IsEmpty() && m_nWidth > 0 && m_nHeight > 0 &&
        IsPaperSizedPlainBmp(MergePath(m_strFolder, name))) {
        held.DeleteObject();
        *later = MergePath(m_strFolder, name);
        m_nPicWidth = m_nWidth;
        m_nPicHeight = m_nHeight;
    } else {
        HBITMAP picture = LoadPaperPicture(like, name);
        if (!picture) return false;
        held.DeleteObject();
        held.Attach(picture);
        if (later) later->Empty();
    }
    source = now.value_or(PaperSource{});
    source.picture = CSize(m_nPicWidth, m_nPicHeight);
    return true;
}

int CVelvix::LoadBackBmp()
{
    CClientDC hostDc(HasHostWindow() ? m_pHost : nullptr);
    // The old background goes first, unless it is the picture to load: a failed load leaves
    // the paper in its colour.
    const std::optional<PaperSource> back = PaperSourceOf(m_strBackName);
    if (!(back && back->SameFile(m_backSource))) {
        m_bmpBack.DeleteObject();
        m_strBackLater.Empty();
        m_backSource = PaperSource{};
    }
    int loaded = 0;
    if (TakePaperPicture(hostDc, m_strBackName, m_bmpBack, m_backSource, &m_strBackLater)) {
        m_bmpBuffer.DeleteObject();
        m_bmpBuffer.CreateCompatibleBitmap(&hostDc, m_nWidth, m_nHeight);
        LoadPaperRegion();
        // No back buffer, no background. A background still to be drawn is not drawn to tell.
        loaded = (m_bmpBack.GetSafeHandle() || !m_strBackLater.IsEmpty()) && m_bmpBuffer.GetSafeHandle() ? 1 : 0;
    }
    TakePaperPicture(hostDc, m_strPressedName, m_bmpPressed, m_pressedSource);
    return loaded;
}

HBITMAP CVelvix::Background()
{
    if (!m_strBackLater.IsEmpty()) {
        // Drawn as the load would have drawn it. A file that went or changed since it was looked
        // at is drawn as it is now, and one that no longer draws leaves the paper its colour.
        const CString path = m_strBackLater;
        m_strBackLater.Empty();
        CClientDC hostDc(HasHostWindow() ? m_pHost : nullptr);
        CSize size;
        if (HBITMAP picture = LoadStretchedPicture(m_pHost, path, hostDc, size))
            m_bmpBack.Attach(picture);
        else
            m_backSource = PaperSource{};
    }
    return static_cast<HBITMAP>(m_bmpBack.GetSafeHandle());
}

int CVelvix::LoadBackBitmap(LPCWSTR name)
{
    m_strBackName = name;
    const int loaded = LoadBackBmp();
    if (HasHostWindow()) m_pHost->RedrawWindow(nullptr, nullptr, 0);
    return loaded;
}

void CVelvix::SetTransparentBitmap(const CString& path)
{
    m_bOverlay = true;
    m_bmpOverlay.DeleteObject();
    m_nOverlayWidth = m_nOverlayHeight = 0;
    if (HBITMAP handle = LoadDIBitmap(m_pHost, path)) {
        m_bmpOverlay.Attach(handle);
        const CSize size = BitmapSize(handle);
        m_nOverlayWidth = size.cx;
        m_nOverlayHeight = size.cy;
    }
    if (HasHostWindow()) m_pHost->SetWindowRgn(nullptr, FALSE);
}

void CVelvix::DrawOverlay(CDC* dc, const CRect& r)
{
    // The overlay covers the paper; only the part under R is drawn, whatever R is.
    if (!m_bmpOverlay.GetSafeHandle() || m_nOverlayWidth <= 0 || m_nOverlayHeight <= 0 || r.IsRectEmpty()) return;
    ClipTo(dc, r);
    BitmapDc overlay(*dc, m_bmpOverlay);
    if (overlay.Get())
        ::StretchBlt(*dc, 0, 0, m_nWidth, m_nHeight, overlay.Get(), 0, 0, m_nOverlayWidth, m_nOverlayHeight, SRCCOPY);
}

void CVelvix::Compose(HDC buffer, const CRect& r, CSkinButton* only)
{
    {
        BitmapDc back(buffer, Background());
        if (back.Get()) ::BitBlt(buffer, r.left, r.top, r.Width(), r.Height(), back.Get(), r.left, r.top, SRCCOPY);
    }
    // The background is deselected again: buttons take their background pieces from it.
    CDC dc;
    dc.Attach(buffer);
    if (only) {
        only->Draw(dc);
    } else {
        for (int i = m_arrControls.GetSize() - 1; i >= 0; --i) {
            CObject* control = m_arrControls[i];
            if (!control->IsKindOf(RUNTIME_CLASS(CSkinButton))) continue;
            auto* button = static_cast<CSkinButton*>(control);
            if (!(button->GetRect() & r).IsRectEmpty()) button->Draw(dc);
        }
    }
    dc.Detach();
}

void CVelvix::ComposeAndCopy(CDC* dc, const CRect& r, CSkinButton* only, bool keyed)
{
    BitmapDc buffer(*dc, m_bmpBuffer);
    if (!buffer.Get()) return;
    Compose(buffer.Get(), r, only);
    if (keyed)
        ::TransparentImage(*dc, r.left, r.top, r.Width(), r.Height(), buffer.Get(), r.left, r.top, r.Width(),
                           r.Height(), kSkinKey);
    else
        ::BitBlt(*dc, r.left, r.top, r.Width(), r.Height(), buffer.Get(), r.left, r.top, SRCCOPY);
}

void CVelvix::Draw(CDC* dc, CRect* clip)
{
    if (!dc) return;
    const CRect paper(0, 0, m_nWidth, m_nHeight);
    const CRect r = clip ? *clip : paper;
    if (clip) ClipTo(dc, *clip);
    if (!HasBackground()) {
        FillColour(*dc, paper, PaperColour());
    } else {
        // The overlay's clip is R, which the given clip already was.
        if (m_bOverlay) DrawOverlay(dc, r);
        const CRect inside = r & paper;
        if (!inside.IsRectEmpty()) ComposeAndCopy(dc, inside, nullptr, m_bRegion || m_bOverlay);
    }
    dc->SelectClipRgn(nullptr);
}

void CVelvix::DrawAll(CDC* dc, CRect* clip)
{
    if (!dc) return;
    const CRect paper(0, 0, m_nWidth, m_nHeight);
    const CRect r = clip ? *clip : paper;
    if (clip) ClipTo(dc, *clip);
    if (!HasBackground()) {
        FillColour(*dc, paper, PaperColour());
        for (int i = 0; i < m_arrControls.GetSize(); ++i)
            if (m_arrControls[i]->IsKindOf(RUNTIME_CLASS(CSkinButton)))
                static_cast<CSkinButton*>(m_arrControls[i])->Draw(*dc);
    } else {
        const CRect inside = r & paper;
        if (!inside.IsRectEmpty()) {
            ComposeAndCopy(dc, inside, nullptr, m_bRegion != 0);
            // Buttons that draw no picture of their own end up covered by the background.
            for (int i = m_arrControls.GetSize() - 1; i >= 0; --i) {
                if (!m_arrControls[i]->IsKindOf(RUNTIME_CLASS(CSkinButton))) continue;
                auto* button = static_cast<CSkinButton*>(m_arrControls[i]);
                const CRect common = button->GetRect() & inside;
                if (common.IsRectEmpty() || button->GetLucid() == 0 || button->GetLucid() == 1) continue;
                DrawBmp3(*dc, common.left, common.top, common.Width(), common.Height());
            }
        }
    }
    dc->SelectClipRgn(nullptr);
}

void CVelvix::DrawButton(CDC* dc, CSkinButton* button)
{
    if (!dc || !button) return;
    const CRect rect = button->GetRect();
    if (!HasBackground()) {
        FillColour(*dc, rect, PaperColour());
        return;
    }
    if (m_bOverlay) {
        DrawOverlay(dc, rect);
        dc->SelectClipRgn(nullptr);
    }
    const CRect inside = rect & CRect(0, 0, m_nWidth, m_nHeight);
    if (!inside.IsRectEmpty()) ComposeAndCopy(dc, inside, button, m_bRegion || m_bOverlay);
}

void CVelvix::DrawBmp1(HDC dc, int x, int y, int width, int height)
{
    if (!Background()) {
        const RECT piece{x, y, x + width, y + height};
        ::FillRect(dc, &piece, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        return;
    }
    BitmapDc back(dc, Background());
    if (back.Get()) ::BitBlt(dc, x, y, width, height, back.Get(), x, y, SRCCOPY);
}

void CVelvix::DrawBmp1(CDC& dc, int x, int y, int width, int height)
{
    if (!Background()) {
        FillColour(dc, CRect(0, 0, width, height), PaperColour());
        return;
    }
    BitmapDc back(dc, Background());
    if (back.Get()) ::BitBlt(dc, 0, 0, width, height, back.Get(), x, y, SRCCOPY);
}

// Without a pressed background a pressed button shows the background itself.
void CVelvix::DrawBmp2(HDC dc, int x, int y, int width, int height)
{
    if (!m_bmpPressed.GetSafeHandle()) return DrawBmp1(dc, x, y, width, height);
    BitmapDc pressed(dc, m_bmpPressed);
    if (pressed.Get()) ::BitBlt(dc, x, y, width, height, pressed.Get(), x, y, SRCCOPY);
}

void CVelvix::DrawBmp2(CDC& dc, int x, int y, int width, int height)
{
    if (!m_bmpPressed.GetSafeHandle()) return DrawBmp1(dc, x, y, width, height);
    BitmapDc pressed(dc, m_bmpPressed);
    if (pressed.Get()) ::BitBlt(dc, 0, 0, width, height, pressed.Get(), x, y, SRCCOPY);
}

void CVelvix::DrawBmp3(CDC& dc, int x, int y, int width, int height)
{
    if (!Background()) {
        FillColour(dc, CRect(x, y, x + width, y + height), PaperColour());
        return;
    }
    BitmapDc back(dc, Background());
    if (back.Get()) ::BitBlt(dc, x, y, width, height, back.Get(), x, y, SRCCOPY);
}
