/*
 * Reads a whole file through the kernel's handle calls in 4 KiB pieces, stopping at end of file,
 * at a failed read or once the text holds 64 KiB.
 */
#include "IniFile.h"
#include "ozkernel.h"

namespace inifile {

std::string ReadFile(const char16_t* devicePath)
{
    const HANDLE file = ::CreateFile(devicePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (text.size() < 65536 && ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    ::CloseHandle(file);
    return text;
}

}  // namespace inifile
