// UTF-16 (the programs' text) <-> UTF-8 (what Linux sees at its boundaries).
#pragma once

#include <string>
#include <string_view>

#include "oz/base/types.h"

namespace oz {

// Invalid sequences become U+FFFD; conversion never fails.
std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// Length of a zero-terminated wide string (the device's wcslen).
size_t WideLength(const WCHAR* text);
// A view of a zero-terminated wide string; null gives an empty view.
inline std::u16string_view WideView(const WCHAR* text)
{
    return text ? std::u16string_view(text, WideLength(text)) : std::u16string_view();
}

}  // namespace oz
