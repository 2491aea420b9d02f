// Number reading over UTF-16 text, as the unit's C runtime did it, without the C locale.
#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "oz/base/wstring.h"

namespace {

int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    // 99 is above every allowed base, so any non-digit ends the digit loop.
    return 99;
}

struct IntegerText {
    bool negative = false;
    bool overflow = false;  // beyond 64 bits, far past every range we give back
    uint64_t magnitude = 0;
    const char16_t* end = nullptr;
};

// Reads [white space][sign][prefix]digits. With no digits the end stays at the start.
bool ReadInteger(const char16_t* text, int base, IntegerText& out)
{
    out.end = text;
    // Base 0 means detect the base from the prefix; 1 and anything outside 2..36 set EINVAL, and
    // the callers then return 0 with end at the start.
    if (base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return false;
    }
    // A null text reads as no digits, so the value is zero and end is null.
    if (!text) return true;
    const char16_t* p = text;
    while (iswspace(*p)) ++p;
    if (*p == u'+' || *p == u'-') out.negative = *p++ == u'-';
    // The 0x prefix counts only when a hex digit follows it, so "0xg" with base 16 or 0 reads 0
    // and stops at the x.
    const bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16;
    if ((base == 0 || base == 16) && hexPrefix) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == u'0' ? 8 : 10;
    }
    const char16_t* first = p;
    const uint64_t limit = std::numeric_limits<uint64_t>::max() / static_cast<uint64_t>(base);
    for (int d; (d = DigitValue(*p)) < base; ++p) {
        // A running value above max/base means the multiply leaves 64 bits, so overflow is
        // latched; callers test it before they look at the magnitude.
        if (out.magnitude > limit) out.overflow = true;
        out.magnitude = out.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (p != first)
        out.end = p;
    else
        out.negative = false;
    return true;
}

template <class Char>
void SetEnd(Char** end, const char16_t* at)
{
    // The C signatures take a mutable pointer; a null end is allowed and skipped.
    if (end) *end = const_cast<Char*>(at);
}

}  // namespace

long wcstol(const char16_t* text, char16_t** end, int base)
{
    IntegerText parsed;
    const bool ok = ReadInteger(text, base, parsed);
    SetEnd(end, parsed.end);
    if (!ok) return 0;
    constexpr uint64_t kMaxPositive = std::numeric_limits<int32_t>::max();
    constexpr uint64_t kMaxNegative = kMaxPositive + 1;
    if (parsed.negative) {
        // The result is held to the 32-bit range. "-2147483648" has magnitude 2147483648, which
        // equals kMaxNegative and passes; one more sets ERANGE and returns the minimum.
        if (parsed.overflow || parsed.magnitude > kMaxNegative) {
            errno = ERANGE;
            return std::numeric_limits<int32_t>::min();
        }
        return -static_cast<long>(parsed.magnitude);
    }
    if (parsed.overflow || parsed.magnitude > kMaxPositive) {
        errno = ERANGE;
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<long>(parsed.magnitude);
}

unsigned long wcstoul(const char16_t* text, char16_t** end, int base)
{
    IntegerText parsed;
    const bool ok = ReadInteger(text, base, parsed);
    SetEnd(end, parsed.end);
    if (!ok) return 0;
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    if (parsed.overflow || parsed.magnitude > kMax) {
        errno = ERANGE;
        return kMax;
    }
    const auto value = static_cast<uint32_t>(parsed.magnitude);
    // A leading minus negates modulo 2^32, so "-1" gives 4294967295.
    return parsed.negative ? static_cast<uint32_t>(0u - value) : value;
}

// The base is fixed at 10, so a leading 0 is decimal and "0x10" reads as 0.
int _wtoi(const char16_t* text) { return static_cast<int>(wcstol(text, nullptr, 10)); }

long _wtol(const char16_t* text) { return wcstol(text, nullptr, 10); }

double wcstod(const char16_t* text, char16_t** end)
{
    // end starts at the text, so input with no digits leaves it there.
    SetEnd(end, text);
    if (!text) return 0.0;
    const char16_t* p = text;
    while (iswspace(*p)) ++p;
    std::string ascii;
    if (*p == u'+' || *p == u'-') ascii.push_back(static_cast<char>(*p++));
    size_t digits = 0;
    // Only ASCII 0 to 9 count as digits, so a lone "." or sign has none and yields 0.0.
    for (; iswdigit(*p); ++p, ++digits) ascii.push_back(static_cast<char>(*p));
    if (*p == u'.') {
        ascii.push_back('.');
        for (++p; iswdigit(*p); ++p, ++digits) ascii.push_back(static_cast<char>(*p));
    }
    if (digits == 0) return 0.0;
    if (*p == u'e' || *p == u'E') {
        const char16_t* q = p + 1;
        if (*q == u'+' || *q == u'-') ++q;
        // The exponent is taken only when a digit follows the e and its sign, so "1e+" stops
        // before the e.
        if (iswdigit(*q)) {
            ascii.push_back('e');
            for (++p; p != q; ++p) ascii.push_back(static_cast<char>(*p));
            for (; iswdigit(*p); ++p) ascii.push_back(static_cast<char>(*p));
        }
    }
    SetEnd(end, p);
    // The text is plain ASCII decimal by now; the "C" locale only fixes the decimal point.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!cLocale) return 0.0;
    // The copy holds only the accepted units, so strtod_l's own end pointer is not needed.
    return strtod_l(ascii.c_str(), nullptr, cLocale);
}
