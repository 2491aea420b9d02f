// The shell's process and navigation-key helpers: starting a program file, checking that a
// program's file is present before a start, and turning a shell key into the keys that the
// navigation program ("Rivor") understands.
#pragma once

#include "AppVocabulary.h"
#include "ozafx.h"

// Starts the program file with the parameter string (null or empty: no argument) and returns
// without waiting (CCommon::StartProgram). TRUE when it started.
BOOL Execute(LPCWSTR file, LPCWSTR parameters);

// TRUE when the program's file exists (7, OzVideoIn, without looking). Otherwise shows the
// critical box "실행에 필요한 화일이 없습니다." modally and returns FALSE. For 1, with the file
// present and no navigation window yet, hides the video window "VUDARU" so that the
// navigation program starts on top of it. An id outside 0 ... 12 is FALSE and shows nothing.
BOOL CheckAppFile(AppId id);

// Hides a window of the calling thread unless it is hidden already. Its own style says so
// without a question to the window system, and hiding a hidden window changes nothing: a
// caller on a program's start path saves the round trip.
void HideIfShown(CWnd& window);

// Posts the key of a NaviKeyCode to the window "Rivor" (looked up at each call): 0 ... 9 as
// the shell's key table, -1 the close request (the window is brought forward first), 5 the
// select key, which injects Enter (press and release) on every call. Any other code
// sends nothing.
void SendNaviKey(int code);

// The message-box text of a missing program file.
inline constexpr char16_t kAppFileMissingText[] = u"실행에 필요한 화일이 없습니다.";
