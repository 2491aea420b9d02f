// OzVideoWnd, one file's playback: started by the controller with "path;fullscreen;seconds;fourcc",
// it replaces any older "VUDARU" and lives as long as its window.
#include <memory>

#include "AppVocabulary.h"
#include "OzVideoWindow.h"
#include "OzWinApp.h"
#include "ozcom.h"

namespace {

class COzVideoWndApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        ::CoInitializeEx(nullptr, 0);
        if (const HWND old = ::FindWindow(nullptr, kVideoWindowName)) {
            ::DestroyWindow(old);
            if (const HWND controller = ::FindWindow(nullptr, AppWindowNames[APP_VIDEO])) ::UpdateWindow(controller);
        }
        const std::optional<ozvideo::VideoWndArgs> args = ozvideo::ParseVideoWndArgs(m_lpCmdLine ? m_lpCmdLine : u"");
        if (!args) {
            CCommon::Trace(u"[OzVideoWnd] no file to play\r\n");
            return FALSE;
        }
        CWnd* owner = CWnd::FromHandle(::FindWindow(nullptr, AppWindowNames[APP_VIDEO]));
        return CreateMainWindow(std::make_unique<COzVideoWindow>(*args), 0, kVideoWindowName, WS_CHILD | WS_VISIBLE,
                                CRect(0, 0, 800, 350), owner);
    }
};

COzVideoWndApp theApp;

}  // namespace
