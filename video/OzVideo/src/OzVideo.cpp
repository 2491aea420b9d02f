// OzVideo, the video player's controller: no argument restores the last file, a file argument
// plays that file in its folder's list.
#include "AppVocabulary.h"
#include "OzVideoDlg.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "VideoWindows.h"
#include "ozcom.h"

CString g_strFileArg;

namespace {

// How long a second start waits for the old player to go before it takes the screen.
constexpr DWORD kOldPlayerWaitMs = 3000;
constexpr DWORD kOldPlayerPollMs = 50;

class COzVideoApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        const CString argument = m_lpCmdLine ? CString(m_lpCmdLine) : CString();
        const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_VIDEO]);
        if (!argument.IsEmpty()) {
            if (running) {
                ::PostMessage(running, WM_CLOSE, 0, 0);
                // Two controllers must never share the screen: the old one closes first.
                for (DWORD waited = 0; waited < kOldPlayerWaitMs && ::IsWindow(running); waited += kOldPlayerPollMs)
                    ::Sleep(kOldPlayerPollMs);
            }
            g_strFileArg = argument;
        } else if (running) {
            BringForward(running, APP_VIDEO);
            return FALSE;
        }
        ::CoInitializeEx(nullptr, 0);
        COzVideoDlg dialog;
        RunMainDialog(dialog);
        ozvideo::EndVideoWindows(ozvideo::kVideoWindowBoundMs);
        return FALSE;
    }
};

COzVideoApp theApp;

}  // namespace
