// OzFile, the file manager: one instance; a second start raises the first.
#include "OzFileDlg.h"
#include "FileRules.h"
#include "OzUtil.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "ShellProtocol.h"
#include "ozcom.h"

namespace {

BOOL CheckSkinFiles()
{
    for (LPCTSTR path : {u"\\NAND Flash\\skin\\OzFile\\OzFile.TPL", u"\\NAND Flash\\skin\\OzFile\\img\\filem_N_bg.jpg"}) {
        const HANDLE file = ::CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return FALSE;
        ::CloseHandle(file);
    }
    return TRUE;
}

class COzFileApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        if (const HWND running = ::FindWindow(nullptr, u"OzFile")) {
            if (const HWND shell = ::FindWindow(nullptr, u"OzMain")) ::SendMessage(shell, WM_OZ_ACTIVE, APP_FILE, 0);
            ::SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
            ::SetForegroundWindow(running);
            return FALSE;
        }
        if (FAILED(::CoInitializeEx(nullptr, 0))) return FALSE;
        if (!CheckSkinFiles()) {
            CMessageDlg::OzMessageBox(CString(ozfile::kMissingFilesText.data()), MSGBOX_CRITICAL, nullptr);
            if (const HWND shell = ::FindWindow(nullptr, u"OzMain"))
                ::SendMessage(shell, WM_OZ_APP_EXIT, APP_FILE, static_cast<LPARAM>(-1));
        } else {
            OzFileDlg dialog;
            m_pMainWnd = &dialog;
            dialog.DoModal();
            m_pMainWnd = nullptr;
        }
        ::CoUninitialize();
        return FALSE;
    }
};

COzFileApp theApp;

}  // namespace
