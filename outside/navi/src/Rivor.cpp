// Rivor, the navigation program the shell runs as "\SDMMC Card\Rivor\Rivor.exe": a stand-in that
// speaks the navigation program's side of the shell's protocol, reads its load time from
// "Rivor.ini" beside it, and shows and logs what it receives.
#include <string>

#include "RivorConfig.h"
#include "RivorLog.h"
#include "RivorWnd.h"
#include "ozafx.h"

namespace {

constexpr const char16_t* kIniPath = u"\\SDMMC Card\\Rivor\\Rivor.ini";

// The file's text; empty when it is missing or unreadable (the defaults then hold).
std::string ReadIni()
{
    const HANDLE file = ::CreateFile(kIniPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    // An INI of a few lines; anything past 64 KiB is not one.
    while (text.size() < 65536 && ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    ::CloseHandle(file);
    return text;
}

class CRivorApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        // One navigation program: a second start brings the first forward.
        if (const HWND running = ::FindWindow(nullptr, u"Rivor")) {
            ::SetForegroundWindow(running);
            return FALSE;
        }
        const rivor::ParsedConfig parsed = rivor::ParseRivorConfig(ReadIni());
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
