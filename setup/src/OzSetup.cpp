// OzSetup, the settings program: one instance; a second start brings the running one to the front.
#include "AppVocabulary.h"
#include "OzSetupDlg.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "ozcom.h"

namespace {

class COzSetupApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_SETUP])) {
            BringForward(running, APP_SETUP);
            return FALSE;
        }
        if (FAILED(::CoInitializeEx(nullptr, 0))) return FALSE;
        {
            COzSetupDlg dialog;
            RunMainDialog(dialog);
        }
        ::CoUninitialize();
        return FALSE;
    }
};

COzSetupApp theApp;

}  // namespace
