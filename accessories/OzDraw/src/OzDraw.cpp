// OzDraw, the memo pad: one instance; a second start without a path brings the running one to
// the front, with a path it replaces it.
#include <memory>

#include "AppVocabulary.h"
#include "OzDrawWnd.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "ozcom.h"

namespace {

class COzDrawApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        const CString argument = m_lpCmdLine ? CString(m_lpCmdLine) : CString();
        // A running pad is found by its window title. With no argument it is brought forward and
        // this start ends; with an argument the running window is destroyed and this instance
        // takes over.
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_DRAW])) {
            if (argument.IsEmpty()) {
                BringForward(running, APP_DRAW);
                return FALSE;
            }
            ::DestroyWindow(running);
        }
        // If COM does not initialize, the start ends here.
        if (FAILED(::CoInitializeEx(nullptr, 0))) return FALSE;
        const CString skin = kOzDrawSkinDir;
        for (const char16_t* file :
             {u"img\\line_N_3bt.bmp", u"img\\line_A_3bt.bmp", u"img\\line_N_5bt.bmp", u"img\\line_A_5bt.bmp",
              u"img\\line_N_1bt.bmp", u"img\\line_A_1bt.bmp", u"ozdraw.tpl"}) {
            // Every width picture and the template must be readable. The first one that is not
            // shows a critical message and reports an exit of -1 to the shell.
            if (CanReadFile(skin + file)) continue;
            CMessageDlg::OzMessageBox(u"실행에 필요한 화일이 없습니다.", MSGBOX_CRITICAL, nullptr);
            SendToShell(WM_OZ_APP_EXIT, APP_DRAW, -1);
            return FALSE;
        }
        auto window = std::make_unique<COzDrawWnd>();
        // The path is only stored here; OnStart reads it once the skin has loaded.
        window->SetStartPath(argument);
        return CreateMainWindow(std::move(window), 0x80000000, AppWindowNames[APP_DRAW], WS_CHILD | WS_VISIBLE,
                                CRect(0, 0, 0, 0));
    }
};

COzDrawApp theApp;

}  // namespace
