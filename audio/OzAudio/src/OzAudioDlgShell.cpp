// COzAudioDlg's two calls out of the player: starting a program file, and the shell's mode selection.
#include "OzAudioDlg.h"
#include "RegisteredMessages.h"

BOOL COzAudioDlg::Execute(LPCWSTR file, LPCWSTR parameters)
{
    SHELLEXECUTEINFO info{};
    info.cbSize = 60;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOW;
    return ::ShellExecuteEx(&info) != 0;
}

LRESULT COzAudioDlg::OnBtnMode()
{
    const HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]);
    return shell ? ::SendMessage(shell, WM_OZ_M_ON_MODE, 0, 0) : 0;
}
