// CCommon's program start.
#include "common.h"
#include "ozkernel.h"

// The process handle is asked for only when the caller passes a place for it. SEE_MASK_FLAG_NO_UI
// keeps a failure from showing a dialog.
BOOL CCommon::StartProgram(LPCWSTR file, LPCWSTR parameters, HANDLE* process)
{
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | (process ? SEE_MASK_NOCLOSEPROCESS : 0);
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOW;
    const BOOL started = ::ShellExecuteEx(&info) ? TRUE : FALSE;
    if (process) *process = info.hProcess;
    return started;
}
