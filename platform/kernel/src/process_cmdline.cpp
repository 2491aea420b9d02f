#include <malloc.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "oz/base/utf.h"
#include "oz/kernel/process.h"

namespace {

struct CommandLine {
    std::once_flag taken;
    std::u16string text;
};

CommandLine& TheCommandLine()
{
    static auto* line = new CommandLine();  // never destroyed: callers keep the pointer
    return *line;
}

// The unit passes the parameter string as the one argument; a program started by hand may have
// several, which read as the string they were typed from.
std::u16string FromArguments(const std::vector<std::string>& arguments)
{
    std::string joined;
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1) joined += ' ';
        joined += arguments[i];
    }
    return oz::ToUtf16(joined);
}

std::vector<std::string> HostArguments()
{
    std::string all;
    if (std::FILE* in = std::fopen("/proc/self/cmdline", "rbe")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) all.append(buffer, got);
        std::fclose(in);
    }
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find('\0', start);
        const size_t stop = end == std::string::npos ? all.size() : end;
        arguments.emplace_back(all.substr(start, stop - start));
        start = stop + 1;
    }
    return arguments;
}

// A program's start draws a few screen-sized pictures, each in a block of its own that is let go
// once copied: the start picture, a skin's file, the bitmaps the skin keeps. Given back to the
// system at once, every such block came back as fresh pages, and a page first written costs more
// on the unit than drawing it. Blocks up to the largest picture a loader decodes stay in the heap,
// and the heap keeps what they freed for the next one.
void KeepPictureMemory()
{
    constexpr int kLargestPictureBlock = 4 << 20;
    constexpr int kKeptFreeMemory = 16 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestPictureBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
}

}  // namespace

namespace oz::kernel {

void InitProcess(int argc, char** argv)
{
    KeepPictureMemory();
    CommandLine& line = TheCommandLine();
    std::call_once(line.taken, [&] {
        std::vector<std::string> arguments;
        for (int i = 0; i < argc && argv; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
        line.text = FromArguments(arguments);
    });
}

}  // namespace oz::kernel

LPWSTR GetCommandLineW()
{
    CommandLine& line = TheCommandLine();
    std::call_once(line.taken, [&] { line.text = FromArguments(HostArguments()); });
    return line.text.data();
}
