// A program of the unit reduced to its settings calls, for tests that need another process:
//   settings_client read SECTION NAME number|string
//   settings_client write SECTION NAME NUMBER | write SECTION NAME --string TEXT
//   settings_client count SECTION NAME FIRST   writes FIRST, FIRST+1, ... for ever, printing
//                                               each value once the unit acknowledged it
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common.h"
#include "oz/base/utf.h"

namespace {

int Usage()
{
    std::fputs("usage: settings_client read|write|count SECTION NAME ...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return Usage();
    const std::string_view command = argv[1];
    const std::u16string section = oz::ToUtf16(argv[2]);
    const std::u16string name = oz::ToUtf16(argv[3]);
    if (command == "read" && argc == 5) {
        if (std::string_view(argv[4]) == "number") {
            DWORD value = 0;
            if (!CCommon::ReadSetting(section.c_str(), name.c_str(), 4, &value)) return 1;
            std::printf("%u\n", value);
        } else {
            WCHAR text[1024] = {};
            if (!CCommon::ReadSetting(section.c_str(), name.c_str(), 1, text)) return 1;
            std::printf("%s\n", oz::ToUtf8(text).c_str());
        }
        return 0;
    }
    if (command == "write" && argc == 5) {
        const DWORD value = static_cast<DWORD>(std::strtoul(argv[4], nullptr, 0));
        return CCommon::WriteSetting(section.c_str(), name.c_str(), 4, &value) == 1 ? 0 : 1;
    }
    if (command == "write" && argc == 6 && std::string_view(argv[4]) == "--string") {
        const std::u16string text = oz::ToUtf16(argv[5]);
        return CCommon::WriteSetting(section.c_str(), name.c_str(), 1, text.c_str()) == 1 ? 0 : 1;
    }
    if (command == "count" && argc == 5) {
        for (DWORD value = static_cast<DWORD>(std::strtoul(argv[4], nullptr, 0));;) {
            if (CCommon::WriteSetting(section.c_str(), name.c_str(), 4, &value) == 1) {
                std::printf("%u\n", value);
                std::fflush(stdout);
                ++value;
            } else {
                ::usleep(1000);  // the unit is away; try the same value again
            }
        }
    }
    return Usage();
}
