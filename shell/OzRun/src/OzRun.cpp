// OzRun, the launcher bar: hidden from boot until the shell shows it over a program.
#include "AppVocabulary.h"
#include "LauncherWnd.h"
#include "OzWinApp.h"
#include "ozcom.h"

namespace {

class COzRunApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_RUN])) {
            ::SetForegroundWindow(running);
            if (const HWND popup = ::FindWindow(nullptr, kLcdControlWindowName)) ::SetForegroundWindow(popup);
            return FALSE;
        }
        ::CoInitializeEx(nullptr, 0);
        return CreateMainWindow(std::make_unique<CLauncherWnd>(), WS_EX_TOPMOST, AppWindowNames[APP_RUN], WS_CHILD,
                                CRect(0, 0, 0, 0));
    }
};

COzRunApp theApp;

}  // namespace
