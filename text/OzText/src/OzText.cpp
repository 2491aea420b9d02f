// OzText, the text reader: one pop-up window that shows a text file page by page.
#include <chrono>
#include <thread>

#include "AppVocabulary.h"
#include "OzTextWnd.h"
#include "OzWinApp.h"
#include "RegisteredMessages.h"
#include "ozcom.h"

namespace {

// How long a new instance started with a path waits for the one it replaces to close.
constexpr auto kOldInstanceWait = std::chrono::seconds(10);

// Registered with the unit's names at start, as the reader always has, though no program of the
// unit sends or handles it.
[[maybe_unused]] const UINT g_commandBroadcast = ::RegisterWindowMessage(u"OZ_COMMAND_MSG_BROADCAST");

class COzTextApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        const CString argument = m_lpCmdLine ? CString(m_lpCmdLine) : CString();
        HWND running = ::FindWindow(nullptr, AppWindowNames[APP_TEXT]);
        if (argument.IsEmpty() && running) {
            if (HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]))
                ::SendMessage(shell, ::RegisterWindowMessage(OZMSG_ACTIVE), APP_TEXT, 0);
            ::SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            ::SetForegroundWindow(running);
            return FALSE;
        }
        if (running) {
            // The old instance stores its own file and page as it closes; the path is written only
            // once it is gone, so it cannot overwrite ours. Its liveness, not the unit's clock,
            // bounds the wait.
            ::PostMessage(running, WM_CLOSE, 0, 0);
            const auto until = std::chrono::steady_clock::now() + kOldInstanceWait;
            while (::IsWindow(running) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::CoInitializeEx(nullptr, 0);
        auto window = std::make_unique<COzTextWnd>();
        window->SetStartPath(argument);
        return CreateMainWindow(std::move(window), 0x80000000, AppWindowNames[APP_TEXT], WS_CHILD | WS_VISIBLE,
                                CRect(0, 26, 0, 26));
    }
};

COzTextApp theApp;

}  // namespace
