// The caption: a skin custom control that shows the name of the current file on its background
// picture, scrolling from right to left in a loop when the name is wider than the control. A tap
// plays the click and runs the program's handler (the text reader opens its chooser).
#pragma once

#include <functional>

#include "Velvix.h"
#include "ozafx.h"

class CCaptionCtrl : public CSkinCustom {
public:
    static constexpr UINT_PTR kScrollTimer = 1;
    static constexpr UINT kScrollInterval = 300;
    static constexpr int kScrollStep = 5;

    explicit CCaptionCtrl(CString background = u"\\NAND Flash\\skin\\OzText\\img\\filename_bg.bmp");
    ~CCaptionCtrl() override;

    // The base initialisation, then the control's own child window over the rectangle.
    void Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect) override;

    // Shows the name part of the path (an empty path: only the background).
    void SetPath(const CString& path);
    void RestartScroll();
    // What a tap does after the click.
    void SetTapHandler(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    CRect m_rcClient;
    CString m_strPath;
    CString m_strName;
    CSize m_szText;
    UINT_PTR m_nTimerID = 0;
    int m_nOffset = 0;
    BOOL m_bScroll = FALSE;
    CFont m_Font;

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CString m_strBackground;
    std::function<void()> m_onTap;
};
