// OzAudio, the audio player: one instance; a second start without a file raises the first, a
// second start with a file replaces it.
#include "OzAudioDlg.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "ShellProtocol.h"
#include "ozcom.h"

namespace {

class COzAudioApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        const CString command = m_lpCmdLine;
        if (const HWND running = ::FindWindow(nullptr, u"OzAudio")) {
            if (command.IsEmpty()) {
                if (const HWND shell = ::FindWindow(nullptr, u"OzMain"))
                    ::SendMessage(shell, WM_OZ_ACTIVE, APP_AUDIO, 0);
                ::SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
                ::SetForegroundWindow(running);
                return FALSE;
            }
            ::SendMessage(running, WM_CLOSE, 0, 0);
        }
        if (FAILED(::CoInitializeEx(nullptr, 0))) return FALSE;
        COzAudioDlg dialog;
        dialog.m_strCmdFile = command;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

COzAudioApp theApp;

}  // namespace
