// The registry: a small tree of keys with typed values, kept in a file of the board's folder and
// shared by every process of the unit. Every change reaches the file before the call returns
// (the file is replaced whole, never left half written), so RegFlushKey has nothing left to do.
//
// Key paths are separated by '\'; leading, trailing and doubled separators are ignored. Key and
// value names are matched without regard to the case of ASCII letters and keep the spelling
// they were created with. Results are error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_MORE_DATA, ERROR_INVALID_HANDLE, ...), not the last error.
#pragma once

#include "oz/base/types.h"

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_ALL_ACCESS 0x000F003Fu

using REGSAM = DWORD;
using PHKEY = HKEY*;

// Creates the missing keys of the path (disposition REG_CREATED_NEW_KEY) or opens the existing
// key (REG_OPENED_EXISTING_KEY). The class, options, access and security are accepted and
// ignored.
LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM samDesired,
                    LPSECURITY_ATTRIBUTES securityAttributes, PHKEY result, LPDWORD disposition);
// ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM samDesired, PHKEY result);
// Stores cbData bytes as given; a REG_DWORD needs exactly 4. A null name is the key's default
// value.
LONG RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);
// With data null, only the type and the size are returned. ERROR_MORE_DATA (and the size needed
// in *cbData) when the buffer is too small; ERROR_FILE_NOT_FOUND when there is no such value.
LONG RegQueryValueEx(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData);
LONG RegDeleteValue(HKEY key, LPCWSTR valueName);
LONG RegFlushKey(HKEY key);
LONG RegCloseKey(HKEY key);
