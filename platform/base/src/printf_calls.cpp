// The device's wide printf family over the one formatter.
#include <algorithm>
#include <climits>
#include <string>

#include "oz/base/format.h"

namespace {

// wsprintf's output cap in UTF-16 units, terminator included, so wvsprintf stores at most 1023
// units and then a 0.
constexpr size_t kWsprintfLimit = 1024;

// Clamps a length to INT_MAX so the int result can never wrap negative.
int Count(size_t length) { return static_cast<int>(std::min<size_t>(length, INT_MAX)); }

// Copies up to limit units and a terminator into a buffer of at least limit + 1 units.
int Store(WCHAR* buffer, const std::u16string& text, size_t limit)
{
    const size_t length = std::min(text.size(), limit);
    std::copy_n(text.begin(), length, buffer);
    buffer[length] = 0;
    return Count(length);
}

}  // namespace

int wvsprintf(LPWSTR buffer, LPCWSTR format, va_list args)
{
    std::u16string text;
    oz::FormatV(text, format, args);
    // Longer output is cut at 1023 units; the return is the count stored, without the terminator.
    return Store(buffer, text, kWsprintfLimit - 1);
}

int wsprintf(LPWSTR buffer, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = wvsprintf(buffer, format, args);
    va_end(args);
    return n;
}

int vswprintf(WCHAR* buffer, const WCHAR* format, va_list args)
{
    std::u16string text;
    oz::FormatV(text, format, args);
    // No limit is applied here, so the buffer must hold the whole formatted text plus a
    // terminator.
    return Store(buffer, text, text.size());
}

int swprintf(WCHAR* buffer, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vswprintf(buffer, format, args);
    va_end(args);
    return n;
}

int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args)
{
    std::u16string text;
    oz::FormatV(text, format, args);
    // Text shorter than count is terminated and its length returned. Text of exactly count units
    // is written without a terminator and count is returned. Longer text fills all count units,
    // unterminated, and returns -1.
    if (text.size() < count) return Store(buffer, text, text.size());
    std::copy_n(text.begin(), count, buffer);
    return text.size() == count ? Count(count) : -1;
}

int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return n;
}
