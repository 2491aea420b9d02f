// The other process of the kernel's cross-process tests. Its one argument (read back through
// GetCommandLineW) says what it does:
//   "mutex NAME"    open the named mutex, take it, report, release on "release"
//   "section NAME"  attach the section NAME (image 0, 1000, 100), answer "get" and "set I V"
//   "wait"          block until killed
//   anything else   write "argc=N" and the command line to <unit root>/command-line.txt, exit 42
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "ozkernel.h"

namespace {

void Say(const std::string& line) { std::cout << line << std::endl; }

uint32_t* Words(void* section) { return static_cast<uint32_t*>(section); }

std::string WordsText(void* section)
{
    std::ostringstream text;
    for (int i = 0; i < 3; ++i) {
        if (i) text << ' ';
        text << std::atomic_ref<uint32_t>(Words(section)[i]).load();
    }
    return text.str();
}

int HoldMutex(const std::u16string& name)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, name.c_str());
    if (!mutex) return 2;
    Say("existed=" + std::to_string(GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0));
    const DWORD result = WaitForSingleObject(mutex, INFINITE);
    Say("held " + std::to_string(result));
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "release") Say(ReleaseMutex(mutex) ? "released" : "not released");
    }
    CloseHandle(mutex);
    return 0;
}

int UseSection(const std::string& name)
{
    const uint32_t image[3] = {0, 1000, 100};
    void* section = oz::kernel::AttachSharedSection(name, sizeof image, std::as_bytes(std::span(image)));
    if (!section) return 2;
    Say(WordsText(section));
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream command(line);
        std::string verb;
        command >> verb;
        if (verb == "set") {
            unsigned index = 0;
            uint32_t value = 0;
            command >> index >> value;
            std::atomic_ref<uint32_t>(Words(section)[index % 3]).store(value);
            Say("ok");
        } else if (verb == "get") {
            Say(WordsText(section));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    oz::kernel::InitProcess(argc, argv);
    const std::u16string line = GetCommandLineW();
    const std::string text = oz::ToUtf8(line);
    if (text.rfind("mutex ", 0) == 0) return HoldMutex(line.substr(6));
    if (text.rfind("section ", 0) == 0) return UseSection(text.substr(8));
    if (text == "wait") {
        for (;;) ::pause();
    }
    std::ofstream out(oz::kernel::UnitRoot() / "command-line.txt", std::ios::binary);
    out << "argc=" << argc << "\n" << text;
    return out ? 42 : 3;
}
