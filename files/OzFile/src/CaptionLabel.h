// CCaptionLabel: the file manager's caption. Yellow bold text over a copy of the dialog's pixels
// under it; a text wider than the caption moves by the scroll labels' shared rule (ScrollStep.h)
// while scrolling is enabled.
#pragma once

#include "ozafx.h"

class CCaptionLabel : public CWnd {
public:
    CCaptionLabel() = default;
    ~CCaptionLabel() override;

    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                LPVOID param = nullptr) override;
    BOOL DestroyWindow() override;

    void SetText(const CString& text);
    CString GetText() const { return m_strText; }
    void EnableScroll(int value);
    int IsScrollEnabled() const { return m_bScroll ? 1 : 0; }
    int GetOffset() const { return m_nOffset; }
    void CaptureBackground(CDC* parentDC, const CRect& rect);

protected:
    void OnPaint();
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void FreeBackground();

    CString m_strText;
    CDC m_dcBackground;
    CBitmap m_bmBackground;
    // The DC's own bitmap as a handle: a temporary object from SelectObject lives only until the
    // thread's next message, and the background is kept for the window's whole life.
    HGDIOBJ m_hOldBitmap = nullptr;
    CFont m_Font;
    int m_nOffset = 0;
    BOOL m_bScroll = TRUE;
};
