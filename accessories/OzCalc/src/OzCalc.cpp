// OzCalc, the calculator: one instance; a second start brings the running one to the front.
#include "OzCalcDlg.h"
#include "OzUtil.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "ShellCommon.h"
#include "ozcom.h"

namespace {

bool CanRead(LPCTSTR path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead)) return false;
    file.Close();
    return true;
}

class COzCalcApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_CALC])) {
            SendToShell(WM_OZ_ACTIVE, APP_CALC, 0);
            ::SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
            ::SetForegroundWindow(running);
            return FALSE;
        }
        if (FAILED(::CoInitializeEx(nullptr, 0))) return FALSE;
        if (!CanRead(_T("\\NAND Flash\\skin\\OzCalc\\OzCalc.TPL")) ||
            !CanRead(_T("\\NAND Flash\\skin\\OzCalc\\img\\calcul_N_bg.jpg"))) {
            CMessageDlg::OzMessageBox(_T("실행에 필요한 화일이 없습니다."), MSGBOX_CRITICAL, nullptr);
            SendToShell(WM_OZ_APP_EXIT, APP_CALC, 0);
            return FALSE;
        }
        COzCalcDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

COzCalcApp theApp;

}  // namespace
