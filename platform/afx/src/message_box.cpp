// The framework's own message box: a small modal dialog with the text and its buttons.
#include "oz/afx/dialog.h"
#include "oz/afx/winapp.h"

namespace {

// The box's template id is its own; programs' ids are far below it.
constexpr UINT kMessageBoxTemplate = 0xFFF0;
constexpr UINT kTextId = 0xFFF1;

class CFrameworkMessageBox : public CDialog {
public:
    CFrameworkMessageBox(const AFX_DLGTEMPLATE* dialogTemplate, CWnd* owner) : CDialog(kMessageBoxTemplate, owner)
    {
        m_pInlineTemplate = dialogTemplate;
    }
};

}  // namespace

int AfxMessageBox(LPCTSTR text, UINT type, UINT)
{
    const bool withCancel = (type & 0xFu) == MB_OKCANCEL;
    // clang-format off
    AFX_DLGTEMPLATE box{kMessageBoxTemplate, WS_POPUP | WS_VISIBLE | WS_BORDER, WS_EX_TOPMOST, 200, 140, 400, 200,
                        AfxGetApp() && AfxGetApp()->m_pszAppName ? AfxGetApp()->m_pszAppName : u"",
                        nullptr, 0, {}};
    // clang-format on
    box.items.push_back({u"STATIC", text ? text : u"", kTextId, WS_VISIBLE | SS_CENTER, 0, 10, 20, 380, 100});
    if (withCancel) {
        box.items.push_back({u"BUTTON", u"OK", IDOK, WS_VISIBLE | BS_PUSHBUTTON, 0, 80, 140, 100, 40});
        box.items.push_back({u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | BS_PUSHBUTTON, 0, 220, 140, 100, 40});
    } else {
        box.items.push_back({u"BUTTON", u"OK", IDOK, WS_VISIBLE | BS_PUSHBUTTON, 0, 150, 140, 100, 40});
    }
    CFrameworkMessageBox dialog(&box, AfxGetMainWnd());
    const INT_PTR result = dialog.DoModal();
    return result == IDOK ? IDOK : IDCANCEL;
}
