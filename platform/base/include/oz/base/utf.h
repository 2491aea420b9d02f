// UTF-16 (the programs' text) <-> UTF-8 (what Linux sees at its boundaries).
#pragma once

#include <string>
#include <string_view>

#include "oz/base/types.h"

namespace oz {

// Conversion never fails. An unpaired surrogate becomes U+FFFD in UTF-8; in UTF-8 input, each
// maximal piece of a malformed or cut-off sequence (overlong forms, surrogates and values above
// U+10FFFF included) becomes one U+FFFD, and the bytes after it are read normally.
std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// Appends one code point (a Unicode scalar value) in UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// Length of a zero-terminated wide string (the device's wcslen).
size_t WideLength(const WCHAR* text);
// A view of a zero-terminated wide string; null gives an empty view.
inline std::u16string_view WideView(const WCHAR* text)
{
    return text ? std::u16string_view(text, WideLength(text)) : std::u16string_view();
}

}  // namespace oz
