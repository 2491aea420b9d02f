// The control objects over the system classes.
#include <string>

#include "oz/afx/controls.h"

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Each Create passes its system class name to CWnd::Create; the edit and list box start with
    // empty text.
    return CWnd::Create(WC_STATIC, text, style, rect, parent, id);
}

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_BUTTON, caption, style, rect, parent, id);
}

// The default owner-draw handler draws nothing.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_EDIT, u"", style, rect, parent, id);
}

void CEdit::SetSel(int start, int end, BOOL)
{
    // start goes through INT_PTR, so -1 sign-extends into WPARAM instead of becoming a small
    // positive value.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(start)), end);
}

void CEdit::GetSel(int& start, int& end) const
{
    DWORD s = 0;
    DWORD e = 0;
    // EM_GETSEL is given the addresses of two DWORDs, which it fills with the selection's start
    // and end.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo)
{
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_LISTBOX, u"", style, rect, parent, id);
}

void CListBox::GetText(int index, CString& text) const
{
    const int length = GetTextLen(index);
    // A negative length means there is no such item, so the result is emptied instead of sizing a
    // buffer from it.
    if (length < 0) {
        text.Empty();
        return;
    }
    // The extra unit is for the terminator, and only the copied count (0 when nothing came back)
    // goes into the CString.
    std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
    const int copied = GetText(index, buffer.data());
    text = CString(buffer.data(), copied > 0 ? copied : 0);
}

UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    // Each coordinate is cut to 16 bits to fit MAKELPARAM.
    const auto result = static_cast<DWORD>(
        SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y))));
    // The low word of the answer is the nearest item; a nonzero high word marks the point as
    // outside every item.
    outside = HIWORD(result) != 0;
    return LOWORD(result);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
