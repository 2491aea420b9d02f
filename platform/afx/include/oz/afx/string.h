// CString: the framework's text, UTF-16 as on the device.
//
// Rules the programs rely on:
//  - Compare and the relational operators order by UTF-16 code unit (wcscmp): upper case before
//    lower case; CompareNoCase folds the ASCII letters only.
//  - MakeUpper and MakeLower change the ASCII letters only; Hangul and every other character
//    stay as they are.
//  - Trim, TrimLeft and TrimRight without an argument remove Unicode white space (U+3000 too).
//  - Text given as 8-bit characters is code page 949.
//  - Format, FormatV and AppendFormat follow the device's formatter (oz::FormatV): %s takes wide
//    text. A CString may be passed for %s as it is; it is handed over as its text.
//  - Positions and counts out of range are clamped where the framework clamps them (Left, Right,
//    Mid, Find, Insert, Delete); GetAt, SetAt and operator[] outside the text raise
//    CInvalidArgException.
#pragma once

#include <cstdarg>
#include <string>
#include <type_traits>

#include "oz/base/types.h"

[[noreturn]] void AfxThrowInvalidArgException();

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCTSTR text);  // NOLINT: implicit, as in the framework; null gives empty text
    CString(LPCTSTR text, int length);
    CString(LPCSTR text);  // NOLINT: code page 949
    explicit CString(TCHAR ch, int repeat = 1);
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCTSTR text);
    CString& operator=(LPCSTR text);
    CString& operator=(TCHAR ch);

    // ---- Size and characters ------------------------------------------------------------------
    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    TCHAR GetAt(int index) const;
    void SetAt(int index, TCHAR ch);
    TCHAR operator[](int index) const { return GetAt(index); }
    operator LPCTSTR() const { return m_text.c_str(); }  // NOLINT: implicit, as in the framework
    LPCTSTR GetString() const { return m_text.c_str(); }

    // ---- Direct access to the buffer ----------------------------------------------------------
    // Room for at least minLength characters and a terminator; the text is kept. After writing,
    // ReleaseBuffer sets the length: to newLength, or with -1 to the first terminator.
    LPTSTR GetBuffer(int minLength);
    LPTSTR GetBuffer() { return GetBuffer(0); }
    LPTSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    // ---- Comparison ---------------------------------------------------------------------------
    int Compare(LPCTSTR other) const;
    int CompareNoCase(LPCTSTR other) const;

    // ---- Concatenation ------------------------------------------------------------------------
    CString& operator+=(const CString& text);
    CString& operator+=(LPCTSTR text);
    CString& operator+=(TCHAR ch);

    // ---- Parts --------------------------------------------------------------------------------
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    // ---- Searching (-1 when not found) --------------------------------------------------------
    int Find(TCHAR ch, int start = 0) const;
    int Find(LPCTSTR sub, int start = 0) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR set) const;

    // ---- Changing -----------------------------------------------------------------------------
    // Each returns the number of replacements or removals; replaced text is never scanned again.
    int Replace(TCHAR oldChar, TCHAR newChar);
    int Replace(LPCTSTR oldText, LPCTSTR newText);
    int Remove(TCHAR ch);
    // Each returns the new length.
    int Insert(int index, TCHAR ch);
    int Insert(int index, LPCTSTR text);
    int Delete(int index, int count = 1);
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& Trim(TCHAR target);
    CString& Trim(LPCTSTR targets);
    CString& TrimLeft();
    CString& TrimLeft(TCHAR target);
    CString& TrimLeft(LPCTSTR targets);
    CString& TrimRight();
    CString& TrimRight(TCHAR target);
    CString& TrimRight(LPCTSTR targets);

    // ---- Formatting ---------------------------------------------------------------------------
    template <class... Args>
    void Format(LPCTSTR format, const Args&... args)
    {
        FormatArgs(format, PassArg(args)...);
    }
    template <class... Args>
    void AppendFormat(LPCTSTR format, const Args&... args)
    {
        AppendFormatArgs(format, PassArg(args)...);
    }
    void FormatV(LPCTSTR format, va_list args);
    void AppendFormatV(LPCTSTR format, va_list args);

private:
    // What a variable argument list carries for each argument: text for a CString, the pointer
    // for an array, the value itself otherwise.
    static LPCTSTR PassArg(const CString& text) { return text.GetString(); }
    template <class T>
    static auto PassArg(const T& value)
    {
        if constexpr (std::is_array_v<T>) {
            return static_cast<const std::remove_extent_t<T>*>(value);
        } else {
            static_assert(std::is_trivially_copyable_v<T>, "only plain values travel through a format");
            return value;
        }
    }
    void FormatArgs(LPCTSTR format, ...);
    void AppendFormatArgs(LPCTSTR format, ...);

    std::u16string m_text;
};

// ---- Concatenation ----------------------------------------------------------------------------
CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);

// ---- Comparison (by UTF-16 code unit) ---------------------------------------------------------
bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCTSTR b);
bool operator==(LPCTSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCTSTR b);
bool operator!=(LPCTSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCTSTR b);
bool operator<(LPCTSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCTSTR b);
bool operator>(LPCTSTR a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, LPCTSTR b);
bool operator<=(LPCTSTR a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, LPCTSTR b);
bool operator>=(LPCTSTR a, const CString& b);
