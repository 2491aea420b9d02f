// OzPhoto, the photo viewer: one instance; a second start without a picture raises the first, a
// start with a picture replaces it.
#include <chrono>
#include <thread>

#include "AppVocabulary.h"
#include "OzWinApp.h"
#include "PhotoDialogs.h"
#include "PhotoState.h"
#include "RegisteredMessages.h"
#include "Velvix.h"
#include "ozcom.h"

CSkinCustom* CAppSkin::CreateCustom(UINT type)
{
    switch (m_kind) {
    case Kind::Page:
        if (type == 200) return new CThumbnail;
        if (type == 300) return new CFileNameCtrl;
        if (type == 400) return new CInfoTextCtrl;
        break;
    case Kind::FullView:
        if (type == 100) return new CImageCtl;
        if (type == 102) return new CInfoTextCtrl;
        break;
    case Kind::Slide:
        if (type == 101) return new CImageCtl(1, CRect(0, 0, 800, 480));
        break;
    case Kind::Chooser:
        if (type == 100) return new CInfoTextCtrl;
        break;
    }
    return CVelvix::CreateCustom(type);
}

namespace {

// How long a replacing start waits for the window it destroyed to be gone.
constexpr auto kOldInstanceWait = std::chrono::seconds(10);

class COzPhotoApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        const CString command = m_lpCmdLine ? CString(m_lpCmdLine) : CString();
        const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_PHOTO]);
        if (command.IsEmpty() && running) {
            // 1 tells the shell the picture covers the screen: the slide show, or full screen.
            LPARAM covering = 0;
            if (::FindWindow(nullptr, kSlideShowWindowName)) {
                covering = 1;
            } else if (const HWND full = ::FindWindow(nullptr, u"fullview"); full && ::IsWindowVisible(full)) {
                // In full screen the picture view covers the whole window.
                RECT view{};
                const HWND picture = ::GetDlgItem(full, 100);
                covering = picture && ::GetWindowRect(picture, &view) && view.right - view.left == 800 &&
                                   view.bottom - view.top == 480
                               ? 1
                               : 0;
            }
            SendToShell(WM_OZ_ACTIVE, APP_PHOTO, covering);
            ::SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            if (const HWND slide = ::FindWindow(nullptr, kSlideShowWindowName)) ::ShowWindow(slide, SW_SHOW);
            ::SetForegroundWindow(running);
            return FALSE;
        }
        if (!command.IsEmpty()) {
            if (running) {
                // The old instance reports its exit to the shell before this one reports its start.
                ::DestroyWindow(running);
                const auto until = std::chrono::steady_clock::now() + kOldInstanceWait;
                while (::IsWindow(running) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            CString folder, name, extension;
            CVelvix::ParsePath(command, folder, name, extension);
            g_strPhotoFolder = folder + u"*.*";
            g_FileMgSelFile = command;
        }
        ::CoInitializeEx(nullptr, 0);
        OzPhotoDlg dialog;
        RunMainDialog(dialog);
        return FALSE;
    }
};

COzPhotoApp theApp;

}  // namespace
