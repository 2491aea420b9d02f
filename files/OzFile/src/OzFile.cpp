// OzFile, the file manager: one instance; a second start raises the first.
#include "AppVocabulary.h"
#include "FileRules.h"
#include "OzFileDlg.h"
#include "OzUtil.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "ozcom.h"

namespace {

class COzFileApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        // A window already carrying the file manager's title means an instance is running: it is
        // brought forward and this start ends without a dialog.
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_FILE])) {
            BringForward(running, APP_FILE);
            return FALSE;
        }
        if (FAILED(::CoInitializeEx(nullptr, 0))) return FALSE;
        // Both skin files are checked before any window opens; if either is missing, the box is
        // shown and the shell is told the program exited with -1.
        if (!CanReadFile(u"\\NAND Flash\\skin\\OzFile\\OzFile.TPL") ||
            !CanReadFile(u"\\NAND Flash\\skin\\OzFile\\img\\filem_N_bg.jpg")) {
            CMessageDlg::OzMessageBox(CString(ozfile::kMissingFilesText.data()), MSGBOX_CRITICAL, nullptr);
            SendToShell(WM_OZ_APP_EXIT, APP_FILE, -1);
            return FALSE;
        }
        OzFileDlg dialog;
        RunMainDialog(dialog);
        // Returning FALSE after the modal dialog closes ends the application without entering a
        // message loop.
        return FALSE;
    }
};

COzFileApp theApp;

}  // namespace
