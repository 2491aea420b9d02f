// Message maps: tables that bind window messages, commands and control notifications to member
// functions. A class declares its map with DECLARE_MESSAGE_MAP() and defines it with
// BEGIN_MESSAGE_MAP(class, base) ... END_MESSAGE_MAP(); lookup walks from the most derived map to
// the base maps and takes the first entry that matches.
//
// Registered messages are known only at run time: ON_REGISTERED_MESSAGE keeps the address of the
// id variable and reads it at every lookup.
#pragma once

#include "oz/afx/control_defs.h"
#include "oz/afx/object.h"
#include "oz/user/message_ids.h"

// The thunks and unpacking helpers use these types only through pointers, so declarations are
// enough here.
class CCmdTarget;
class CWnd;
class CDC;

// A handler thunk: calls the bound member with the message's parameters unpacked.
using AFX_PMSG_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// The kind decides which fields of an entry lookup reads; the entry macros below fill each field
// for their kind.
enum class AfxEntryKind : unsigned char {
    // Marks the end of a table; END_MESSAGE_MAP appends it with every other field zero or null,
    // and lookup stops there.
    End,
    Message,     // a window message by its fixed id (ON_WM_*, ON_MESSAGE)
    Registered,  // a registered message, its id read from a variable
    Command,     // WM_COMMAND with a notification code and a range of ids
    Reflect,     // a notification reflected to the control that sent it
};

// One row of a map, filled in by OZ_AFX_ENTRY; unused fields are zero or null for that kind.
struct AFX_MSGMAP_ENTRY {
    AfxEntryKind kind;
    // The fixed message id; Registered entries hold 0 here and take their id through pnRegistered.
    UINT nMessage;
    // The control notification code for Command and Reflect entries; ON_COMMAND and
    // ON_COMMAND_RANGE store 0.
    UINT nCode;
    // nID through nLastID is the range of ids an entry takes; single-id macros store the same
    // value in both.
    UINT nID;
    UINT nLastID;
    // The address of a registered message's id variable, so its value is read at lookup time.
    const UINT* pnRegistered;
    AFX_PMSG_THUNK pfn;
};

// The base is reached by calling a function, so each class's map is a function-local static, built
// on the first call to its GetThisMessageMap.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // Points at the first entry of an array ended by an End entry.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Ends in protected:, so any members written after it in the class body stay protected until
// another access specifier. The override needs a virtual GetMessageMap in a base class.
#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens GetThisMessageMap and the entry array and leaves both open: the entry macros that follow
// each end with a comma, and END_MESSAGE_MAP closes them. ThisClass is used by OZ_AFX_THIS, and
// TheBaseClass links the map to its base.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Closes the array with the End entry, then builds the map from the base's GetThisMessageMap, so
// the base class must have a message map of its own for this to compile.
#define END_MESSAGE_MAP()                                                                         \
    {                                                                                             \
        AfxEntryKind::End, 0, 0, 0, 0, nullptr, nullptr                                           \
    }                                                                                             \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

// The object a thunk works on.
#define OZ_AFX_THIS static_cast<ThisClass*>(target)
// The body becomes a lambda with no captures, which converts to the AFX_PMSG_THUNK pointer; the
// code and id arguments are cast to UINT so enum or signed constants can be used, and the trailing
// comma lets entries follow one another.
#define OZ_AFX_ENTRY(kind, message, code, id, lastId, registered, body) \
    {AfxEntryKind::kind,                                                \
     message,                                                           \
     static_cast<UINT>(code),                                           \
     static_cast<UINT>(id),                                             \
     static_cast<UINT>(lastId),                                         \
     registered,                                                        \
     [](CCmdTarget* target, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) -> LRESULT { body }},

namespace oz::afx {
// Unpacking helpers for the thunks.
inline int LowSigned(LPARAM value) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(value))); }
// The SHORT casts sign-extend each 16-bit word, so positions left of or above the origin come out
// negative: a word of 0xFFFE gives -2.
inline int HighSigned(LPARAM value) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(value))); }
CWnd* WndFromHandle(HWND window);
CDC* DcFromHandle(HDC dc);
}  // namespace oz::afx

// ---- Commands and notifications -----------------------------------------------------------------
#define ON_COMMAND(id, memberFxn) \
    OZ_AFX_ENTRY(Command, WM_COMMAND, 0, id, id, nullptr, OZ_AFX_THIS->memberFxn(); return 0;)
// The handler receives the low word of wParam, the command id that matched somewhere in
// id..idLast.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                             \
    OZ_AFX_ENTRY(Command, WM_COMMAND, 0, id, idLast, nullptr,               \
                 OZ_AFX_THIS->memberFxn(static_cast<UINT>(LOWORD(wParam))); \
                 return 0;)
// The same as ON_COMMAND, except that the notification code is stored alongside the id.
#define ON_CONTROL(code, id, memberFxn) \
    OZ_AFX_ENTRY(Command, WM_COMMAND, code, id, id, nullptr, OZ_AFX_THIS->memberFxn(); return 0;)
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                       \
    OZ_AFX_ENTRY(Command, WM_COMMAND, code, id, idLast, nullptr,            \
                 OZ_AFX_THIS->memberFxn(static_cast<UINT>(LOWORD(wParam))); \
                 return 0;)
// Reflect entries store no id, since they match on the notification code alone.
#define ON_CONTROL_REFLECT(code, memberFxn) \
    OZ_AFX_ENTRY(Reflect, WM_COMMAND, code, 0, 0, nullptr, OZ_AFX_THIS->memberFxn(); return 0;)
// Each shorthand is ON_CONTROL with a fixed notification code, so the handler takes no arguments.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)

// ---- Any message: LRESULT memberFxn(WPARAM, LPARAM) -----------------------------------------------
#define ON_MESSAGE(message, memberFxn) \
    OZ_AFX_ENTRY(Message, message, 0, 0, 0, nullptr, return OZ_AFX_THIS->memberFxn(wParam, lParam);)
// Stores 0 as the message and keeps the variable's address instead, so the variable must live as
// long as the map and be set before any lookup.
#define ON_REGISTERED_MESSAGE(idVariable, memberFxn) \
    OZ_AFX_ENTRY(Registered, 0, 0, 0, 0, &(idVariable), return OZ_AFX_THIS->memberFxn(wParam, lParam);)

// ---- Window messages, with the framework's handler signatures --------------------------------------
#define ON_WM_CREATE()                                 \
    OZ_AFX_ENTRY(Message, WM_CREATE, 0, 0, 0, nullptr, \
                 return OZ_AFX_THIS->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));)
// Handlers returning void get a fixed result of 0 written by the thunk.
#define ON_WM_DESTROY() OZ_AFX_ENTRY(Message, WM_DESTROY, 0, 0, 0, nullptr, OZ_AFX_THIS->OnDestroy(); return 0;)
#define ON_WM_CLOSE() OZ_AFX_ENTRY(Message, WM_CLOSE, 0, 0, 0, nullptr, OZ_AFX_THIS->OnClose(); return 0;)
#define ON_WM_PAINT() OZ_AFX_ENTRY(Message, WM_PAINT, 0, 0, 0, nullptr, OZ_AFX_THIS->OnPaint(); return 0;)
// Unlike the void handlers, the handler's own result is returned, and the device context is handed
// over as a CDC* looked up from the HDC.
#define ON_WM_ERASEBKGND()                                 \
    OZ_AFX_ENTRY(Message, WM_ERASEBKGND, 0, 0, 0, nullptr, \
                 return OZ_AFX_THIS->OnEraseBkgnd(oz::afx::DcFromHandle(reinterpret_cast<HDC>(wParam)));)
// The timer id comes from wParam.
#define ON_WM_TIMER() \
    OZ_AFX_ENTRY(Message, WM_TIMER, 0, 0, 0, nullptr, OZ_AFX_THIS->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)
// Shared by the mouse entries: wParam goes through as the flags, and lParam's two signed words
// become the CPoint.
#define OZ_AFX_MOUSE_ENTRY(message, memberFxn)                                                            \
    OZ_AFX_ENTRY(Message, message, 0, 0, 0, nullptr,                                                      \
                 OZ_AFX_THIS->memberFxn(static_cast<UINT>(wParam),                                        \
                                        CPoint(oz::afx::LowSigned(lParam), oz::afx::HighSigned(lParam))); \
                 return 0;)
#define ON_WM_LBUTTONDOWN() OZ_AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() OZ_AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() OZ_AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() OZ_AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// Splits wParam into the state (low word) and the minimized flag (high word); lParam is the other
// window's handle.
#define ON_WM_ACTIVATE()                                                                         \
    OZ_AFX_ENTRY(Message, WM_ACTIVATE, 0, 0, 0, nullptr,                                         \
                 OZ_AFX_THIS->OnActivate(static_cast<UINT>(LOWORD(wParam)),                      \
                                         oz::afx::WndFromHandle(reinterpret_cast<HWND>(lParam)), \
                                         static_cast<BOOL>(HIWORD(wParam)));                     \
                 return 0;)
// wParam goes through as the show flag and lParam as the status.
#define ON_WM_SHOWWINDOW()                                                                        \
    OZ_AFX_ENTRY(Message, WM_SHOWWINDOW, 0, 0, 0, nullptr,                                        \
                 OZ_AFX_THIS->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); \
                 return 0;)
// wParam is passed as the control id, and TRUE is returned after the handler fills the structure.
#define ON_WM_MEASUREITEM()                                                                                           \
    OZ_AFX_ENTRY(Message, WM_MEASUREITEM, 0, 0, 0, nullptr,                                                           \
                 OZ_AFX_THIS->OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); \
                 return TRUE;)
#define ON_WM_DRAWITEM()                                                                                        \
    OZ_AFX_ENTRY(Message, WM_DRAWITEM, 0, 0, 0, nullptr,                                                        \
                 OZ_AFX_THIS->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); \
                 return TRUE;)
// wParam carries the sending window's handle, and the handler's result is returned.
#define ON_WM_COPYDATA()                                                                                \
    OZ_AFX_ENTRY(Message, WM_COPYDATA, 0, 0, 0, nullptr,                                                \
                 return OZ_AFX_THIS->OnCopyData(oz::afx::WndFromHandle(reinterpret_cast<HWND>(wParam)), \
                                                reinterpret_cast<COPYDATASTRUCT*>(lParam));)
// The size type comes from wParam, and the width and height are the signed low and high words of
// lParam.
#define ON_WM_SIZE()                                                                                             \
    OZ_AFX_ENTRY(                                                                                                \
        Message, WM_SIZE, 0, 0, 0, nullptr,                                                                      \
        OZ_AFX_THIS->OnSize(static_cast<UINT>(wParam), oz::afx::LowSigned(lParam), oz::afx::HighSigned(lParam)); \
        return 0;)
// The two signed words of lParam are passed as separate x and y arguments.
#define ON_WM_MOVE()                                                                           \
    OZ_AFX_ENTRY(Message, WM_MOVE, 0, 0, 0, nullptr,                                           \
                 OZ_AFX_THIS->OnMove(oz::afx::LowSigned(lParam), oz::afx::HighSigned(lParam)); \
                 return 0;)
// wParam carries the other window's handle, passed on as a CWnd*.
#define ON_WM_SETFOCUS()                                                                          \
    OZ_AFX_ENTRY(Message, WM_SETFOCUS, 0, 0, 0, nullptr,                                          \
                 OZ_AFX_THIS->OnSetFocus(oz::afx::WndFromHandle(reinterpret_cast<HWND>(wParam))); \
                 return 0;)
#define ON_WM_KILLFOCUS()                                                                          \
    OZ_AFX_ENTRY(Message, WM_KILLFOCUS, 0, 0, 0, nullptr,                                          \
                 OZ_AFX_THIS->OnKillFocus(oz::afx::WndFromHandle(reinterpret_cast<HWND>(wParam))); \
                 return 0;)
// Shared by the key entries: wParam goes through as the key, and lParam's low and high words go as
// separate arguments.
#define OZ_AFX_KEY_ENTRY(message, memberFxn)                                                          \
    OZ_AFX_ENTRY(Message, message, 0, 0, 0, nullptr,                                                  \
                 OZ_AFX_THIS->memberFxn(static_cast<UINT>(wParam), static_cast<UINT>(LOWORD(lParam)), \
                                        static_cast<UINT>(HIWORD(lParam)));                           \
                 return 0;)
#define ON_WM_KEYDOWN() OZ_AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() OZ_AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() OZ_AFX_KEY_ENTRY(WM_CHAR, OnChar)
// wParam is the hot key id, and lParam's low and high words are passed separately.
#define ON_WM_HOTKEY()                                                                               \
    OZ_AFX_ENTRY(Message, WM_HOTKEY, 0, 0, 0, nullptr,                                               \
                 OZ_AFX_THIS->OnHotKey(static_cast<UINT>(wParam), static_cast<UINT>(LOWORD(lParam)), \
                                       static_cast<UINT>(HIWORD(lParam)));                           \
                 return 0;)
// Expands to three entries, one per message, each passing its own CTLCOLOR_ value; the handler's
// result is cast to LRESULT and returned.
#define ON_WM_CTLCOLOR()                                                                                               \
    OZ_AFX_ENTRY(Message, WM_CTLCOLORSTATIC, 0, 0, 0, nullptr,                                                         \
                 return reinterpret_cast<LRESULT>(OZ_AFX_THIS->OnCtlColor(                                             \
                     oz::afx::DcFromHandle(reinterpret_cast<HDC>(wParam)),                                             \
                     oz::afx::WndFromHandle(reinterpret_cast<HWND>(lParam)), CTLCOLOR_STATIC));)                       \
    OZ_AFX_ENTRY(Message, WM_CTLCOLOREDIT, 0, 0, 0, nullptr,                                                           \
                 return reinterpret_cast<LRESULT>(                                                                     \
                     OZ_AFX_THIS->OnCtlColor(oz::afx::DcFromHandle(reinterpret_cast<HDC>(wParam)),                     \
                                             oz::afx::WndFromHandle(reinterpret_cast<HWND>(lParam)), CTLCOLOR_EDIT));) \
    OZ_AFX_ENTRY(Message, WM_CTLCOLORLISTBOX, 0, 0, 0, nullptr,                                                        \
                 return reinterpret_cast<LRESULT>(OZ_AFX_THIS->OnCtlColor(                                             \
                     oz::afx::DcFromHandle(reinterpret_cast<HDC>(wParam)),                                             \
                     oz::afx::WndFromHandle(reinterpret_cast<HWND>(lParam)), CTLCOLOR_LISTBOX));)

// The macros are expanded where ON_WM_CTLCOLOR is used, so defining them after it still works.
#define CTLCOLOR_EDIT 1u
#define CTLCOLOR_LISTBOX 2u
#define CTLCOLOR_BTN 3u
#define CTLCOLOR_DLG 4u
#define CTLCOLOR_STATIC 6u
