#include "renderer_window.h"

#include <mutex>

#include "oz/kernel/threads.h"
#include "ozuser.h"

namespace oz::media {

namespace {

constexpr const WCHAR* kClassName = u"OzVideoRenderer";
// The display's colour key: where a window shows it, the video plane shows.
constexpr COLORREF kColourKey = RGB(255, 0, 255);
constexpr LONG kDefaultStyle = static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS);

LRESULT RendererProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool mouse = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
    const bool key = message >= WM_KEYFIRST && message <= WM_KEYLAST;
    if (mouse || key) {
        // The program hears of taps on its picture at its own window, in that window's terms.
        const auto drain = reinterpret_cast<HWND>(GetWindowLongPtr(window, GWLP_USERDATA));
        if (drain != nullptr) {
            if (mouse) {
                POINT point{static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                            static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)))};
                MapWindowPoints(window, drain, &point, 1);
                lParam = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
            }
            PostMessage(drain, message, wParam, lParam);
            return 0;
        }
    }
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT all;
        GetClientRect(window, &all);
        HBRUSH brush = CreateSolidBrush(kColourKey);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

void RegisterRendererClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = &RendererProc;
        windowClass.lpszClassName = kClassName;
        RegisterClass(&windowClass);
    });
}

}  // namespace

RendererWindow::~RendererWindow() { End(); }

void RendererWindow::End()
{
    if (m_window == nullptr) return;
    // Another thread's window ends on its own thread: waiting for that thread here could wait
    // for ever when it waits for this one.
    if (GetCurrentThreadId() == m_thread) {
        DestroyWindow(m_window);
    } else {
        PostMessage(m_window, WM_CLOSE, 0, 0);
    }
    m_window = nullptr;
    m_owner = nullptr;
}

PictureArea RendererWindow::Follow(const VideoPlacement& placement)
{
    if (placement.owner == nullptr) {
        End();
        // Without an owner the video window lies on the screen; until placed it covers it.
        PictureArea area;
        area.bounds = placement.windowSet ? placement.window
                                          : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        area.visible = placement.visible;
        return area;
    }
    if (placement.owner != m_owner || (m_window != nullptr && !IsWindow(m_window))) End();
    // An owner that is no window has no place for the picture.
    if (!IsWindow(placement.owner)) return {};
    // Until the program places it, the video window fills its owner. Placed at nothing, it
    // stays an empty window: over the owner it would hide what the owner paints until the
    // program moves the picture into place.
    RECT rect = placement.window;
    if (!placement.windowSet && !GetClientRect(placement.owner, &rect)) return {};
    if (m_window == nullptr) {
        RegisterRendererClass();
        m_window = CreateWindowEx(0, kClassName, u"", kDefaultStyle, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, placement.owner, nullptr, nullptr, nullptr);
        if (m_window == nullptr) return {};
        m_owner = placement.owner;
        m_thread = GetCurrentThreadId();
        m_rect = rect;
        m_visible = false;
        m_style = kDefaultStyle;
    } else if (!EqualRect(&rect, &m_rect)) {
        MoveWindow(m_window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        m_rect = rect;
    }
    // The program's style, but always a child and shown only as put_Visible says.
    const LONG style =
        placement.windowStyle == 0
            ? kDefaultStyle
            : static_cast<LONG>((static_cast<DWORD>(placement.windowStyle) | WS_CHILD) & ~(WS_VISIBLE | WS_POPUP));
    if (style != m_style) {
        SetWindowLong(m_window, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(style) | (m_visible ? WS_VISIBLE : 0)));
        m_style = style;
    }
    SetWindowLongPtr(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(placement.messageDrain));
    if (placement.visible != m_visible) {
        ShowWindow(m_window, placement.visible ? SW_SHOW : SW_HIDE);
        m_visible = placement.visible;
    }
    PictureArea area;
    area.window = m_window;
    area.bounds = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    area.visible = placement.visible;
    return area;
}

}  // namespace oz::media
