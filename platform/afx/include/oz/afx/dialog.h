// Dialogs: windows of the dialog class built from a template (our own small tables, found by
// resource id), run modally (DoModal: a nested message loop with the owner disabled) or
// modelessly (Create), with data exchange between members and controls.
#pragma once

#include <initializer_list>
#include <vector>

#include "oz/afx/exceptions.h"
#include "oz/afx/wnd.h"

// ---- Templates --------------------------------------------------------------------------------
// One control of a template. Positions are in dialog units unless the template says pixels.
struct AFX_DLGITEM {
    LPCTSTR className;  // "BUTTON", "EDIT", "STATIC", "LISTBOX" or a registered class
    LPCTSTR text;
    UINT id;
    DWORD style;  // WS_CHILD is added
    DWORD exStyle;
    int x, y, cx, cy;
};

struct AFX_DLGTEMPLATE {
    UINT id;  // the resource id the dialog names
    DWORD style;
    DWORD exStyle;
    int x, y, cx, cy;
    LPCTSTR title;
    LPCTSTR fontFace;  // null: positions are pixels
    int fontPoints;
    std::vector<AFX_DLGITEM> items;
};

// Adds a template to the program's table (usable from static initialisers); a later one with
// the same id replaces it. Returns TRUE.
BOOL AfxRegisterDialogTemplate(const AFX_DLGTEMPLATE& dialogTemplate);
// The program's template, or null.
const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT id);
// A dialog whose id has no template: a full-screen 800 × 480 pop-up without controls, untitled.
AFX_DLGTEMPLATE AfxDefaultDialogTemplate(UINT id);

// Registers templates from a static initialiser: `static AfxDialogTemplates s{{...}, {...}};`
struct AfxDialogTemplates {
    AfxDialogTemplates(std::initializer_list<AFX_DLGTEMPLATE> templates)
    {
        for (const auto& t : templates) AfxRegisterDialogTemplate(t);
    }
};

// Converts dialog units of a template to pixels with the template's font.
RECT AfxDialogUnitsToPixels(const AFX_DLGTEMPLATE& dialogTemplate, const RECT& units);

// ---- Data exchange ----------------------------------------------------------------------------
// Thrown by a failed exchange; UpdateData catches it and returns FALSE.
class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException() = default;
};
[[noreturn]] void AfxThrowUserException();

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    UINT m_idLastControl = 0;
    // The control taking part now; its window.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    // Ends the exchange (after a message was shown), with the focus on the last control.
    [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);

// The framework's own message box: a modal dialog with the text and OK (and Cancel for
// MB_OKCANCEL), owned by the main window. Returns IDOK or IDCANCEL.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);

// ---- CDialog ----------------------------------------------------------------------------------
class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
    DECLARE_MESSAGE_MAP()
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally: IDOK, IDCANCEL, the EndDialog value, or -1 when the dialog could
    // not be made. A WM_QUIT met in the loop ends it (and is posted again for the outer loop).
    virtual INT_PTR DoModal();
    // Modeless; also parentless, and as a child of another process's window.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    using CWnd::Create;
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_nIDHelp = 0;
    UINT m_lpszTemplateName = 0;  // the template id
    CWnd* m_pParentWnd = nullptr;

protected:
    // Makes the window and its controls, sends WM_INITDIALOG; owner is the owner window.
    BOOL CreateFromTemplate(const AFX_DLGTEMPLATE& dialogTemplate, HWND owner, bool modal);
    BOOL RunModalLoop();

    bool m_bModal = false;
    bool m_bContinueModal = false;
    INT_PTR m_nModalResult = -1;
    HFONT m_hTemplateFont = nullptr;
    // A template given by the program rather than the table (the message box).
    const AFX_DLGTEMPLATE* m_pInlineTemplate = nullptr;
};
