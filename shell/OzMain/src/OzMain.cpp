// OzMain, the shell: the first program of the unit.
#include "OzMainDlg.h"
#include "OzWinApp.h"
#include "ShellCommon.h"
#include "ozcom.h"

namespace {

class COzMainApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        // A second shell never runs: it hands the screen to the first.
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_MAIN])) {
            ::SetForegroundWindow(running);
            return FALSE;
        }
        ::CoInitializeEx(nullptr, 0);
        COzMainDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

COzMainApp theApp;

}  // namespace
