// The C runtime's wide-string calls over the unit's UTF-16 text (char16_t). They overload the C
// library's wchar_t functions (which stay usable from <cwchar>) and never depend on the C locale.
//
// Rules that differ from, or are not fixed by, the C library:
//  - Comparisons order by UTF-16 code unit, so upper-case ASCII sorts before lower case.
//  - Case folding (_wcsicmp, _wcsnicmp, towupper, towlower, _wcsupr, _wcslwr) touches the ASCII
//    letters only; the case-blind comparisons compare the lower-case forms.
//  - The functions that only read treat a null string as empty (wcslen gives 0, wcstol reads
//    nothing); the ones that write need valid buffers, as in C.
//  - The number readers are those of the unit, where long was 32 bits: wcstol and _wtol saturate
//    at the range of a 32-bit LONG, wcstoul at that of a 32-bit ULONG (errno = ERANGE), _wtoi
//    the same as wcstol. Leading white space and a sign are taken; base 0 reads the "0x" and "0"
//    prefixes, base 16 allows "0x"; bases 2..36 are read, any other base reads nothing
//    (errno = EINVAL).
//  - wcstod reads decimal numbers only ([sign] digits [. digits] [e|E [sign] digits]), with '.'
//    as the decimal point whatever the locale; no hexadecimal, infinity or NaN forms.
//  - iswspace is true for the Unicode white-space characters (U+3000 included); iswdigit only for
//    '0'..'9'.
#pragma once

#include <cstddef>

size_t wcslen(const char16_t* text);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, size_t count);
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count);

char16_t* wcscpy(char16_t* dest, const char16_t* src);
// Copies at most count units and pads with zeros up to count; no terminator when src is longer.
char16_t* wcsncpy(char16_t* dest, const char16_t* src, size_t count);
char16_t* wcscat(char16_t* dest, const char16_t* src);
// Appends at most count units of src, then always a terminator.
char16_t* wcsncat(char16_t* dest, const char16_t* src, size_t count);

// Searching for 0 finds the terminator; an empty needle finds the start.
const char16_t* wcschr(const char16_t* text, char16_t c);
char16_t* wcschr(char16_t* text, char16_t c);
const char16_t* wcsrchr(const char16_t* text, char16_t c);
char16_t* wcsrchr(char16_t* text, char16_t c);
const char16_t* wcsstr(const char16_t* text, const char16_t* needle);
char16_t* wcsstr(char16_t* text, const char16_t* needle);

long wcstol(const char16_t* text, char16_t** end, int base);
unsigned long wcstoul(const char16_t* text, char16_t** end, int base);
double wcstod(const char16_t* text, char16_t** end);
int _wtoi(const char16_t* text);
long _wtol(const char16_t* text);

char16_t towupper(char16_t c);
char16_t towlower(char16_t c);
char16_t* _wcsupr(char16_t* text);
char16_t* _wcslwr(char16_t* text);
int iswspace(char16_t c);
int iswdigit(char16_t c);
