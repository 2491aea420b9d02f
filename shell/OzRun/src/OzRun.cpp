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
        auto window = std::make_unique<CLauncherWnd>();
        if (!window->CreateEx(WS_EX_TOPMOST, nullptr, AppWindowNames[APP_RUN], WS_CHILD, CRect(0, 0, 0, 0), nullptr, 0))
            return FALSE;
        AdoptMainWindow(std::move(window));
        return TRUE;
    }

    int ExitInstance() override
    {
        DestroyMainWindow();
        return COzWinApp::ExitInstance();
    }
};

COzRunApp theApp;

}  // namespace
