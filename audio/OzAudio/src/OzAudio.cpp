// OzAudio, the audio player: one instance; a second start without a file raises the first, a
// second start with a file replaces it.
#include "AppVocabulary.h"
#include "OzAudioDlg.h"
#include "OzWinApp.h"
#include "oz/media/classes.h"
#include "ozcom.h"

namespace {

class COzAudioApp : public COzWinApp {
public:
    BOOL InitInstance() override
    {
        const CString command = m_lpCmdLine;
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_AUDIO])) {
            if (command.IsEmpty()) {
                BringForward(running, APP_AUDIO);
                return FALSE;
            }
            ::SendMessage(running, WM_CLOSE, 0, 0);
        }
        if (FAILED(::CoInitializeEx(nullptr, 0))) return FALSE;
        // The player makes its graph as soon as its skin is loaded: the media engine loads
        // beside the dialog's and the skin's start instead of after them.
        oz::media::StartLoadingMediaEngine();
        COzAudioDlg dialog;
        dialog.m_strCmdFile = command;
        RunMainDialog(dialog);
        return FALSE;
    }
};

COzAudioApp theApp;

}  // namespace
