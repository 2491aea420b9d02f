// The skin's pixels under a control, copied once from the owner's DC so the control can paint over
// them without asking its parent to repaint.
#pragma once

#include "ozafx.h"

class CCapturedBackground {
public:
    CCapturedBackground() = default;
    ~CCapturedBackground() { Free(); }
    CCapturedBackground(const CCapturedBackground&) = delete;
    CCapturedBackground& operator=(const CCapturedBackground&) = delete;

    // A compatible DC and bitmap of the rectangle's size holding the owner's pixels at its corner.
    BOOL Capture(CDC* owner, const CRect& rect);
    void Free();
    BOOL IsCaptured() const { return m_DC.GetSafeHdc() != nullptr; }
    CDC* GetDC() { return &m_DC; }
    CSize GetSize() const { return m_Size; }

private:
    CDC m_DC;
    CBitmap m_Bitmap;
    HBITMAP m_hOld = nullptr;
    CSize m_Size;
};
