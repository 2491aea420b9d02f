#include "CapturedBackground.h"

BOOL CCapturedBackground::Capture(CDC* owner, const CRect& rect)
{
    Free();
    if (!owner || rect.Width() <= 0 || rect.Height() <= 0) return FALSE;
    if (!m_DC.CreateCompatibleDC(owner)) return FALSE;
    m_Bitmap.CreateCompatibleBitmap(owner, rect.Width(), rect.Height());
    m_hOld = ::SelectObject(m_DC.GetSafeHdc(), m_Bitmap.GetSafeHandle());
    m_DC.BitBlt(0, 0, rect.Width(), rect.Height(), owner, rect.left, rect.top, SRCCOPY);
    m_Size = CSize(rect.Width(), rect.Height());
    return TRUE;
}

void CCapturedBackground::Free()
{
    if (m_DC.GetSafeHdc()) {
        ::SelectObject(m_DC.GetSafeHdc(), m_hOld);
        m_DC.DeleteDC();
    }
    m_Bitmap.DeleteObject();
    m_hOld = nullptr;
    m_Size = CSize(0, 0);
}
