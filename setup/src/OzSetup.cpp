// OzSetup, the settings program: one instance; a second start brings the running one to the front.
#include "OzSetupDlg.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "ShellCommon.h"
#include "ozcom.h"

namespace {

class COzSetupApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_SETUP])) {
            SendToShell(WM_OZ_ACTIVE, APP_SETUP, 0);
            ::SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
            ::SetForegroundWindow(running);
            return FALSE;
        }
        if (FAILED(::CoInitializeEx(nullptr, 0))) return FALSE;
        {
            COzSetupDlg dialog;
            m_pMainWnd = &dialog;
            dialog.DoModal();
            m_pMainWnd = nullptr;
        }
        ::CoUninitialize();
        return FALSE;
    }
};

COzSetupApp theApp;

}  // namespace
