// Control objects over the system window classes. Created with Create (or attached to a
// template's control with SubclassDlgItem), they pass everything their maps leave to the
// class's own behaviour.
#pragma once

#include "oz/afx/wnd.h"

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // Declaring Create here would hide every CWnd::Create overload, so the using-declaration that
    // follows brings them back into scope. The id defaults to 0xFFFF when the caller gives none.
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    using CWnd::Create;
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    // Like CStatic, this adds its own Create and keeps the CWnd overloads visible with the
    // using-declaration.
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;
    // Returns the BM_GETCHECK result cut to int: unchecked, checked, or the third state of a
    // three-state box.
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    // A non-zero value draws the button as pushed, and zero releases it; this changes the look,
    // not the check.
    void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(pushed)); }
    // Owner-drawn buttons draw here (reflected WM_DRAWITEM).
    void DrawItem(LPDRAWITEMSTRUCT item) override;
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
    void SetReadOnly(BOOL readOnly = TRUE) { SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly)); }
    // The default 0 is passed through unchanged, and EM_LIMITTEXT treats 0 as the largest limit
    // rather than as no characters.
    void LimitText(int maxChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxChars)); }
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    // Returns the zero-based index where the string landed, which in a sorted list need not be the
    // last one. A negative result is the list box's error or out-of-space code.
    int AddString(LPCTSTR text)
    {
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    // Unlike AddString, this places the string at the given index even in a sorted list. An index
    // of -1 appends it.
    int InsertString(int index, LPCTSTR text)
    {
        return static_cast<int>(
            SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    // Returns the number of items left, or the error code when the index is past the end.
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    // No buffer size is passed, so the buffer must hold GetTextLen(index) characters plus the
    // terminator.
    int GetText(int index, LPTSTR buffer) const
    {
        return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
    }
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    // Each item has one pointer-sized slot. GetItemDataPtr and SetItemDataPtr reinterpret the same
    // slot, so an item holds a number or a pointer, never both, and the list box never frees what
    // it points to.
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    int GetItemHeight(int index) const
    {
        return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
    }
    // The height is cut to a WORD in the low half of lParam, so 300 stays 300 but 70000 becomes
    // 4464.
    int SetItemHeight(int index, UINT height)
    {
        return static_cast<int>(
            SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(static_cast<WORD>(height), 0)));
    }
    // Returns -1 when no item is selected, so check it before using the result as an index.
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
    int GetItemRect(int index, LPRECT rect) const
    {
        return static_cast<int>(
            SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    // The search begins after startAfter; -1 searches from the first item and wraps past the end.
    // Returns -1 when nothing matches.
    int FindStringExact(int startAfter, LPCTSTR text) const
    {
        return static_cast<int>(
            SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    // The item under a client point in the low word; the high word is 1 when the point lies
    // outside every item.
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;

    // Owner-drawn lists draw and measure here (reflected WM_DRAWITEM/WM_MEASUREITEM).
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
};
