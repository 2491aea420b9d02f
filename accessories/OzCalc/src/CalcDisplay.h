// The calculator's two displays: the number (child 5000) and the memory mark (child 5001), drawn
// in yellow over the skin's pixels they captured.
#pragma once

#include "ozafx.h"

class CCalcDisplay : public CWnd {
public:
    CCalcDisplay() = default;
    ~CCalcDisplay() override;

    BOOL Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                LPVOID param = nullptr) override;
    BOOL DestroyWindow() override;

    void SetText(const CString& text);
    const CString& GetText() const { return m_strText; }
    void SetFontHeight(int height);
    // Copies the parent's picture under the rectangle from its DC.
    void CaptureBackground(CDC* dc, const CRect& rect);

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void MakeFont(int height);
    void FreeBackground();

    CString m_strText;
    CDC m_dcBackground;
    CBitmap m_hbmBackground;
    // The DC's own bitmap as a handle: a temporary object from SelectObject lives only until the
    // thread's next message, and the background is kept for the window's whole life.
    HGDIOBJ m_hOldBitmap = nullptr;
    CFont m_font;
};
