// OzCalc, the calculator: one instance; a second start brings the running one to the front.
#include "AppVocabulary.h"
#include "OzCalcDlg.h"
#include "OzUtil.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "ozcom.h"

namespace {

class COzCalcApp : public COzWinApp {
public:
    // A window with the calculator's title means an instance already runs, so that instance is
    // brought forward and this start ends.
    BOOL InitInstance() override
    {
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_CALC])) {
            BringForward(running, APP_CALC);
            return FALSE;
        }
        if (FAILED(::CoInitializeEx(nullptr, 0))) return FALSE;
        if (!CanReadFile(_T("\\NAND Flash\\skin\\OzCalc\\OzCalc.TPL")) ||
            !CanReadFile(_T("\\NAND Flash\\skin\\OzCalc\\img\\calcul_N_bg.jpg"))) {
            CMessageDlg::OzMessageBox(_T("실행에 필요한 화일이 없습니다."), MSGBOX_CRITICAL, nullptr);
            SendToShell(WM_OZ_APP_EXIT, APP_CALC, 0);
            return FALSE;
        }
        // The dialog runs to its end here. Returning FALSE then ends the program without entering
        // a message loop.
        COzCalcDlg dialog;
        RunMainDialog(dialog);
        return FALSE;
    }
};

COzCalcApp theApp;

}  // namespace
