// Version information of program files.
//
// A program built here carries its version in the ELF section ".oz_version" (written at build time
// from the project's version, see version_block.h for the layout). GetFileVersionInfo copies that
// block out of a device path's file; VerQueryValue answers "\VarFileInfo\Translation" (the
// language and code page pairs, 4 bytes each) and "\StringFileInfo\LLLLCCCC\Name" (a string,
// its length in characters with the terminating NUL) from it. A file that is no ELF, lies about
// its layout or has no such section has no version information (ERROR_RESOURCE_TYPE_NOT_FOUND).
#pragma once

#include "oz/base/types.h"

#define ERROR_RESOURCE_DATA_NOT_FOUND 1812u
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u

// The size of the file's version block; 0 (with the last error) when it has none. *handle is
// set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// Copies the block into data; fails with ERROR_INSUFFICIENT_BUFFER when len is too small.
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD len, LPVOID data);
// block: as GetFileVersionInfo filled it; every read stays within the length it records.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* len);

inline DWORD GetFileVersionInfoSize(LPCWSTR fileName, LPDWORD handle)
{
    return GetFileVersionInfoSizeW(fileName, handle);
}
inline BOOL GetFileVersionInfo(LPCWSTR fileName, DWORD handle, DWORD len, LPVOID data)
{
    return GetFileVersionInfoW(fileName, handle, len, data);
}
inline BOOL VerQueryValue(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* len)
{
    return VerQueryValueW(block, subBlock, buffer, len);
}
