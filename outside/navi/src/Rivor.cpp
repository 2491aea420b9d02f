// Rivor, the navigation program the shell runs as "\SDMMC Card\Rivor\Rivor.exe": a stand-in that
// speaks the navigation program's side of the shell's protocol, reads its load time from
// "Rivor.ini" beside it, and shows and logs what it receives.
#include <string>

#include "AppVocabulary.h"
#include "IniFile.h"
#include "RivorConfig.h"
#include "RivorLog.h"
#include "RivorWnd.h"
#include "ozafx.h"

namespace {

constexpr const char16_t* kIniPath = u"\\SDMMC Card\\Rivor\\Rivor.ini";

class CRivorApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        // One navigation program: a second start brings the first forward.
        if (const HWND running = ::FindWindow(nullptr, AppWindowNames[APP_NAVI])) {
            ::SetForegroundWindow(running);
            return FALSE;
        }
        const rivor::ParsedConfig parsed = rivor::ParseRivorConfig(inifile::ReadFile(kIniPath));
        for (const std::string& problem : parsed.problems) rivor::Log("Rivor.ini " + problem);
        m_window = std::make_unique<CRivorWnd>(parsed.config);
        if (!m_window->CreateMain()) {
            rivor::Log("no window");
            return FALSE;
        }
        m_pMainWnd = m_window.get();
        return TRUE;
    }
    int ExitInstance() override
    {
        m_pMainWnd = nullptr;
        m_window.reset();
        return CWinApp::ExitInstance();
    }

private:
    std::unique_ptr<CRivorWnd> m_window;
};

CRivorApp theApp;

}  // namespace
