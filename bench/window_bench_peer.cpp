// The other process of the window benchmarks: one window, "BenchPeer", that answers
// WM_USER + 1 with wParam + 1, until it is closed.
#include "ozuser.h"

namespace {

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1) return static_cast<LRESULT>(wParam + 1);
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int main()
{
    WNDCLASS windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = u"BenchPeer";
    if (!RegisterClass(&windowClass)) return 1;
    if (!CreateWindowEx(0, u"BenchPeer", u"BenchPeer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)) return 1;
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);
    return 0;
}
