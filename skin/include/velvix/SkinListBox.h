// The list of the skinned screens: a child window over the system list box that keeps the
// strings and per-item colours in the control but paints everything itself and runs its own
// single selection and top item.
#pragma once

#include <memory>

#include "ozafx.h"

class CVelvix;

// Notification codes of a list's WM_COMMAND (high word of wParam; lParam is the list window).
inline constexpr WORD SKN_LIST_SELECT = 0;
inline constexpr WORD SKN_LIST_DBLCLK = 1;

// The window style the skin gives every list.
inline constexpr DWORD SKIN_LIST_STYLE = 0x50000161;

class CSkinListBox : public CListBox {
    DECLARE_DYNCREATE(CSkinListBox)
public:
    CSkinListBox();
    ~CSkinListBox() override;

    void Init(CVelvix* manager, CString& folder, CString& title, CRect& rect, CString& normal, CString& selected,
              CString& faceName, int height, COLORREF text, COLORREF back, COLORREF selText, COLORREF selBack,
              unsigned int id);

    void SetColor(COLORREF text, COLORREF back, COLORREF selText, COLORREF selBack);
    // 0 gives the item the list's text colour again.
    void SetItemColor(int index, COLORREF colour);
    void SetMargin(int extraHeight, int textIndent);
    int GetItemHeight(int index) const;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;

    virtual void OnPaint();
    virtual void OnTimer(UINT_PTR id);
    virtual int GetCurSel();
    virtual int SetCurSel(int index);
    virtual int GetSel(int index);
    virtual int SetSel(int index, int select);
    virtual int GetTopIndex();
    virtual int SetTopIndex(int index);

    // The row under a client point, counted from the top index (0 = top row), or -1.
    int ItemFromPoint2(CPoint& point);
    // Selection by a point; 1 when the point was on an item.
    int LbnSelchange(CPoint& point, bool tap);

    void LoadNormalBmp();
    void LoadSelBmp();

    CRect& GetRect() { return m_rcList; }
    unsigned int GetID() const { return m_nID; }
    CString& GetTitle() { return m_strTitle; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    LRESULT OnResetContent(WPARAM wParam, LPARAM lParam);
    BOOL OnSelchangeReflect();
    DECLARE_MESSAGE_MAP()

private:
    friend class CVelvix;

    // The pointer where it is now, in client coordinates (the message's point when the system
    // cannot tell).
    CPoint PointerPoint(CPoint fallback) const;
    // One item's row: its text clipped to the row, the selected one with its bar and scrolling.
    void DrawItemRow(CDC& dc, int index, const CRect& client, int top, int height);

    CString m_strFolder;
    CBitmap m_bmpNormal;
    CString m_strNormal;
    CString m_strSelected;
    CBitmap m_bmpSelected;
    CVelvix* m_pManager = nullptr;
    int m_nNormalWidth = 0, m_nNormalHeight = 0;
    int m_nSelWidth = 0, m_nSelHeight = 0;
    BOOL m_bTracking = FALSE;
    CRect m_rcList;
    unsigned int m_nID = 0;
    CFont m_font;
    LOGFONT m_logFont{};
    CString m_strTitle;
    int m_nScrollOffset = 0;
    int m_nScrollItem = -1;
    int m_nCountSnapshot = 0;
    int m_nCurSel = -1;
    int m_nTopIndex = 0;
    int m_nExtraHeight = 0;
    int m_nTextIndent = 0;
    COLORREF m_crText = 0, m_crBack = 0, m_crSelText = 0, m_crSelBack = 0;
    // False once the list is freed: a host may destroy its window, and the list goes with it,
    // while handling the list's notification.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
