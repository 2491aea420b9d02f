// OzVideoIn, the board's video input: "4" shows the rear camera for the shell's rear view,
// "RECOVERY" restarts it after the shell's restart, no argument shows the AV input.
#include "AppVocabulary.h"
#include "OzVideoInDlg.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "common.h"
#include "ozcom.h"

namespace {

class COzVideoInApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        const CString command = m_lpCmdLine;
        // The pause lets a second start find the window of one just made; the rear view has a
        // single starter (the shell, or the program that yields to it), and the driver must
        // see behind the car at once.
        if (_wtoi(command) != 4) ::Sleep(50);
        const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_VIDEOIN]);
        // A recovery start never defers: the old window may be one the shell no longer knows.
        if (running && command != kArgRecovery) {
            ::SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
            CCommon::SetAudioOutput(1);
            ::SetForegroundWindow(running);
            if (const HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]); shell && command == kArgBackView) {
                DWORD mode = 0;
                if (!CCommon::ReadSetting(SETTING_VIDEOIN_PIPMODE, 4, &mode)) mode = 0;
                ::SendMessage(shell, WM_OZ_ACTIVE, APP_VIDEOIN, static_cast<LPARAM>(mode));
            }
            return FALSE;
        }
        if (FAILED(::CoInitializeEx(nullptr, 0))) return FALSE;
        COzVideoInDlg dialog(command);
        RunMainDialog(dialog);
        return FALSE;
    }

    int ExitInstance() override
    {
        ::CoUninitialize();
        return COzWinApp::ExitInstance();
    }
};

COzVideoInApp theApp;

}  // namespace
