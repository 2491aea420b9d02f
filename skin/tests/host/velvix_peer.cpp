// A skinned program of the unit for the skin tests: it hosts a template, or changes the skin
// settings that every program shares, and logs what happened, one line per event.
//
//   --log PATH                         where the lines go (appended, flushed per line)
//   --settings SOUND DELAY INTERVAL    writes the shared click sound and auto-repeat timing,
//                                      logs "set" and ends
//   --host TEMPLATE                    hosts the template in a window "VelvixPeer", logs "ready"
//                                      and then "command ID CODE LPARAM TICK" per WM_COMMAND
//                                      (LPARAM "0", or "timer" for the skin's hidden window)
//   --auto-repeat ID                   with --host: that button repeats while held
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SkinHost.h"
#include "ozcom.h"

namespace {

FILE* g_log = nullptr;

void Log(const std::string& line)
{
    if (!g_log) return;
    std::fprintf(g_log, "%s\n", line.c_str());
    std::fflush(g_log);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string templatePath;
    std::vector<UINT> autoRepeat;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (arg == "--log") {
            g_log = std::fopen(next().c_str(), "a");
        } else if (arg == "--settings") {
            const int sound = std::atoi(next().c_str());
            const int delay = std::atoi(next().c_str());
            const int interval = std::atoi(next().c_str());
            CVelvix::SetSoundIndex(sound);
            CSkinButton::SetAutoRepeatTime(delay, interval);
            Log("set");
            return 0;
        } else if (arg == "--host") {
            templatePath = next();
        } else if (arg == "--auto-repeat") {
            autoRepeat.push_back(static_cast<UINT>(std::atoi(next().c_str())));
        }
    }
    if (templatePath.empty()) return 2;

    CoInitializeEx(nullptr, 0);
    oz::test::CSkinHostWnd host;
    if (!host.CreateHost(u"VelvixPeer")) return 1;
    host.m_pSkin = new CVelvix(&host);
    if (!host.m_pSkin->Load(CString(oz::ToUtf16(templatePath).c_str()))) return 1;
    for (UINT id : autoRepeat)
        if (CSkinButton* button = host.m_pSkin->GetButton(id)) button->SetAutoRepeat(true);
    const HWND hidden = oz::test::FindChild(host.GetSafeHwnd(), u"VelvixWindow");
    host.m_onCommand = [hidden](const oz::test::SkinCommand& c) {
        const std::string lParam = c.lParam == 0 ? "0" : reinterpret_cast<HWND>(c.lParam) == hidden ? "timer" : "?";
        Log("command " + std::to_string(c.id) + " " + std::to_string(c.code) + " " + lParam + " " +
            std::to_string(c.tick));
    };
    Log("ready");
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    delete host.m_pSkin;
    return 0;
}
