/*
 * C wide-string routines over char16_t, with case rules that cover ASCII only. All four
 * comparisons go through Compare, which treats null as an empty string and uses towlower for the
 * case-blind ones. Length, search and case-mapping routines accept null text, while copy and
 * append need valid pointers and room in dest.
 */
#include "oz/base/wstring.h"

namespace {

const char16_t kEmpty[1] = {0};

const char16_t* OrEmpty(const char16_t* text) { return text ? text : kEmpty; }

int Sign(int difference) { return (difference > 0) - (difference < 0); }

template <class Fold>
int Compare(const char16_t* a, const char16_t* b, size_t count, Fold fold)
{
    a = OrEmpty(a);
    b = OrEmpty(b);
    for (size_t i = 0; i < count; ++i) {
        const char16_t ca = fold(a[i]);
        const char16_t cb = fold(b[i]);
        // Stops at the first differing unit or a shared terminator and compares unsigned unit
        // values, so "ab" against "a" meets 'b' against 0 and returns 1.
        if (ca != cb || ca == 0) return Sign(static_cast<int>(ca) - static_cast<int>(cb));
    }
    return 0;
}

char16_t Same(char16_t c) { return c; }

}  // namespace

size_t wcslen(const char16_t* text)
{
    if (!text) return 0;
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// A count of size_t max makes the comparison run to the terminator.
int wcscmp(const char16_t* a, const char16_t* b) { return Compare(a, b, static_cast<size_t>(-1), Same); }

int wcsncmp(const char16_t* a, const char16_t* b, size_t count) { return Compare(a, b, count, Same); }

int _wcsicmp(const char16_t* a, const char16_t* b)
{
    // Only A to Z fold, so "ABC" against "abd" gives -1, and non-ASCII letters compare exactly.
    return Compare(a, b, static_cast<size_t>(-1), [](char16_t c) { return towlower(c); });
}

int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count)
{
    return Compare(a, b, count, [](char16_t c) { return towlower(c); });
}

char16_t* wcscpy(char16_t* dest, const char16_t* src)
{
    char16_t* d = dest;
    while ((*d++ = *src++) != 0) {}
    return dest;
}

char16_t* wcsncpy(char16_t* dest, const char16_t* src, size_t count)
{
    size_t i = 0;
    for (; i < count && src[i] != 0; ++i) dest[i] = src[i];
    // Pads with zeros up to count; if src has count or more units, dest gets no terminator.
    for (; i < count; ++i) dest[i] = 0;
    return dest;
}

char16_t* wcscat(char16_t* dest, const char16_t* src)
{
    wcscpy(dest + wcslen(dest), src);
    return dest;
}

char16_t* wcsncat(char16_t* dest, const char16_t* src, size_t count)
{
    char16_t* d = dest + wcslen(dest);
    // Appends at most count units and then always a terminator, so dest needs room for count + 1
    // units past its current end.
    for (size_t i = 0; i < count && src[i] != 0; ++i) *d++ = src[i];
    *d = 0;
    return dest;
}

const char16_t* wcschr(const char16_t* text, char16_t c)
{
    if (!text) return nullptr;
    for (;; ++text) {
        // The match test comes before the end test, so searching for 0 returns the terminator.
        if (*text == c) return text;
        if (*text == 0) return nullptr;
    }
}

char16_t* wcschr(char16_t* text, char16_t c)
{
    return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(text), c));
}

const char16_t* wcsrchr(const char16_t* text, char16_t c)
{
    if (!text) return nullptr;
    const char16_t* found = nullptr;
    for (;; ++text) {
        // Keeps the last match; when searching for 0 that is the terminator.
        if (*text == c) found = text;
        if (*text == 0) return found;
    }
}

char16_t* wcsrchr(char16_t* text, char16_t c)
{
    return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(text), c));
}

const char16_t* wcsstr(const char16_t* text, const char16_t* needle)
{
    if (!text) return nullptr;
    const size_t n = wcslen(needle);
    // An empty or null needle matches at the start of text.
    if (n == 0) return text;
    for (; *text != 0; ++text)
        if (*text == needle[0] && wcsncmp(text, needle, n) == 0) return text;
    return nullptr;
}

char16_t* wcsstr(char16_t* text, const char16_t* needle)
{
    return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(text), needle));
}

char16_t towupper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

char16_t towlower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

char16_t* _wcsupr(char16_t* text)
{
    for (char16_t* p = text; p && *p; ++p) *p = towupper(*p);
    return text;
}

char16_t* _wcslwr(char16_t* text)
{
    for (char16_t* p = text; p && *p; ++p) *p = towlower(*p);
    return text;
}

int iswspace(char16_t c)
{
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return 1;
    // Returns 1 for tab through carriage return, for space, for the listed higher code points and
    // for the run 0x2000 to 0x200A.
    default: return c >= 0x2000 && c <= 0x200A ? 1 : 0;
    }
}

int iswdigit(char16_t c) { return c >= u'0' && c <= u'9' ? 1 : 0; }
