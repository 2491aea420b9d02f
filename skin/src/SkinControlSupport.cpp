/*
 * Helpers shared by the skinned list and slider: load a picture through CVelvix with its size,
 * stretch it whole onto a DC, send WM_COMMAND notices to the parent, and redraw at once. Use
 * SkinBackBuffer in order: construct, check Ready, draw into DC(), then CopyTo.
 */
#include "SkinControlSupport.h"

#include "Velvix.h"

namespace velvix {

bool LoadSkinPicture(CWnd* window, const CString& folder, const CString& name, CBitmap& picture, int& width,
                     int& height)
{
    // Freed first, so a failed load leaves no picture while width and height keep their old
    // values.
    picture.DeleteObject();
    HBITMAP loaded = CVelvix::LoadDIBitmap(window, CVelvix::MergePath(folder, name));
    if (!loaded) return false;
    picture.Attach(loaded);
    BITMAP info{};
    picture.GetBitmap(&info);
    width = static_cast<int>(info.bmWidth);
    height = static_cast<int>(info.bmHeight);
    return true;
}

void StretchSkinPicture(CDC& dc, const CRect& target, CBitmap& picture, int width, int height)
{
    // No target or no picture size means nothing is drawn, and StretchBlt never gets a zero-sized
    // source.
    if (target.IsRectEmpty() || width <= 0 || height <= 0) return;
    CDC source;
    if (!source.CreateCompatibleDC(&dc)) return;
    const HGDIOBJ previous = source.SelectObject(picture.GetSafeHandle());
    dc.StretchBlt(target.left, target.top, target.Width(), target.Height(), &source, 0, 0, width, height, SRCCOPY);
    // Selected out again before the memory DC is deleted.
    source.SelectObject(previous);
}

void NotifySkinHost(const CWnd& control, WORD code)
{
    const HWND window = control.GetSafeHwnd();
    const auto id = static_cast<WORD>(::GetDlgCtrlID(window));
    ::SendMessage(::GetParent(window), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(window));
}

void RedrawSkinControl(CWnd& control)
{
    if (!control.GetSafeHwnd()) return;
    control.Invalidate(FALSE);
    control.UpdateWindow();
}

SkinBackBuffer::SkinBackBuffer(CDC& target, int width, int height) : m_nWidth(width), m_nHeight(height)
{
    // On any failure m_bReady stays false, and then CopyTo and the destructor do nothing.
    if (width <= 0 || height <= 0 || !m_dc.CreateCompatibleDC(&target)) return;
    if (!m_bitmap.CreateCompatibleBitmap(&target, width, height)) return;
    m_previous = m_dc.SelectObject(m_bitmap.GetSafeHandle());
    m_bReady = true;
}

SkinBackBuffer::~SkinBackBuffer()
{
    if (m_bReady) m_dc.SelectObject(m_previous);
}

void SkinBackBuffer::CopyTo(CDC& target, int x, int y)
{
    if (Ready()) target.BitBlt(x, y, m_nWidth, m_nHeight, &m_dc, 0, 0, SRCCOPY);
}

}  // namespace velvix
