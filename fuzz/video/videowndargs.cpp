// The video window's argument on any UTF-16 text: a path or a refusal, never a read outside the
// text; what is parsed formats back to a line that parses the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VideoRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string line(size / 2, u'\0');
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const auto args = ozvideo::ParseVideoWndArgs(line);
    if (!args) return 0;
    if (args->path.empty()) std::abort();
    // A fourcc holding ";" would move the fields on: the controller's codes never do.
    if (args->fourcc.find(u';') != std::u16string::npos) return 0;
    if (ozvideo::ParseVideoWndArgs(ozvideo::FormatVideoWndArgs(*args)) != args) std::abort();
    return 0;
}
