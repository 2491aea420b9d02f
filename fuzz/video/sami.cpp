// The SAMI parser on any bytes, through the code-page conversion: entries or none, never a read
// outside the data; every entry's line count matches its text. Each input is also read as the text
// of one block repeated to a MiB, within a budget of processor time: the parser's work grows
// with the file, so that takes a small part of the budget even in the sanitizer build, while a
// parser that edits a block's text in place, moving the rest of it at every tag, reference or
// line break, takes seconds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "Sami.h"

namespace {

constexpr std::size_t kRepeatedBytes = 1024u * 1024u;
constexpr double kBudgetSeconds = 1.0;

void Check(std::string_view file)
{
    const auto entries = ozvideo::ParseSami(file);
    for (const auto& entry : entries) {
        int lines = 1;
        for (const char16_t c : entry.text) lines += c == u'\n' ? 1 : 0;
        if (lines != entry.lines) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Check(input);
    if (input.empty()) return 0;
    std::string repeated = "<SYNC Start=1><P Class=KRCC>";
    while (repeated.size() < kRepeatedBytes) repeated += input;
    const std::clock_t start = std::clock();
    Check(repeated);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (seconds > kBudgetSeconds) {
        std::fprintf(stderr, "%zu bytes read in %.2f s of processor time, over the budget of %.1f s\n",
                     repeated.size(), seconds, kBudgetSeconds);
        std::abort();
    }
    return 0;
}
