// CMessageDlg: the skinned message box of every program, its eight kinds, its timers and keys.
#include <array>

#include "AppVocabulary.h"
#include "OzUtil.h"
#include "OzUtilSkin.h"
#include "RegisteredMessages.h"
#include "Velvix.h"

namespace {

// Where every box stands, whatever its template says: the re-raising restores it.
constexpr int kBoxX = 210;
constexpr int kBoxY = 43;
constexpr int kBoxWidth = 379;
constexpr int kBoxHeight = 394;

constexpr UINT_PTR MSGBOX_TIMER_START = 1;
constexpr UINT_PTR MSGBOX_TIMER_COUNTDOWN = 2;
constexpr UINT_PTR MSGBOX_TIMER_TOPMOST = 3;
constexpr UINT_PTR MSGBOX_TIMER_AUTOCLOSE = 4;

constexpr int kCountdownSeconds = 10;

// The skin of each MsgBoxType, by value.
constexpr std::array<const TCHAR*, 8> kTemplates = {
    _T("critical.TPL"), _T("warning.TPL"),  _T("infomation.TPL"),       _T("question.TPL"),
    _T("question.TPL"), _T("critical.TPL"), _T("warning_nobutton.TPL"), _T("info_nobutton.TPL"),
};

// The library's one modeless box, made on first use and never destroyed as an object: a box
// destroyed among the program's static objects at exit would do so after the window and drawing
// layers have gone.
CMessageDlg& ModelessBox()
{
    static CMessageDlg* const box = new CMessageDlg(nullptr);
    return *box;
}

// A modeless box still open when its thread ends (the program's exit) goes first: the thread's
// objects go in the reverse order of their making, and this one is made after the thread's
// window layer, so the box's window is destroyed while that layer still stands.
struct ModelessCloser {
    ~ModelessCloser() { CMessageDlg::OzMessageBoxModelessClose(); }
};

// WM_CLOSE with this wParam: a newer box of another program closes this one.
constexpr WPARAM kClosedByNewerBox = 0x4F5A;

// The full-screen shield under a MSGBOX_CRITICAL_MODAL box takes every tap outside it. It is as
// dark as the skins' own screens: a light one would glare over the whole display at night.
constexpr COLORREF kShieldColour = RGB(0x0E, 0x12, 0x17);

class CMessageShield : public CWnd {
protected:
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, kShieldColour);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMessageShield, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

}  // namespace

BEGIN_MESSAGE_MAP(CMessageDlg, CDialog)
    ON_COMMAND(IDC_MSG_OK, OnOk)
    ON_COMMAND(IDC_MSG_CANCEL, OnCancel)
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzMain)
    ON_WM_TIMER()
    ON_WM_ACTIVATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_PAINT()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMessageDlg::CMessageDlg(CWnd* parent) : CDialog(IDD_MESSAGEDLG, parent) {}

CMessageDlg::~CMessageDlg()
{
    // Destroyed here, while this class's handlers still take the window's last messages.
    if (m_hWnd) DestroyWindow();
}

void CMessageDlg::SetMessage(CString text, UINT type)
{
    m_strText = std::move(text);
    m_nType = type;
}

int CMessageDlg::OzMessageBox(CString text, int type, CWnd* parent)
{
    CMessageDlg box(parent);
    box.SetMessage(std::move(text), static_cast<UINT>(type));
    return static_cast<int>(box.DoModal());
}

int CMessageDlg::OzMessageBoxModeless(CString text, int type)
{
    thread_local ModelessCloser closer;
    CMessageDlg& box = ModelessBox();
    // A second call before the close replaces the box instead of losing its window.
    if (box.m_hWnd) box.DestroyWindow();
    box.SetMessage(std::move(text), static_cast<UINT>(type));
    return box.Create(IDD_MESSAGEDLG, nullptr);
}

void CMessageDlg::OzMessageBoxModelessClose()
{
    CMessageDlg& box = ModelessBox();
    if (box.m_hWnd) box.DestroyWindow();
}

CString CMessageDlg::CountdownText(int seconds)
{
    CString text;
    text.Format(_T("%d"), seconds);
    return text + _T("초 후에 자동 종료 됩니다.\n\n종료하시겠습니까?");
}

void CMessageDlg::RaiseBox() { SetWindowPos(&wndTopMost, kBoxX, kBoxY, kBoxWidth, kBoxHeight, SWP_SHOWWINDOW); }

BOOL CMessageDlg::OnInitDialog()
{
    // The base dialog's initialisation is left out on purpose: the box has no data exchange and
    // sets no focus of its own.
    // Only this program's own boxes have window objects here.
    if (const HWND open = ::FindWindow(nullptr, kMessageBoxWindowName))
        ::PostMessage(open, WM_CLOSE, CWnd::FromHandlePermanent(open) ? 0 : kClosedByNewerBox, 0);
    SetWindowText(kMessageBoxWindowName);
    RaiseBox();
    ModifyStyleEx(0, WS_EX_NOACTIVATE);

    m_pSkin = new CVelvix(this);
    const bool skinned = m_nType < kTemplates.size() && m_pSkin->Load(ozutil::SkinPath(kTemplates[m_nType]));

    switch (m_nType) {
    case MSGBOX_QUESTION_TIMEOUT:
        SetTimer(MSGBOX_TIMER_START, 10);
        m_nSeconds = kCountdownSeconds;
        m_strText = CountdownText(m_nSeconds);
        break;
    case MSGBOX_CRITICAL_MODAL:
        SetTimer(MSGBOX_TIMER_TOPMOST, 10);
        m_pShield = new CMessageShield;
        m_pShield->CreateEx(WS_EX_TOPMOST, _T("STATIC"), _T(""), WS_VISIBLE, 0, 0, 800, 480, nullptr,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(IDC_MSG_SHIELD)));
        break;
    case MSGBOX_WARNING_AUTOCLOSE: SetTimer(MSGBOX_TIMER_AUTOCLOSE, 3000); break;
    default: break;
    }

    // A skin without a text area (or no skin at all) still shows the text: over the whole box.
    CSkinCustom* area = skinned ? m_pSkin->GetCustom(IDC_MSG_TEXT) : nullptr;
    if (area) {
        m_rcText = area->GetRect();
    } else {
        GetClientRect(&m_rcText);
    }

    // The skin's buttons answer the box; the template's own two stay only as the answers of a box
    // whose skin could not be loaded, and never on the kinds that have no buttons.
    if (skinned || m_nType == MSGBOX_WARNING_AUTOCLOSE || m_nType == MSGBOX_INFO_NOBUTTON) {
        for (const UINT id : {IDC_MSG_OK, IDC_MSG_CANCEL})
            if (const HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::ShowWindow(button, SW_HIDE);
    }

    m_bReady = TRUE;
    SetForegroundWindow();
    return TRUE;
}

void CMessageDlg::DoDataExchange(CDataExchange*) {}

void CMessageDlg::End(int result)
{
    EndDialog(result);
    // An ended modal box may wait under a newer one until that one's loop unwinds: without its
    // name the keys and the next box find the box that is open, not this one.
    if (m_bModal && m_hWnd) SetWindowText(_T(""));
}

void CMessageDlg::OnOk() { End(IDOK); }

void CMessageDlg::OnCancel() { End(IDCANCEL); }

void CMessageDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case MSGBOX_TIMER_START:
        KillTimer(MSGBOX_TIMER_START);
        SetTimer(MSGBOX_TIMER_COUNTDOWN, 1000);
        break;
    case MSGBOX_TIMER_COUNTDOWN:
        if (--m_nSeconds < 0) {
            // The box ends at 0: it never shows a negative count, and a modeless one that only
            // hides does not count on.
            KillTimer(MSGBOX_TIMER_COUNTDOWN);
            End(IDOK);
            return;
        }
        m_strText = CountdownText(m_nSeconds);
        InvalidateRect(&m_rcText, FALSE);
        UpdateWindow();
        break;
    case MSGBOX_TIMER_TOPMOST:
        KillTimer(MSGBOX_TIMER_TOPMOST);
        if (::GetTopWindow(nullptr) != m_hWnd) {
            if (m_pShield) m_pShield->SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        break;
    case MSGBOX_TIMER_AUTOCLOSE:
        KillTimer(MSGBOX_TIMER_AUTOCLOSE);
        End(IDOK);
        break;
    default: break;
    }
}

LRESULT CMessageDlg::OnOzMain(WPARAM wParam, LPARAM)
{
    if (wParam == OZKEY_OK) {
        End(IDOK);
    } else if (wParam == OZKEY_BACK) {
        End(IDCANCEL);
    }
    return 0;
}

void CMessageDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    // A box that has ended is hidden before it goes; losing the activation then must not bring
    // it back.
    if (!IsWindowVisible()) return;
    if ((m_nType == MSGBOX_QUESTION_TIMEOUT && state == WA_INACTIVE) || m_nType == MSGBOX_CRITICAL_MODAL) RaiseBox();
}

void CMessageDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_bReady) return;
    if (m_nType != MSGBOX_INFO_NOBUTTON && m_pSkin) m_pSkin->OnLButtonDown(point);
    CDialog::OnLButtonDown(flags, point);
}

void CMessageDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_bReady) return;
    if (m_nType != MSGBOX_INFO_NOBUTTON && m_pSkin) m_pSkin->OnLButtonUp(point);
    CDialog::OnLButtonUp(flags, point);
}

void CMessageDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_bReady) return;
    if (m_nType != MSGBOX_INFO_NOBUTTON && m_pSkin) m_pSkin->OnMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}

void CMessageDlg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_pSkin || !m_bReady) return;

    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&dc, 800, 480);
    CBitmap* oldBitmap = memory.SelectObject(&canvas);

    m_pSkin->Draw(&memory, nullptr);
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(RGB(255, 255, 255));
    LOGFONT description{};
    description.lfHeight = 24;
    description.lfWeight = 700;
    description.lfPitchAndFamily = FF_SWISS;
    wcscpy(description.lfFaceName, _T("굴림"));
    CFont font;
    font.CreateFontIndirect(&description);
    CFont* oldFont = memory.SelectObject(&font);
    CRect area = m_rcText;
    memory.DrawText(m_strText, &area, DT_CENTER);
    memory.SelectObject(oldFont);

    dc.BitBlt(0, 0, 800, 480, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldBitmap);
}

void CMessageDlg::OnClose()
{
    const MSG* close = GetCurrentMessage();
    if (m_bModal && close && close->message == WM_CLOSE && close->wParam == kClosedByNewerBox) {
        End(IDABORT);
        return;
    }
    CDialog::OnClose();
}

void CMessageDlg::OnDestroy()
{
    m_bReady = FALSE;
    CDialog::OnDestroy();
    delete m_pShield;
    m_pShield = nullptr;
    delete m_pSkin;
    m_pSkin = nullptr;
}
