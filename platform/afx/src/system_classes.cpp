// The window classes the framework brings to every program: its default class, the dialog class
// and the system classes with the device's default behaviour.
#include <mutex>

#include "control_state.h"
#include "oz/afx/control_defs.h"
#include "wnd_state.h"

namespace oz::afx {

// Reports the way a standard control does: WM_COMMAND goes to the parent with the control's id in
// the low word and the code in the high word. A window without a parent gets 0 and nothing is
// sent.
LRESULT NotifyParent(HWND control, int code)
{
    const HWND parent = ::GetParent(control);
    if (!parent) return 0;
    const auto id = static_cast<WORD>(::GetDlgCtrlID(control));
    return ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, static_cast<WORD>(code)),
                         reinterpret_cast<LPARAM>(control));
}

HFONT ControlFont(HFONT given) { return given ? given : static_cast<HFONT>(::GetStockObject(SYSTEM_FONT)); }

// A nonzero reply from the parent is the parent's brush, so owned stays false and the caller must
// not delete it. Otherwise a new solid brush in the fallback colour is returned with owned set to
// true, and the caller has to delete it.
HBRUSH ControlBrush(HWND window, HDC dc, UINT ctlColorMessage, COLORREF fallback, bool& owned)
{
    owned = false;
    if (const HWND parent = ::GetParent(window)) {
        const LRESULT brush =
            ::SendMessage(parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window));
        if (brush) return reinterpret_cast<HBRUSH>(brush);
    }
    owned = true;
    return ::CreateSolidBrush(fallback);
}

void FrameBlack(HDC dc, const RECT& rect)
{
    HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FrameRect(dc, &rect, black);
    ::DeleteObject(black);
}

}  // namespace oz::afx

using namespace oz::afx;

LPCTSTR AfxDefaultWndClass() { return u"OzAfxWnd"; }

void AfxRegisterSystemClasses()
{
    static std::once_flag once;
    // call_once registers the classes once per process, even though both AfxWinMain and every
    // CreateEx call this, possibly from different threads.
    std::call_once(once, [] {
        struct ClassEntry {
            LPCTSTR name;
            WNDPROC procedure;
            UINT style;
            int extra;
            HBRUSH background;
        };
        // A system colour index plus one, cast to a brush, is the class-background form that
        // paints with that system colour.
        const auto face = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
        const ClassEntry classes[] = {
            {AfxDefaultWndClass(), &Hooked<&::DefWindowProc>, CS_DBLCLKS, 0, nullptr},
            {WC_DIALOG, &Hooked<&DialogProc>, CS_DBLCLKS, DLGWINDOWEXTRA, face},
            {WC_STATIC, &Hooked<&StaticProc>, 0, kControlExtraBytes, nullptr},
            {WC_BUTTON, &Hooked<&ButtonProc>, CS_DBLCLKS, kControlExtraBytes, nullptr},
            {WC_EDIT, &Hooked<&EditProc>, CS_DBLCLKS, kControlExtraBytes, nullptr},
            {WC_LISTBOX, &Hooked<&ListBoxProc>, CS_DBLCLKS, kControlExtraBytes, nullptr},
        };
        for (const auto& c : classes) {
            WNDCLASS wc{};
            wc.style = c.style;
            wc.lpfnWndProc = c.procedure;
            wc.cbWndExtra = c.extra;
            wc.hbrBackground = c.background;
            wc.lpszClassName = c.name;
            ::RegisterClass(&wc);  // a program that registered the name itself keeps its own
        }
    });
}
