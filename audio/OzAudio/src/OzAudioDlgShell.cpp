// COzAudioDlg's two calls out of the player: starting a program file, and the shell's mode selection.
#include "OzAudioDlg.h"
#include "RegisteredMessages.h"
#include "common.h"

BOOL COzAudioDlg::Execute(LPCWSTR file, LPCWSTR parameters) { return CCommon::StartProgram(file, parameters); }

LRESULT COzAudioDlg::OnBtnMode()
{
    const HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]);
    return shell ? ::SendMessage(shell, WM_OZ_M_ON_MODE, 0, 0) : 0;
}
