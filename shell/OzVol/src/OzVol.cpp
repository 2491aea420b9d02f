// OzVol, the volume overlay: one hidden panel from boot to power-off, shown over any program.
#include "AppVocabulary.h"
#include "OzVolDlg.h"
#include "OzWinApp.h"
#include "common.h"
#include "ozcom.h"

namespace {

class COzVolApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        if (const HWND running = ::FindWindow(nullptr, kVolumeWindowName)) {
            ::SetWindowPos(running, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
            ::SetForegroundWindow(running);
            CCommon::SetAudioOutput(1);
            return FALSE;
        }
        ::CoInitializeEx(nullptr, 0);
        // Modeless under the program's own loop: a modal loop would show the hidden panel as soon
        // as it went idle.
        auto dialog = std::make_unique<COzVolDlg>();
        if (!dialog->Create(IDD_OZVOL_DIALOG, nullptr)) return FALSE;
        AdoptMainWindow(std::move(dialog));
        return TRUE;
    }
};

COzVolApp theApp;

}  // namespace
