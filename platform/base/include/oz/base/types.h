// The Win32-shaped types and constants the unit's programs are written against.
// Every value here either matches what the programs rely on or is our own and kept stable.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Fixed-width integer types -------------------------------------------------------------
using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using INT = int32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORD64 = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using FLOAT = float;
using VOID = void;
using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;

// ---- Text -----------------------------------------------------------------------------------
// Text is UTF-16 in memory, as on the device.
using WCHAR = char16_t;
using TCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPTSTR = TCHAR*;
using LPCTSTR = const TCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using LPSTR = char*;
using LPCSTR = const char*;

// Pastes the u prefix onto a literal to make a char16_t string. OZ_WIDEN adds one level so that a
// macro argument expands first: OZ_WIDEN(__FILE__) gives a u"…" path, while OZ_WIDEN2(__FILE__)
// would paste the name itself.
#define OZ_WIDEN2(x) u##x
#define OZ_WIDEN(x) OZ_WIDEN2(x)
#ifndef _T
// _T and TEXT give UTF-16 literals to match TCHAR being char16_t. Any definition made earlier is
// left in place.
#define _T(x) OZ_WIDEN2(x)
#endif
#ifndef TEXT
#define TEXT(x) OZ_WIDEN2(x)
#endif

// ---- Boolean and common constants -----------------------------------------------------------
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260
// The u suffix keeps the all-ones value unsigned, so it compares equal to a DWORD timeout of
// 0xFFFFFFFF.
#define INFINITE 0xFFFFFFFFu

// ---- Message parameters ---------------------------------------------------------------------
// Pointer-sized in a process; negative values travel between processes.
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;

// ---- Handles --------------------------------------------------------------------------------
// Distinct pointer types so that overloads and mistakes are caught by the compiler.
// Window handles are small integers (index and generation) that survive a 32-bit field.
#define OZ_DECLARE_HANDLE(name) \
    struct name##__ {           \
        int unused;             \
    };                          \
    using name = name##__*
using HANDLE = void*;
// Each handle kind is a pointer to its own empty-shaped struct, so passing an HDC where an HWND is
// expected does not compile.
OZ_DECLARE_HANDLE(HWND);
OZ_DECLARE_HANDLE(HDC);
OZ_DECLARE_HANDLE(HBITMAP);
OZ_DECLARE_HANDLE(HBRUSH);
OZ_DECLARE_HANDLE(HPEN);
OZ_DECLARE_HANDLE(HFONT);
OZ_DECLARE_HANDLE(HRGN);
OZ_DECLARE_HANDLE(HPALETTE);
OZ_DECLARE_HANDLE(HICON);
OZ_DECLARE_HANDLE(HCURSOR);
OZ_DECLARE_HANDLE(HMENU);
OZ_DECLARE_HANDLE(HKEY);
OZ_DECLARE_HANDLE(HINSTANCE);
OZ_DECLARE_HANDLE(HRSRC);
OZ_DECLARE_HANDLE(HGLOBAL_);
using HGDIOBJ = void*;
using HMODULE = HINSTANCE;
using HLOCAL = HANDLE;
using HGLOBAL = HANDLE;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;

// The conversion goes through intptr_t so that -1 fills the whole pointer width; the result is all
// ones, distinct from a null handle.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// ---- Results --------------------------------------------------------------------------------
using HRESULT = int32_t;
// HRESULT success is judged by sign: S_OK and S_FALSE are both 0 or above, so SUCCEEDED holds for
// them.
#define S_OK static_cast<HRESULT>(0)
#define S_FALSE static_cast<HRESULT>(1)
// Codes with the top bit set turn negative when cast to int32_t; for example, E_FAIL 0x80004005
// makes FAILED true.
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define E_POINTER static_cast<HRESULT>(0x80004003u)
#define E_ABORT static_cast<HRESULT>(0x80004004u)
#define E_UNEXPECTED static_cast<HRESULT>(0x8000FFFFu)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#define E_HANDLE static_cast<HRESULT>(0x80070006u)
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// ---- Colours --------------------------------------------------------------------------------
using COLORREF = DWORD;  // 0x00BBGGRR
// Red goes in the low byte: RGB(0x12, 0x34, 0x56) is 0x00563412, and GetRValue, GetGValue and
// GetBValue below take those bytes back out.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// ---- Geometry -------------------------------------------------------------------------------
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;
using LPSIZE = SIZE*;

// ---- Word packing ---------------------------------------------------------------------------
constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Only bits 16 to 31 are taken; any bits above 32 in a 64-bit value are ignored.
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(uintptr_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// lo fills bits 0 to 15 and hi fills bits 16 to 31.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(MAKELONG(lo, hi)); }
// Going through int32_t makes a high word with its top bit set give a negative LPARAM:
// MAKELPARAM(0, 0xFFFF) is -65536, not 0xFFFF0000, which matches the negative values that travel
// between processes.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(static_cast<int32_t>(MAKELONG(lo, hi))); }
// Both bytes are promoted to int before the shift, so hi << 8 cannot lose bits before the cast.
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }

// ---- 64-bit values and time -----------------------------------------------------------------
union ULARGE_INTEGER {
    // The low half is declared first, so on a little-endian layout u.LowPart and u.HighPart sit
    // over QuadPart's low and high 32 bits.
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

// 100 ns units since 1601-01-01.
struct FILETIME {
    // The low 32 bits of the tick count; FileTimeToTicks in filetime.h joins the halves as high <<
    // 32 | low.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    // 0 is Sunday in SplitFileTime's output; JoinSystemTime does not read this field.
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

using REFERENCE_TIME = LONGLONG;  // media time, 100 ns

// ---- GUIDs ----------------------------------------------------------------------------------
struct GUID {
    // ParseGuid fills Data1 from the first 8 hex digits, high byte first, and Data4 from the last
    // 16 digits in text order.
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;
// Compares field by field, including all eight Data4 bytes; the IsEqual macros below all use this.
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
#define IsEqualGUID(a, b) ((a) == (b))
#define IsEqualIID(a, b) ((a) == (b))
#define IsEqualCLSID(a, b) ((a) == (b))

// ---- Dialog results and message bases -------------------------------------------------------
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
// Programs number their own window messages from WM_USER and WM_APP upward.
#define WM_USER 0x0400
#define WM_APP 0x8000

// ---- Security attributes (accepted and ignored, as on the device) ---------------------------
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// ---- Last error -----------------------------------------------------------------------------
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NOT_READY 21L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_DISK_FULL 112L
// The codepage conversions fail with this error when the output buffer is too small, and with
// ERROR_INVALID_PARAMETER when an argument is bad.
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L
#define ERROR_TIMEOUT 1460L
#define ERROR_GEN_FAILURE 31L
#define ERROR_DEVICE_NOT_CONNECTED 1167L
#define ERROR_BAD_COMMAND 22L
#define ERROR_ABANDONED_WAIT_0 735L
#define ERROR_OPERATION_ABORTED 995L

// Reads the code that the last failing call stored with SetLastError.
DWORD GetLastError();
void SetLastError(DWORD error);
