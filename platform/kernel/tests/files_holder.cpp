// Holds a file of the unit open for the share-mode tests of another process.
//   files_holder PATH ACCESS SHARE
// ACCESS and SHARE are numbers (0x prefix allowed). Prints "held" once the file is open (or
// "error N"), then waits for lines on its input: "close" closes the file and prints "closed";
// the end of input ends the program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ozkernel.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PATH ACCESS SHARE\n", argv[0]);
        return 2;
    }
    const std::u16string path = oz::ToUtf16(argv[1]);
    const auto access = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 0));
    const auto share = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 0));
    HANDLE file = CreateFile(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("error %u\n", GetLastError());
        std::fflush(stdout);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::string(line) == "close\n" && file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
            std::printf("closed\n");
            std::fflush(stdout);
        }
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}
