// Data exchange between dialog members and controls, and its validation messages.
#include "oz/afx/dialog.h"

IMPLEMENT_DYNAMIC(CUserException, CException)

void AfxThrowUserException() { throw new CUserException(); }

HWND CDataExchange::PrepareCtrl(int id)
{
    // The id is kept so Fail can focus the control whose check went wrong.
    m_idLastControl = static_cast<UINT>(id);
    return ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
}

void CDataExchange::Fail()
{
    // Focus moves only in the saving direction, when the user must correct the field.
    if (m_bSaveAndValidate && m_idLastControl) {
        if (const HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, static_cast<int>(m_idLastControl)))
            ::SetFocus(control);
    }
    // This throws, so nothing after a Fail call runs. CDialog::UpdateData catches the exception
    // and returns FALSE.
    AfxThrowUserException();
}

namespace {

// A whole number with optional blanks around it and an optional sign ("%3d" output reads back).
bool ParseInt(const CString& text, long long& value)
{
    CString trimmed(text);
    trimmed.Trim();
    const int length = trimmed.GetLength();
    int i = 0;
    bool negative = false;
    if (i < length && (trimmed[i] == u'-' || trimmed[i] == u'+')) {
        negative = trimmed[i] == u'-';
        ++i;
    }
    // An empty text or a lone sign is rejected.
    if (i >= length) return false;
    value = 0;
    for (; i < length; ++i) {
        const TCHAR c = trimmed[i];
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
        // Parsing stops once the magnitude passes 0xFFFFFFFF, so the running value cannot overflow
        // long long.
        if (value > 0xFFFFFFFFll) return false;
    }
    // The sign is applied last: " -12 " parses 12 and becomes -12.
    if (negative) value = -value;
    return true;
}

CString ControlText(HWND control)
{
    CString text;
    // A handle with no window object yields empty text, which ParseInt then rejects.
    if (CWnd* window = CWnd::FromHandle(control)) window->GetWindowText(text);
    return text;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    const HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        long long parsed = 0;
        // Both a parse failure and a value outside int's range lead to the same message and Fail.
        if (!ParseInt(ControlText(control), parsed) || parsed < INT32_MIN || parsed > INT32_MAX) {
            AfxMessageBox(u"Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
            dx->Fail();
        }
        // Reached only on success, since Fail throws.
        value = static_cast<int>(parsed);
    } else {
        CString text;
        text.Format(u"%d", value);
        ::SetWindowText(control, text);
    }
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    const HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        long long parsed = 0;
        // Negative numbers are rejected. Anything ParseInt accepts, up to 0xFFFFFFFF, fits UINT.
        if (!ParseInt(ControlText(control), parsed) || parsed < 0) {
            AfxMessageBox(u"Please enter a positive integer.", MB_OK | MB_ICONEXCLAMATION);
            dx->Fail();
        }
        value = static_cast<UINT>(parsed);
    } else {
        CString text;
        text.Format(u"%u", value);
        ::SetWindowText(control, text);
    }
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    // Text is copied as is in either direction, with no check.
    const HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = ControlText(control);
    else
        ::SetWindowText(control, value);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue)
{
    // Checks run only while saving; loading the controls never fails here.
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
    CString text;
    text.Format(u"Please enter an integer between %d and %d.", minValue, maxValue);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    // A string at exactly maxChars passes; one character more fails.
    if (!dx->m_bSaveAndValidate || value.GetLength() <= maxChars) return;
    CString text;
    text.Format(u"Please enter no more than %d characters.", maxChars);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}
