// The tests' switch that makes a named export fail (documented in the public headers).
#pragma once

#include <cstdlib>
#include <string_view>

namespace oz::tpeg {

inline bool MadeToFail(std::string_view name)
{
    const char* list = std::getenv("OZ_TPEG_FAIL");
    if (!list) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        if (rest.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace oz::tpeg
