// What the dialog library's tests and their probe program agree on: the commands the test sends
// the probe's main window (WM_APP + command), and what the probe shows.
#pragma once

#include "ozafx.h"

namespace oz::test::probe {

enum class ProbeCommand : UINT {
    Box = 1,    // wParam MsgBoxType: OzMessageBox over the main window; logs "result N"
    Countdown,  // the shell's way to a MSGBOX_QUESTION_TIMEOUT box; logs "paint <text>" and "result N"
    Bare,       // a box shown without SetMessage; logs "result N"
    Modeless,   // wParam MsgBoxType: the modeless box; returns the creation result
    ModelessClose,
    Progress,  // wParam keep audio, lParam 1: at 0, 0; returns whether it is visible; logs paints
    Rate,      // wParam percent
    ProgressEnd,
    Wait,     // wParam 1: a subclass that starts no drawing thread; returns its number
    WaitEnd,  // wParam its number; logs "wait destroyed N"
    Busy,     // logs "busy", blocks the user-interface thread until it owns kBusyMutex, logs "idle"
};

inline UINT MessageOf(ProbeCommand command) { return WM_APP + static_cast<UINT>(command); }

inline constexpr const TCHAR* kBusyMutex = _T("OzUtilProbeBusy");
inline constexpr COLORREF kBackground = RGB(40, 60, 90);
inline constexpr const TCHAR* kText = _T("저장 공간이 부족합니다.\n파일을 정리해 주세요.");

}  // namespace oz::test::probe
