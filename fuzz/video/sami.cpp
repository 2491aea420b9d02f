// The SAMI parser on any bytes, through the code-page conversion: entries or none, never a read
// outside the data; every entry's line count matches its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Sami.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto entries = ozvideo::ParseSami(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& entry : entries) {
        int lines = 1;
        for (const char16_t c : entry.text) lines += c == u'\n' ? 1 : 0;
        if (lines != entry.lines) std::abort();
    }
    return 0;
}
