/*
 * Keeps the handles of started video-window processes in one list, dropping ended ones before each
 * start; VideoWindowAnswers probes a window with a bounded WM_NULL send, and EndVideoWindows waits
 * on the list under one shared budget, terminating those still running, then closes every handle.
 */
#include "VideoWindows.h"

#include <algorithm>
#include <vector>

#include "common.h"

namespace ozvideo {
namespace {

// Processes that may still run; the controller's one thread starts and ends them.
std::vector<HANDLE>& Started()
{
    static std::vector<HANDLE> started;
    return started;
}

}  // namespace

BOOL StartVideoWindow(LPCTSTR arguments)
{
    std::vector<HANDLE>& started = Started();
    // A zero-wait check reaps processes already ended and closes their handles.
    std::erase_if(started, [](HANDLE process) {
        if (::WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return false;
        ::CloseHandle(process);
        return true;
    });
    HANDLE process = nullptr;
    if (!CCommon::StartProgram(u"\\NAND Flash\\OzVideoWnd.exe", arguments, &process)) return FALSE;
    // StartProgram may succeed without giving a handle; such a process is not tracked.
    if (process) started.push_back(process);
    return TRUE;
}

BOOL VideoWindowAnswers(HWND window, DWORD boundMs)
{
    DWORD_PTR result = 0;
    // Zero means the send failed or timed out.
    return ::SendMessageTimeout(window, WM_NULL, 0, 0, SMTO_NORMAL, boundMs, &result) != 0 ? TRUE : FALSE;
}

void EndVideoWindows(DWORD boundMs)
{
    const DWORD start = ::GetTickCount();
    for (const HANDLE process : Started()) {
        const DWORD waited = ::GetTickCount() - start;
        // Budget is shared: with 5000 ms and 3000 spent on earlier processes, this one waits 2000;
        // once spent, it waits 0.
        if (::WaitForSingleObject(process, waited < boundMs ? boundMs - waited : 0) != WAIT_OBJECT_0) {
            CCommon::Trace(u"[OzVideo] a video window did not end within %u ms of the close: ended\r\n",
                           static_cast<unsigned>(boundMs));
            ::TerminateProcess(process, 1);
        }
        ::CloseHandle(process);
    }
    Started().clear();
}

}  // namespace ozvideo
