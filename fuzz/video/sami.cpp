// The SAMI parser on any bytes, through the code-page conversion: entries or none, never a read
// outside the data; every entry's line count matches its text. Each input is also read as the text
// of one block repeated to an eighth of a MiB and to a MiB, and the larger may take at most twenty
// times the processor time of the smaller: work that grows with the file takes eight times, while
// a parser that edits a block's text in place, moving the rest of it at every tag, reference or
// line break, takes sixty-four. Times too short to measure well are not compared.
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
constexpr double kMostGrowth = 20.0;
constexpr double kMeasurableSeconds = 0.5;

void Check(std::string_view file)
{
    const auto entries = ozvideo::ParseSami(file);
    for (const auto& entry : entries) {
        int lines = 1;
        for (const char16_t c : entry.text) lines += c == u'\n' ? 1 : 0;
        if (lines != entry.lines) std::abort();
    }
}

// Processor seconds to read the input repeated after a block's start to at least `bytes`.
double RepeatedSeconds(std::string_view input, std::size_t bytes)
{
    std::string repeated = "<SYNC Start=1><P Class=KRCC>";
    while (repeated.size() < bytes) repeated += input;
    const std::clock_t start = std::clock();
    Check(repeated);
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Check(input);
    if (input.empty()) return 0;
    const double eighth = RepeatedSeconds(input, kRepeatedBytes / 8);
    const double whole = RepeatedSeconds(input, kRepeatedBytes);
    if (whole > kMeasurableSeconds && whole > kMostGrowth * eighth) {
        std::fprintf(stderr, "a MiB took %.2f s of processor time, an eighth of it %.2f s: more than %.0f times\n",
                     whole, eighth, kMostGrowth);
        std::abort();
    }
    return 0;
}
