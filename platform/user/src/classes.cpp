/*
 * Turns WNDCLASS and WNDCLASSEX registrations into WindowClass records for the process-wide
 * ClassRegistry, and answers UnregisterClass and GetClassInfo from that registry. Both register
 * functions reject a missing or atom-valued name and copy the fields. They then pass through a
 * shared check of the name and the extra-byte sizes, before the registry checks for a duplicate
 * under its lock. The instance handle given to UnregisterClass and GetClassInfo is ignored;
 * lookups go by name or atom alone.
 */
#include "class_registry.h"
#include "handles.h"
#include "oz/base/utf.h"
#include "oz/user/errors.h"
#include "oz/user/windows.h"
#include "thread_context.h"

using namespace oz::user;

namespace {

ATOM Register(const WindowClass& c)
{
    if (!c.name.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // cbWndExtra is bounded above at 0x10000, but cbClsExtra is checked only from below.
    if (c.classExtra < 0 || c.windowExtra < 0 || c.windowExtra > 0x10000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return ClassRegistry::Instance().Register(c);
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    // A class being registered needs a real name: atom values are accepted by lookups but cannot
    // name a new class.
    if (!windowClass || !windowClass->lpszClassName || IsAtomName(windowClass->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowClass c;
    c.name = std::u16string(oz::WideView(windowClass->lpszClassName));
    c.style = windowClass->style;
    c.procedure = windowClass->lpfnWndProc;
    c.classExtra = windowClass->cbClsExtra;
    c.windowExtra = windowClass->cbWndExtra;
    c.instance = windowClass->hInstance;
    c.icon = windowClass->hIcon;
    c.cursor = windowClass->hCursor;
    c.background = windowClass->hbrBackground;
    c.menuName = windowClass->lpszMenuName;
    return Register(c);
}

ATOM RegisterClassEx(const WNDCLASSEX* windowClass)
{
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEX) || !windowClass->lpszClassName ||
        IsAtomName(windowClass->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowClass c;
    c.name = std::u16string(oz::WideView(windowClass->lpszClassName));
    c.style = windowClass->style;
    c.procedure = windowClass->lpfnWndProc;
    c.classExtra = windowClass->cbClsExtra;
    c.windowExtra = windowClass->cbWndExtra;
    c.instance = windowClass->hInstance;
    c.icon = windowClass->hIcon;
    // Only the Ex form sets the small icon; RegisterClass leaves it null.
    c.smallIcon = windowClass->hIconSm;
    c.cursor = windowClass->hCursor;
    c.background = windowClass->hbrBackground;
    c.menuName = windowClass->lpszMenuName;
    return Register(c);
}

BOOL UnregisterClass(LPCWSTR className, HINSTANCE)
{
    // The registry sets ERROR_CLASS_DOES_NOT_EXIST for an unknown class and
    // ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
    return ClassRegistry::Instance().Unregister(className) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR className, LPWNDCLASS windowClass)
{
    const auto c = ClassRegistry::Instance().Find(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A null output is allowed, which turns the call into an existence check that still returns
    // TRUE.
    if (windowClass) {
        windowClass->style = c->style;
        windowClass->lpfnWndProc = c->procedure;
        windowClass->cbClsExtra = c->classExtra;
        windowClass->cbWndExtra = c->windowExtra;
        windowClass->hInstance = c->instance;
        windowClass->hIcon = c->icon;
        windowClass->hCursor = c->cursor;
        windowClass->hbrBackground = c->background;
        windowClass->lpszMenuName = c->menuName;
        // The registry's copy of the name lives as long as the class.
        windowClass->lpszClassName = c->name.c_str();
    }
    return TRUE;
}
