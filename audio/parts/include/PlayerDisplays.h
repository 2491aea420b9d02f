// The player's small display controls, each placed over a skin placeholder and painting on its
// own copy of the skin beneath (CaptureBackground first, then MoveWindow):
//   CBitrateDisplay  (2101)  "128 Kbps / 44 Khz"
//   CPlayTimeDisplay (2100)  "03:07/04:45" from the digit strip
//   CScrollLabel     (2102, 2104, the equaliser's values)  one line that scrolls 5 px per 200 ms
//                     when wider than the control
// A control painted before its background was captured draws nothing.
#pragma once

#include "CapturedBackground.h"
#include "ImageLoader.h"
#include "ScrollStep.h"
#include "ozafx.h"

// What the three share: the owner creates each as Create(WS_VISIBLE, empty rectangle, owner, id).
class CDisplayControl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return Create(nullptr, _T(""), style | WS_CHILD, rect, parent, id);
    }
};

class CBitrateDisplay : public CDisplayControl {
public:
    CBitrateDisplay();
    ~CBitrateDisplay() override;

    void SetBitrate(int kbps) { m_nBitrate = kbps; }
    // Held in kHz: 22050 is 22.
    void SetSampleRate(int hz) { m_nSampleRate = hz / 1000; }
    int GetBitrate() const { return m_nBitrate; }
    int GetSampleRate() const { return m_nSampleRate; }
    void CaptureBackground(CDC* dc, CRect rect);
    void Redraw();
    // The text Redraw writes.
    CString GetText() const;
    BOOL DestroyWindow() override;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    int m_nBitrate = 0;
    int m_nSampleRate = 0;
    CCapturedBackground m_Background;
    CFont m_Font;
    CCapturedBackground m_BackBuffer;
};

class CPlayTimeDisplay : public CDisplayControl {
public:
    CPlayTimeDisplay();
    ~CPlayTimeDisplay() override;

    void SetCurrentTime(CTimeSpan time) { m_CurrentTime = time; }
    void SetTotalTime(CTimeSpan time) { m_TotalTime = time; }
    CTimeSpan GetCurrentTime() const { return m_CurrentTime; }
    CTimeSpan GetTotalTime() const { return m_TotalTime; }
    void CaptureBackground(CDC* dc, CRect rect);
    void Redraw();
    BOOL DestroyWindow() override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void DrawNumber(HDC dc, int x, int value);
    void DrawNarrowDigit(HDC dc, int x, int digit);
    void DrawHours(HDC dc, int x, CTimeSpan time);

    CTimeSpan m_CurrentTime;
    CTimeSpan m_TotalTime;
    CCapturedBackground m_Background;
    CCapturedBackground m_BackBuffer;
    CImageLoader m_Digits;
    CImageLoader m_Colon;
    CImageLoader m_Slash;
};

class CScrollLabel : public CDisplayControl {
public:
    static constexpr int kScrollStep = oz::browsing::kScrollStep;
    static constexpr UINT kScrollMs = oz::browsing::kScrollMs;

    CScrollLabel();
    ~CScrollLabel() override;

    using CDisplayControl::Create;
    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                LPVOID param = nullptr) override;
    BOOL DestroyWindow() override;

    void SetTitle(const CString& title);
    // Seen at the next SetTitle.
    void SetArtist(const CString& artist) { m_strArtist = artist; }
    void SetTextColor(COLORREF colour) { m_TextColor = colour; }
    void SetAlign(UINT format) { m_nAlign = format; }
    void SetFontHeight(int height);
    void EnableScroll(BOOL enable);
    BOOL IsScrollEnabled() const { return m_bScroll ? 1 : 0; }
    void CaptureBackground(CDC* dc, CRect rect);
    void Compose();

    CString GetText() const { return m_strText; }
    int GetScrollOffset() const { return m_nOffset; }
    BOOL IsScrolling() const { return m_nTimer != 0; }

protected:
    void OnPaint();
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    CString m_strTitle;
    CString m_strArtist;
    CString m_strText;
    UINT m_nAlign = DT_CENTER;
    CCapturedBackground m_Background;
    COLORREF m_TextColor = RGB(255, 255, 255);
    int m_nOffset = 0;
    UINT_PTR m_nTimer = 0;
    CFont m_Font;
    BOOL m_bScroll = TRUE;
};
