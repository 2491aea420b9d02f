// The commands of the DMB test owner program (dmb/tests/owner.cpp), posted to its window "VOVI".
// Points and sizes travel as two signed 16-bit halves: wParam x | y << 16, lParam width |
// height << 16.
#pragma once

#include <string>

#include "ozafx.h"

inline constexpr UINT kOwnerStart = WM_APP + 1;     // StartDMBControl
inline constexpr UINT kOwnerStop = WM_APP + 2;      // StopDMBControl
inline constexpr UINT kOwnerVideo = WM_APP + 3;     // MoveVideoWindow(x, y, width, height)
inline constexpr UINT kOwnerAni = WM_APP + 4;       // CAniStatic::SetAni(wParam)
inline constexpr UINT kOwnerProgress = WM_APP + 5;  // SetProgress(wParam)
inline constexpr UINT kOwnerSignal = WM_APP + 6;    // SetSNR(wParam)
inline constexpr UINT kOwnerAniMove = WM_APP + 7;   // CAniStatic::Move(x, y, width, height)
inline constexpr UINT kOwnerPlay = WM_APP + 8;      // Play(wParam)
inline constexpr UINT kOwnerPattern = WM_APP + 9;   // SetSLS of a four-quarter pattern, wParam bits
inline constexpr UINT kOwnerNoSlide = WM_APP + 10;  // SetSLS(null, 24)
inline constexpr UINT kOwnerParser = WM_APP + 11;   // logs the graph's parser parameter calls
// As the DMB program does through the shell's "TPEGSHELL": a scan (30 ms a frequency), and the
// tuning of channel wParam after parsing the list the scan left, then StartDMBControl.
inline constexpr UINT kOwnerShellScan = WM_APP + 12;
inline constexpr UINT kOwnerShellTune = WM_APP + 13;
inline constexpr UINT kOwnerLast = kOwnerShellTune;

// WM_COPYDATA kinds: UTF-16 text for the status control.
inline constexpr ULONG_PTR kTextTitle1 = 1;
inline constexpr ULONG_PTR kTextTitle2 = 2;
inline constexpr ULONG_PTR kTextLabel = 3;

// The status control's place in the owner (a full-screen window at 0, 0).
inline constexpr int kAniLeft = 200;
inline constexpr int kAniTop = 100;
inline constexpr int kAniWidth = 400;
inline constexpr int kAniHeight = 240;

// How the owner logs a slide's first row: two lowercase hex digits a byte.
inline std::string Hex(const unsigned char* bytes, size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 15]);
    }
    return text;
}
