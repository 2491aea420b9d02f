// The text form of GUIDs, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", in which the unit's class
// and interface ids are written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "oz/base/types.h"

namespace oz {

namespace guid_detail {

constexpr int HexValue(char32_t c)
{
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

template <class Char>
constexpr std::optional<GUID> Parse(std::basic_string_view<Char> text)
{
    // Positions of the 32 hex digits' groups inside the braces.
    constexpr int kGroups[5][2] = {{1, 8}, {10, 4}, {15, 4}, {20, 4}, {25, 12}};
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return std::nullopt;
    unsigned char bytes[16] = {};
    int byte = 0;
    for (const auto& group : kGroups) {
        for (int i = 0; i < group[1]; i += 2) {
            const int hi = HexValue(static_cast<char32_t>(text[static_cast<size_t>(group[0] + i)]));
            const int lo = HexValue(static_cast<char32_t>(text[static_cast<size_t>(group[0] + i + 1)]));
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes[byte++] = static_cast<unsigned char>(hi * 16 + lo);
        }
    }
    GUID guid{};
    guid.Data1 = (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
                 (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
    return guid;
}

// Not constexpr on purpose: reaching it while evaluating MakeGuid stops the compilation.
void InvalidGuidText();

}  // namespace guid_detail

// Braces and the four hyphens are required; hex digits of either case.
constexpr std::optional<GUID> ParseGuid(std::string_view text) { return guid_detail::Parse(text); }
constexpr std::optional<GUID> ParseGuid(std::u16string_view text) { return guid_detail::Parse(text); }

// A GUID constant from its text; a malformed text does not compile.
consteval GUID MakeGuid(std::string_view text)
{
    const std::optional<GUID> guid = ParseGuid(text);
    if (!guid) guid_detail::InvalidGuidText();
    return *guid;
}

// Upper-case hex digits, with braces.
std::u16string GuidToString(const GUID& guid);
std::string GuidToNarrow(const GUID& guid);

}  // namespace oz
