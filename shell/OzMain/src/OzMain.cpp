// OzMain, the shell: the first program of the unit.
#include "OzMainDlg.h"
#include "OzWinApp.h"
#include "ShellCommon.h"
#include "ShellLink.h"
#include "ozcom.h"

namespace {

class COzMainApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        // A second shell never runs: it hands the screen to the first. Only a shell counts: any
        // program may title a window "OzMain".
        if (const HWND running = ozmain::FindRunningShell()) {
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
