// CWnd: creation, subclassing, the window procedure of every framework window, and dispatch
// through the message maps.
#include <mutex>

#include "oz/afx/dc.h"
#include "oz/afx/winapp.h"
#include "wnd_state.h"

using namespace oz::afx;

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() = default;

CWnd::CWnd(HWND window) : m_hWnd(window) {}

CWnd::~CWnd()
{
    // Only the object registered for the handle destroys the window. A temporary wrapper, or an
    // object that has been detached, leaves the window alone.
    if (m_hWnd && FindPermanent(m_hWnd) == this) {
        // The object goes first: the window's last messages reach the class's own procedure.
        const HWND window = m_hWnd;
        if (m_pfnSuper) SetWindowLongPtr(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        RemovePermanent(window);
        m_hWnd = nullptr;
        ::DestroyWindow(window);
    }
}

namespace oz::afx {

LRESULT HookFirstMessage(WNDPROC classProcedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& state = Thread();
    // The first message of a window created while CreateEx has set state.creating binds that
    // window to the object. The class procedure becomes the object's fallback, the handle is
    // registered, and AfxWndProc takes over, starting with this very message. Clearing creating
    // first keeps child windows created during this message from binding to the same object, and
    // it tells CreateEx that the hook ran.
    if (state.creating && !FindPermanent(window)) {
        CWnd* object = state.creating;
        state.creating = nullptr;
        AfxWndAccess::Attach(object, window, classProcedure);
        AddPermanent(window, object);
        SetWindowLongPtr(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
        return AfxWndProc(window, message, wParam, lParam);
    }
    return classProcedure(window, message, wParam, lParam);
}

}  // namespace oz::afx

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = FindPermanent(window);
    if (!object) return ::DefWindowProc(window, message, wParam, lParam);
    auto& state = Thread();
    // WindowProc may send messages that re-enter here. Default reads state.current, so the outer
    // message is restored afterwards instead of being left overwritten by a nested one.
    const MSG saved = state.current;
    state.current = MSG{window, message, wParam, lParam, 0, {}};
    const LRESULT result = object->WindowProc(message, wParam, lParam);
    state.current = saved;
    // After WM_NCDESTROY has been handled, the object is unbound: its mapping is removed, the
    // earlier procedure is put back and m_hWnd is cleared. If it was the main window, a quit with
    // code 0 is posted so that Run ends. PostNcDestroy comes last because it may delete the
    // object.
    if (message == WM_NCDESTROY) {
        if (FindPermanent(window) == object) {
            RemovePermanent(window);
            if (object->m_pfnSuper)
                SetWindowLongPtr(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(object->m_pfnSuper));
            object->m_hWnd = nullptr;
            CWinApp* app = AfxGetApp();
            if (app && app->m_pMainWnd == object) {
                app->m_pMainWnd = nullptr;
                PostQuitMessage(0);
            }
            object->PostNcDestroy();
        }
    }
    return result;
}

// ---- Creation -------------------------------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) cs.lpszClass = AfxDefaultWndClass();
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param)
{
    // Create always adds WS_CHILD, so it only makes child windows; use CreateEx for pop-ups.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, HwndOf(parent), reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param)
{
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, HwndOf(parent), reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    if (m_hWnd) return FALSE;  // one window per object
    AfxRegisterSystemClasses();
    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hMenu = idOrMenu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // PreCreateWindow may rewrite any field of cs. If it refuses, PostNcDestroy runs as though the
    // window had ended, and no window is made.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    auto& state = Thread();
    // The outer value is saved and restored so that a CreateEx nested inside another window's
    // creation (a child made in a creation handler) leaves the outer creation's state as it found
    // it.
    CWnd* const outer = state.creating;
    state.creating = this;
    const HWND window = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                                         cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
    // The hook clears state.creating when it binds the window, so a changed value means the window
    // already belongs to this object.
    const bool hooked = state.creating != this;
    state.creating = outer;
    if (!window) {
        if (hooked && !m_hWnd) PostNcDestroy();
        return FALSE;
    }
    // A class the framework did not register: the object takes over after creation.
    if (!hooked) SubclassWindow(window);
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::Attach(HWND window)
{
    // Fails for a null handle, for an object that already has a window, and for a handle already
    // mapped to some object.
    if (!window || m_hWnd || FindPermanent(window)) return FALSE;
    m_hWnd = window;
    AddPermanent(window, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    const HWND window = m_hWnd;
    if (window && FindPermanent(window) == this) RemovePermanent(window);
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    if (!Attach(window)) return FALSE;
    const auto previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A null previous procedure means the replacement failed, so the mapping that Attach added is
    // undone.
    if (!previous) {
        Detach();
        return FALSE;
    }
    // A window already running AfxWndProc keeps no fallback, because otherwise DefWindowProc would
    // call AfxWndProc again and loop.
    if (previous != &AfxWndProc) m_pfnSuper = previous;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    const HWND control = ::GetDlgItem(HwndOf(parent), static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd) return nullptr;
    if (m_pfnSuper) SetWindowLongPtr(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// ---- Messages ---------------------------------------------------------------------------------------

const MSG* CWnd::GetCurrentMessage() { return &Thread().current; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Anything the map does not handle goes to the earlier procedure if there is one, and to the
    // system default otherwise.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const MSG& current = Thread().current;
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *result = 0;
        return TRUE;
    }
    // Plain messages are looked up by message number alone; commands and reflected notifications
    // use their own entry kinds.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0, AfxEntryKind::Message);
    if (!entry) {
        // Owner drawing reaches the control's object when the parent's map does not take it.
        if (message == WM_DRAWITEM) {
            OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            *result = TRUE;
            return TRUE;
        }
        if (message == WM_MEASUREITEM) {
            OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            *result = TRUE;
            return TRUE;
        }
        return FALSE;
    }
    *result = entry->pfn(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const auto control = reinterpret_cast<HWND>(lParam);
    // A notification from a child control is first offered to that child's object through
    // OnChildNotify. If the child handles it, the parent's map is never consulted.
    if (control && control != m_hWnd) {
        if (CWnd* child = FindPermanent(control)) {
            LRESULT ignored = 0;
            if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
        }
    }
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Command entries are keyed on both the notification code and the id.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, code, id, AfxEntryKind::Command);
    if (!entry) return FALSE;
    entry->pfn(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Reflected entries match on the notification code taken from the high word of wParam.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, HIWORD(wParam), 0, AfxEntryKind::Reflect);
    if (!entry) return FALSE;
    *result = entry->pfn(this, wParam, lParam);
    return TRUE;
}

// ---- Base handlers ----------------------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnHotKey(UINT, UINT, UINT) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

void CWnd::OnMeasureItem(int controlId, LPMEASUREITEMSTRUCT item)
{
    if (item) {
        // The control is found through its dialog id, since the measure message identifies the
        // item by id. If no object is registered for it, the default handling runs.
        if (CWnd* control = FindPermanent(::GetDlgItem(m_hWnd, controlId))) {
            control->MeasureItem(item);
            return;
        }
    }
    Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT item)
{
    if (item) {
        // Drawing finds the control through the item's own handle.
        if (CWnd* control = FindPermanent(item->hwndItem)) {
            control->DrawItem(item);
            return;
        }
    }
    Default();
}

void CWnd::DrawItem(LPDRAWITEMSTRUCT) {}
void CWnd::MeasureItem(LPMEASUREITEMSTRUCT) {}
