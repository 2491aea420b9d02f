// The window system's numbers that both sides of the protocol must agree on: special handles,
// flags, error numbers, change bits and the layout of the unit clock's page. The message
// numbers here are the device's own (the user layer defines the same values for programs).
#pragma once

#include <cstdint>

namespace oz::unit {

// ---- Handles ----------------------------------------------------------------------------------
// A window handle is `index | generation << 16`, never 0; kBroadcast is never a window's.
inline constexpr uint32_t kBroadcast = 0xFFFF;

// insertAfter of WindowSetPos.
inline constexpr uint32_t kInsertTop = 0;
inline constexpr uint32_t kInsertBottom = 1;
inline constexpr uint32_t kInsertTopmost = 0xFFFFFFFF;    // (HWND)-1
inline constexpr uint32_t kInsertNoTopmost = 0xFFFFFFFE;  // (HWND)-2

// ---- Styles unitd reads -----------------------------------------------------------------------
inline constexpr uint32_t kStyleChild = 0x40000000;         // WS_CHILD
inline constexpr uint32_t kStyleVisible = 0x10000000;       // WS_VISIBLE
inline constexpr uint32_t kStyleDisabled = 0x08000000;      // WS_DISABLED
inline constexpr uint32_t kExStyleTopmost = 0x00000008;     // WS_EX_TOPMOST
inline constexpr uint32_t kExStyleNoActivate = 0x08000000;  // WS_EX_NOACTIVATE
inline constexpr uint32_t kClassDoubleClicks = 0x0008;      // CS_DBLCLKS

// SetWindowPos flags.
inline constexpr uint32_t kSwpNoSize = 0x0001;
inline constexpr uint32_t kSwpNoMove = 0x0002;
inline constexpr uint32_t kSwpNoZOrder = 0x0004;
inline constexpr uint32_t kSwpNoActivate = 0x0010;
inline constexpr uint32_t kSwpShowWindow = 0x0040;
inline constexpr uint32_t kSwpHideWindow = 0x0080;

// ShowWindow commands.
inline constexpr uint32_t kSwHide = 0;
inline constexpr uint32_t kSwShowNormal = 1;
inline constexpr uint32_t kSwShowMinimized = 2;
inline constexpr uint32_t kSwShowMaximized = 3;
inline constexpr uint32_t kSwShowNoActivate = 4;
inline constexpr uint32_t kSwShow = 5;
inline constexpr uint32_t kSwMinimize = 6;
inline constexpr uint32_t kSwShowMinNoActive = 7;
inline constexpr uint32_t kSwShowNa = 8;
inline constexpr uint32_t kSwRestore = 9;

// WindowSetLong fields.
inline constexpr uint32_t kFieldStyle = 1;
inline constexpr uint32_t kFieldExStyle = 2;
inline constexpr uint32_t kFieldId = 3;
inline constexpr uint32_t kFieldOwner = 4;

// WindowRelation commands (GetWindow).
inline constexpr uint32_t kRelationFirst = 0;
inline constexpr uint32_t kRelationLast = 1;
inline constexpr uint32_t kRelationNext = 2;
inline constexpr uint32_t kRelationPrevious = 3;
inline constexpr uint32_t kRelationOwner = 4;
inline constexpr uint32_t kRelationChild = 5;

// WindowChanged bits.
inline constexpr uint32_t kChangedMoved = 0x0001;
inline constexpr uint32_t kChangedSized = 0x0002;
inline constexpr uint32_t kChangedShown = 0x0004;
inline constexpr uint32_t kChangedHidden = 0x0008;
inline constexpr uint32_t kChangedZOrder = 0x0010;
inline constexpr uint32_t kChangedStyle = 0x0020;  // style, ex-style, id or owner
inline constexpr uint32_t kChangedRegion = 0x0040;
inline constexpr uint32_t kChangedParent = 0x0080;
inline constexpr uint32_t kChangedEnabled = 0x0100;
inline constexpr uint32_t kChangedSurface = 0x0200;  // a new surface (its memfd travels along) or none
inline constexpr uint32_t kChangedText = 0x0400;

// ---- Messages ---------------------------------------------------------------------------------
// MessageSend flags.
inline constexpr uint32_t kSendBlock = 0x0001;        // SMTO_BLOCK: the sender handles nothing meanwhile
inline constexpr uint32_t kSendAbortIfHung = 0x0002;  // SMTO_ABORTIFHUNG
inline constexpr uint32_t kSendMarshalled = 0x0100;   // the payload is the message's pointed-to data
inline constexpr uint32_t kNoTimeout = 0xFFFFFFFF;

// System messages whose wParam or lParam points into the sender's memory (window creation,
// text, owner drawing, window positions, copy blocks, notifications, and the edit and list box
// requests that take or fill a buffer). Such a pointer means nothing in another process: of
// these only WM_SETTEXT, WM_GETTEXT and WM_COPYDATA cross processes, as a copy of their data
// (kSendMarshalled); the others are refused there, and no post of any of them is taken, since
// the poster has moved on before the receiver reads.
inline constexpr bool CarriesPointer(uint32_t msg)
{
    switch (msg) {
    case 0x0001:  // WM_CREATE
    case 0x000C:  // WM_SETTEXT
    case 0x000D:  // WM_GETTEXT
    case 0x001A:  // WM_SETTINGCHANGE
    case 0x0024:  // WM_GETMINMAXINFO
    case 0x002B:  // WM_DRAWITEM
    case 0x002C:  // WM_MEASUREITEM
    case 0x002D:  // WM_DELETEITEM
    case 0x0039:  // WM_COMPAREITEM
    case 0x0046:  // WM_WINDOWPOSCHANGING
    case 0x0047:  // WM_WINDOWPOSCHANGED
    case 0x004A:  // WM_COPYDATA
    case 0x004E:  // WM_NOTIFY
    case 0x0053:  // WM_HELP
    case 0x007C:  // WM_STYLECHANGING
    case 0x007D:  // WM_STYLECHANGED
    case 0x0081:  // WM_NCCREATE
    case 0x0083:  // WM_NCCALCSIZE
    case 0x0087:  // WM_GETDLGCODE
    case 0x00B0:  // EM_GETSEL
    case 0x00C2:  // EM_REPLACESEL
    case 0x0180:  // LB_ADDSTRING
    case 0x0181:  // LB_INSERTSTRING
    case 0x0189:  // LB_GETTEXT
    case 0x018C:  // LB_SELECTSTRING
    case 0x018F:  // LB_FINDSTRING
    case 0x0198:  // LB_GETITEMRECT
    case 0x01A2:  // LB_FINDSTRINGEXACT
        return true;
    default: return false;
    }
}
inline constexpr bool MarshalledAcrossProcesses(uint32_t msg)
{
    return msg == 0x000C || msg == 0x000D || msg == 0x004A;
}

// The messages of a window's life: the window system calls the window's procedure with them
// itself, in the window's own thread, as it creates the window, a dialog or destroys the window.
// None comes from a program, posted or sent: a window handed one would begin or end a life it
// has not, and take its process's state with it.
inline constexpr bool OnlyFromTheWindowSystem(uint32_t msg)
{
    switch (msg) {
    case 0x0001:  // WM_CREATE
    case 0x0002:  // WM_DESTROY
    case 0x0081:  // WM_NCCREATE
    case 0x0082:  // WM_NCDESTROY
    case 0x0110:  // WM_INITDIALOG
        return true;
    default: return false;
    }
}

// A receiver is hung when it has left something unread this long and is not waiting in a send.
inline constexpr uint32_t kHungAfterMs = 5000;

// Sent by unitd (and by other processes through the send path) to make a window's own thread
// destroy it, so that its WM_DESTROY handlers run there. Above every 16-bit message number.
inline constexpr uint32_t kInternalDestroy = 0x00010001;

// Message numbers unitd produces itself.
inline constexpr uint32_t kWmActivate = 0x0006;
inline constexpr uint32_t kWmSetFocus = 0x0007;
inline constexpr uint32_t kWmKillFocus = 0x0008;
inline constexpr uint32_t kWmCopyData = 0x004A;
inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmKeyUp = 0x0101;
inline constexpr uint32_t kWmMouseMove = 0x0200;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonUp = 0x0202;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr uint32_t kWmCaptureChanged = 0x0215;
inline constexpr uint32_t kWmHotKey = 0x0312;

inline constexpr uint32_t kWaInactive = 0;
inline constexpr uint32_t kWaActive = 1;
inline constexpr uint32_t kWaClickActive = 2;
inline constexpr uint32_t kMkLButton = 0x0001;

inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr uint32_t kLastRegisteredMessage = 0xFFFF;
// The key component's message to the shell's window.
inline constexpr const char* kKeyComponentMessage = "DMSYS:MSG:EVENT";
inline constexpr const char* kKeyComponentWindow = "OzMain";

// ---- Input ------------------------------------------------------------------------------------
inline constexpr uint32_t kTouchDown = 0;
inline constexpr uint32_t kTouchMove = 1;
inline constexpr uint32_t kTouchUp = 2;

inline constexpr uint32_t kKeyEventKeyUp = 0x0002;   // KEYEVENTF_KEYUP
inline constexpr uint32_t kKeyEventSilent = 0x0004;  // KEYEVENTF_SILENT

inline constexpr uint32_t kModAlt = 0x0001;
inline constexpr uint32_t kModControl = 0x0002;
inline constexpr uint32_t kModShift = 0x0004;
inline constexpr uint32_t kModWin = 0x0008;
inline constexpr uint32_t kModKeyUp = 0x1000;

inline constexpr uint32_t kVkLButton = 0x01;
inline constexpr uint32_t kVkShift = 0x10;
inline constexpr uint32_t kVkControl = 0x11;
inline constexpr uint32_t kVkMenu = 0x12;
inline constexpr uint32_t kVkLWin = 0x5B;

// Double-click synthesis: the second press within this time (unit clock) and distance.
inline constexpr uint32_t kDoubleClickMs = 500;
inline constexpr int kDoubleClickDistance = 4;

// ---- Errors (the device's last-error numbers) -------------------------------------------------
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorNotSupported = 50;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorMessageSyncOnly = 1159;
inline constexpr uint32_t kErrorInvalidWindowHandle = 1400;
inline constexpr uint32_t kErrorTopLevelChild = 1406;        // WS_CHILD without a parent
inline constexpr uint32_t kErrorWindowOfOtherThread = 1408;  // another process's window
inline constexpr uint32_t kErrorHotKeyAlreadyRegistered = 1409;
inline constexpr uint32_t kErrorHotKeyNotRegistered = 1419;
inline constexpr uint32_t kErrorInvalidThreadId = 1444;
inline constexpr uint32_t kErrorTimeout = 1460;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
// The receiver's queue holds all it may of what others sent it.
inline constexpr uint32_t kErrorNotEnoughQuota = 1816;

// ---- The unit clock's page --------------------------------------------------------------------
// `<board folder>/clock`: unitd writes it, every process maps it read-only. Real mode: the unit
// time is CLOCK_MONOTONIC minus `originNs`. Manual mode: it is `manualMs`, and `sequence` (a
// futex word) changes after every advance. Little-endian, naturally aligned.
inline constexpr const char* kClockFileName = "clock";
inline constexpr uint32_t kClockMagic = 0x4B435A4F;  // "OZCK"
inline constexpr uint32_t kClockVersion = 1;
inline constexpr uint32_t kClockPageSize = 4096;

struct ClockPage {
    uint32_t magic;
    uint32_t version;
    uint32_t manual;     // 1: the clock moves only when told
    uint32_t sequence;   // futex word
    uint64_t originNs;   // CLOCK_MONOTONIC at unit time 0
    uint64_t manualMs;   // the unit time in manual mode
    uint32_t serverPid;  // unitd; a page whose unitd is gone is stale
    uint32_t reserved;
};

}  // namespace oz::unit
