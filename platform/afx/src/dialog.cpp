// CDialog: creation from a template, the modal loop, ending, and the dialog class's own handling.
#include "oz/afx/dialog.h"
#include "oz/afx/winapp.h"
#include "wnd_state.h"

using namespace oz::afx;

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace oz::afx {

// The dialog class: WM_CLOSE is the Cancel command, as the device's dialogs do it.
LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        ::SendMessage(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    if (message == WM_INITDIALOG) return TRUE;
    return ::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace oz::afx

namespace {

// An ended modal dialog leaves the screen, handing the activation back to its owner.
void HideEnded(HWND dialog)
{
    const HWND owner = ::GetWindow(dialog, GW_OWNER);
    if (owner && ::GetActiveWindow() == dialog) ::SetActiveWindow(owner);
    ::SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

}  // namespace

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_lpszTemplateName(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    if (m_hWnd) DestroyWindow();
    if (m_hTemplateFont) ::DeleteObject(m_hTemplateFont);
}

BOOL CDialog::CreateFromTemplate(const AFX_DLGTEMPLATE& t, HWND owner, bool modal)
{
    const RECT frame = AfxDialogUnitsToPixels(t, RECT{t.x, t.y, t.x + t.cx, t.y + t.cy});
    if (t.fontFace && !m_hTemplateFont)
        m_hTemplateFont = ::CreateFont(-((t.fontPoints * 96 + 36) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                       0, 0, DEFAULT_QUALITY, 0, t.fontFace);
    m_bModal = modal;
    if (!CWnd::CreateEx(t.exStyle, WC_DIALOG, t.title, t.style & ~WS_VISIBLE, frame.left, frame.top,
                        frame.right - frame.left, frame.bottom - frame.top, owner, nullptr))
        return FALSE;
    HWND first = nullptr;
    for (const AFX_DLGITEM& item : t.items) {
        const RECT r = AfxDialogUnitsToPixels(t, RECT{item.x, item.y, item.x + item.cx, item.y + item.cy});
        const HWND control = ::CreateWindowEx(
            item.exStyle, item.className, item.text, item.style | WS_CHILD, r.left, r.top, r.right - r.left,
            r.bottom - r.top, m_hWnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), nullptr, nullptr);
        if (!control) {
            DestroyWindow();
            return FALSE;
        }
        if (m_hTemplateFont) ::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_hTemplateFont), FALSE);
        if (!first && (item.style & WS_VISIBLE)) first = control;
    }
    if (::SendMessage(m_hWnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) && first && ::IsWindow(first))
        ::SetFocus(first);
    if (!m_hWnd) return FALSE;  // OnInitDialog ended it
    if (!modal && (t.style & WS_VISIBLE)) ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_lpszTemplateName = templateId;
    m_pParentWnd = parent;
    const AFX_DLGTEMPLATE* found = m_pInlineTemplate ? m_pInlineTemplate : AfxFindDialogTemplate(templateId);
    const AFX_DLGTEMPLATE fallback = AfxDefaultDialogTemplate(templateId);
    return CreateFromTemplate(found ? *found : fallback, HwndOf(parent), false);
}

INT_PTR CDialog::DoModal()
{
    // The owner is the parent's top-level window, else the main window; it stays disabled while
    // the dialog runs.
    HWND owner = HwndOf(m_pParentWnd);
    if (!owner && AfxGetMainWnd() != this) owner = HwndOf(AfxGetMainWnd());
    while (owner && (::GetWindowLong(owner, GWL_STYLE) & static_cast<LONG>(WS_CHILD))) owner = ::GetParent(owner);
    const bool disabledOwner = owner && ::IsWindowEnabled(owner) && !::EnableWindow(owner, FALSE);

    m_nModalResult = -1;
    m_bContinueModal = true;
    const AFX_DLGTEMPLATE* found = m_pInlineTemplate ? m_pInlineTemplate : AfxFindDialogTemplate(m_lpszTemplateName);
    const AFX_DLGTEMPLATE fallback = AfxDefaultDialogTemplate(m_lpszTemplateName);
    if (CreateFromTemplate(found ? *found : fallback, owner, true)) {
        if (m_bContinueModal) RunModalLoop();
        if (m_hWnd) HideEnded(m_hWnd);
    }
    if (disabledOwner) ::EnableWindow(owner, TRUE);
    if (m_hWnd) DestroyWindow();
    m_bModal = false;
    return m_nModalResult;
}

BOOL CDialog::RunModalLoop()
{
    bool showWhenIdle = !(GetStyle() & WS_VISIBLE);
    MSG msg{};
    while (m_bContinueModal) {
        if (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Idle: show the dialog once its first messages are done (as a hidden one would never
            // be tapped), and drop the temporary objects.
            if (showWhenIdle && m_hWnd) {
                showWhenIdle = false;
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                continue;
            }
            AfxDeleteTempObjects();
        }
        const BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        if (got == -1) continue;
        if (!got) {
            // The program is ending: the outer loop must see the quit too.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_bContinueModal = false;
            break;
        }
        PumpMessage(msg);
        if (!m_hWnd) m_bContinueModal = false;  // destroyed by a handler
    }
    return TRUE;
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    if (m_bModal) {
        m_bContinueModal = false;
        if (m_hWnd) {
            // Gone from the screen now, not when the loop unwinds: a dialog that ends while a
            // newer one runs its loop over this one's would stay visible under it until then.
            HideEnded(m_hWnd);
            ::PostMessage(m_hWnd, WM_NULL, 0, 0);  // wakes the loop
        }
    } else if (m_hWnd) {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_INITDIALOG && !FindMessageEntry(message, 0, 0, AfxEntryKind::Message)) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) { return CWnd::PreTranslateMessage(msg); }
