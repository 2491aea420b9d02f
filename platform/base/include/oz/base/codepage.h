// The unit's 8-bit text: Korean code page 949 (Unified Hangul Code), the ANSI and the OEM code
// page alike. Conversions go through glibc iconv's "CP949" ("EUC-KR" refuses the extended
// syllables such as "똠" that files and broadcasts carry).
//
// What is ours:
//  - An undefined or cut-off 949 sequence reads as U+FFFD, one per undefined pair (a lead byte
//    followed by a byte of the trail ranges) or per stray byte otherwise; the bytes after it are
//    read normally, so a space or a digit after a stray lead byte is kept.
//  - A UTF-16 unit that 949 cannot carry (an unpaired surrogate, a character outside the code
//    page) is written as the default character: '?' unless the caller gives one.
//  - The flags of both calls are accepted and have no effect: conversions never fail on content.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "oz/base/types.h"

// Code page arguments: the ANSI and the OEM code pages are both 949 on the unit.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define OZ_CP_KOREAN 949

// Flags (accepted, no effect; see above).
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DEFAULTCHAR 0x00000040
#define WC_COMPOSITECHECK 0x00000200

// Win32 conventions of the two calls:
//  - a source length of -1 means zero-terminated, and the result then counts the terminator;
//  - an output size of 0 asks for the size needed (the output pointer is not touched);
//  - an output too small gives 0 with ERROR_INSUFFICIENT_BUFFER and leaves the output as it was;
//  - a code page other than CP_ACP, CP_OEMCP, 949 and CP_UTF8, a null source, a source length of
//    0 or below -1, or a negative output size give 0 with ERROR_INVALID_PARAMETER.
// CP_UTF8 reads and writes U+FFFD for invalid input; it never uses the default character.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte, LPWSTR wideChar,
                        int cchWideChar);
// defaultChar: null for '?'; otherwise one byte, or a lead byte and its trail byte.
// usedDefault (may be null) is set to whether the default character was written.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar, LPSTR multiByte, int cbMultiByte,
                        LPCSTR defaultChar, BOOL* usedDefault);

// The bytes 0x81..0xFE begin a two-byte character of code page 949.
BOOL IsDBCSLeadByte(BYTE testChar);

namespace oz {

// The simpler rule the unit's text pager and expression reader follow: any byte >= 0x80 takes
// the next byte with it. Use this where a program's own paging or tokenising must match.
constexpr bool TakesNextByte(unsigned char c) { return c >= 0x80; }

std::u16string Cp949ToUtf16(std::string_view text);
// usedDefault, when given, is set to whether defaultChar had to stand in for a character.
std::string Utf16ToCp949(std::u16string_view text, std::string_view defaultChar = "?", bool* usedDefault = nullptr);

constexpr char16_t kFirstHangulSyllable = 0xAC00;
constexpr char16_t kLastHangulSyllable = 0xD7A3;  // 11172 syllables in all
// The two 949 bytes of a precomposed Hangul syllable (U+AC00..U+D7A3); nothing for any other
// character. Every syllable has a code in 949.
std::optional<std::array<BYTE, 2>> Cp949OfHangulSyllable(char16_t syllable);

}  // namespace oz
