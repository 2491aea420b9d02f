// OzDMB, the television and radio program: one instance; a second start raises the running one
// and tells the shell it is active again.
#include "AppVocabulary.h"
#include "OzDmbDlg.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "common.h"
#include "ozcom.h"

namespace {

class COzDmbApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_DMB])) {
            if (const HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN])) {
                // Never written before the first screen-mode change: the normal screen, 0.
                DWORD pipMode = 0;
                if (!CCommon::ReadSetting(SETTING_DMB_PIPMODE, REG_DWORD, &pipMode)) pipMode = 0;
                ::PostMessage(shell, WM_OZ_ACTIVE, APP_DMB, static_cast<LPARAM>(pipMode));
            }
            ::SetWindowPos(running, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            CCommon::SetAudioOutput(1);
            ::SetForegroundWindow(running);
            return FALSE;
        }
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        COzDmbDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

COzDmbApp theApp;

}  // namespace
