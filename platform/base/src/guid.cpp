/*
 * Formats a GUID as upper-case hex inside braces in 8-4-4-4-12 groups, then widens that ASCII text
 * unit by unit into UTF-16.
 */
#include "oz/base/guid.h"

#include <cstdio>

namespace oz {

std::string GuidToNarrow(const GUID& guid)
{
    // The text is 38 characters (two braces, 32 hex digits and four hyphens), so it fits in 40
    // with its terminator.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

std::u16string GuidToString(const GUID& guid)
{
    const std::string narrow = GuidToNarrow(guid);
    return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace oz
