#include "CapturedBackground.h"

BOOL CCapturedBackground::Capture(CDC* owner, const CRect& rect)
{
    Free();
    if (!owner || rect.Width() <= 0 || rect.Height() <= 0) return FALSE;
    if (!m_DC.CreateCompatibleDC(owner)) return FALSE;
    m_Bitmap.CreateCompatibleBitmap(owner, rect.Width(), rect.Height());
    // The DC's own bitmap by handle: the framework's wrapper for it is temporary, gone at idle.
    m_hOld = static_cast<HBITMAP>(::SelectObject(m_DC.GetSafeHdc(), m_Bitmap.m_hObject));
    m_DC.BitBlt(0, 0, rect.Width(), rect.Height(), owner, rect.left, rect.top, SRCCOPY);
    m_Size = CSize(rect.Width(), rect.Height());
    return TRUE;
}

void CCapturedBackground::Free()
{
    if (m_DC.GetSafeHdc()) {
        if (m_hOld) ::SelectObject(m_DC.GetSafeHdc(), m_hOld);
        m_DC.DeleteDC();
    }
    m_Bitmap.DeleteObject();
    m_hOld = nullptr;
    m_Size = CSize(0, 0);
}
