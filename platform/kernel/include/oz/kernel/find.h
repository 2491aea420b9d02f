// Finding files in a folder and watching folders for changes.
//
// FindFirstFile takes a device path whose last component is a pattern: '*' and '?' match
// without regard to case, a pattern ending in ".*" also matches the name without that ending
// (so "*.*" matches every name), "." and ".." are never returned, and entries come sorted by
// name (byte order of their UTF-8 spelling). A last component without wildcards names one entry,
// which is returned itself (a folder too, also when written with a trailing "\"). The root
// lists the storage media folders and the files kept at the root, never the board's folder.
#pragma once

#include "oz/base/types.h"

// ---- Finding --------------------------------------------------------------------------------
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;  // always 0: the host has no object store
    WCHAR cFileName[MAX_PATH];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using WIN32_FIND_DATA = WIN32_FIND_DATAW;
using LPWIN32_FIND_DATA = WIN32_FIND_DATAW*;
static_assert(sizeof(WIN32_FIND_DATAW) == 560, "the device's layout");

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when
// the folder does not exist.
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findFileData);
BOOL FindClose(HANDLE findFile);

inline HANDLE FindFirstFile(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData)
{
    return FindFirstFileW(fileName, findFileData);
}
inline BOOL FindNextFile(HANDLE findFile, LPWIN32_FIND_DATAW findFileData)
{
    return FindNextFileW(findFile, findFileData);
}

// ---- Change notification --------------------------------------------------------------------
#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001u
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002u
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004u
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008u
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010u

// A waitable handle (WaitForSingleObject) that becomes signalled at the first change of a kind
// in the filter inside the folder (and, with watchSubtree, inside every folder below it, also
// those made later) and stays signalled until FindNextChangeNotification. Changes made after
// the handle became signalled are kept and signal it again at once after the reset. On the root,
// a storage medium appearing or disappearing is a folder-name change.
HANDLE FindFirstChangeNotificationW(LPCWSTR pathName, BOOL watchSubtree, DWORD notifyFilter);
BOOL FindNextChangeNotification(HANDLE changeHandle);
BOOL FindCloseChangeNotification(HANDLE changeHandle);

inline HANDLE FindFirstChangeNotification(LPCWSTR pathName, BOOL watchSubtree, DWORD notifyFilter)
{
    return FindFirstChangeNotificationW(pathName, watchSubtree, notifyFilter);
}
