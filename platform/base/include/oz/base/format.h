// The unit's printf-style formatting, the same for wide and 8-bit formats and independent of the
// C locale (the decimal point is always '.').
//
// Conversions: %d %i %u %x %X %o %c %C %s %S %f %F %e %E %g %G %p %%, with the flags "-+ 0#",
// a width, a precision ('*' takes either from an int argument; a negative width means '-'),
// and the lengths h, l, ll, I32 and I64.
//  - Text: in a wide format %s takes const char16_t* and %S const char* (code page 949); in an
//    8-bit format %s takes const char* and %S const char16_t* (written as 949). %hs always takes
//    8-bit text, %ls always wide. A null text prints "(null)". A precision counts the units of
//    the argument as given, never splitting a two-byte 949 character or a surrogate pair.
//  - Characters: in a wide format %c takes a UTF-16 unit and %C an 8-bit character, the other
//    way round in an 8-bit format (%hc and %lc as for text); both arrive promoted to int.
//  - Integers: no length and l take 32 bits (on the unit long was 32 bits and the programs pass
//    LONG and DWORD values to %ld and %lu); h takes a short; ll and I64 take 64 bits; I32 32 bits.
//    The precision is a minimum count of digits; '#' puts "0x"/"0X" before non-zero hexadecimal
//    and makes octal begin with 0.
//  - Floating point (double): precision 6 by default, "%.f" has no decimals; exponents have at
//    least two digits; infinities and NaN print "inf"/"nan" ("INF"/"NAN" for %F %E %G).
//  - %p prints the pointer in upper-case hexadecimal, zero-padded to the width of a pointer.
//  - Anything else after '%' (an unknown conversion, %n, a '%' at the end) is copied as written
//    and takes no argument. A null format gives empty text.
//  - Widths and precisions are capped at 65536.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "oz/base/types.h"

namespace oz {

// Replace out with the formatted text. The arguments may point into out itself.
void FormatV(std::u16string& out, const char16_t* format, va_list args);
void FormatV(std::string& out, const char* format, va_list args);
std::u16string Format(const char16_t* format, ...);
std::string Format(const char* format, ...);

}  // namespace oz

// The device's calls. Each returns the number of units written, terminator not counted.
// wsprintf and wvsprintf write at most 1024 units, terminator included, as on the device.
int wsprintf(LPWSTR buffer, LPCWSTR format, ...);
int wvsprintf(LPWSTR buffer, LPCWSTR format, va_list args);
// The unit's forms without a size: the buffer must be large enough.
int swprintf(WCHAR* buffer, const WCHAR* format, ...);
int vswprintf(WCHAR* buffer, const WCHAR* format, va_list args);
// At most count units. When the text fits with room to spare, a terminator follows; when it fills
// count exactly, no terminator is written and count is returned; when it is longer, count units
// are written without a terminator and the result is -1.
int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args);
