// Files of the unit: opening (with the device's share modes), reading and writing, file
// pointers and sizes, deleting, moving, copying, folders, attributes and free space.
//
// Paths are device paths ("\NAND Flash\dmb.chi"), mapped onto the unit root by HostPath: every
// component matched without regard to case, a '/' refused as part of a name (ERROR_INVALID_NAME;
// the device never stored one), ".." stopping at the root.
//
// Attribute words are synthesised from the host file (our rule, kept stable):
//   - FILE_ATTRIBUTE_DIRECTORY for a folder;
//   - FILE_ATTRIBUTE_READONLY when the owner may not write it (SetFileAttributes with the bit
//     clears every write permission; without it gives the owner write permission back);
//   - hidden, system, archive and temporary are the bits last given to SetFileAttributes (or to
//     CreateFile when it made the file), kept in the extended attribute "user.oz.attributes";
//     a file that has none kept reports FILE_ATTRIBUTE_ARCHIVE, as files do on the device once
//     written, and a folder reports none of them. Where the host file system keeps no extended
//     attributes, setting these bits succeeds and changes nothing;
//   - FILE_ATTRIBUTE_NORMAL alone when no other bit is set. FILE_ATTRIBUTE_COMPRESSED is never
//     reported.
// So a file written through CreateFile reports FILE_ATTRIBUTE_ARCHIVE (0x20), and after
// SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL) it reports FILE_ATTRIBUTE_NORMAL (0x80).
//
// Share modes hold between all handles of all processes of the unit, as on the device, and a
// handle's claims vanish when it is closed or its process dies. Deleting or moving a file that
// any handle holds open fails with ERROR_SHARING_VIOLATION (the device has no share mode that
// allows it). Device names ("TBT0:") never take part in share modes.
#pragma once

#include "oz/base/types.h"

// ---- Access, sharing, dispositions ----------------------------------------------------------
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

// ---- Attribute words ------------------------------------------------------------------------
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// Accepted by CreateFile and ignored: every write reaches the host file at once anyway.
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

// ---- File pointer and size ------------------------------------------------------------------
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

// Last errors that only the file functions give.
#ifndef ERROR_NOT_SAME_DEVICE
#define ERROR_NOT_SAME_DEVICE 17L
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif

// Overlapped input and output does not exist on the device: the structure is only part of the
// signatures, and ReadFile and WriteFile ignore it.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36);

// ---- Opening and using a file ---------------------------------------------------------------
// Last error after success: ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the
// file, else 0. A name ending in ':' opens a device of the board.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Fewer bytes than asked for only at the end of the file (0 there, and TRUE).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
// Times are UTC.
BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime);

// ---- Names in folders -----------------------------------------------------------------------
BOOL DeleteFileW(LPCWSTR fileName);
// Fails with ERROR_ALREADY_EXISTS when the new name exists (a change of case only is a rename).
BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
// Keeps the source's attributes and last-write time. An existing target is replaced whole or
// not at all.
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
BOOL RemoveDirectoryW(LPCWSTR pathName);

// ---- Attributes and space -------------------------------------------------------------------
DWORD GetFileAttributesW(LPCWSTR fileName);
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes);
BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation);
// The medium that holds the path: bytes free to the caller, size, bytes free. Null pointers are
// skipped.
BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);

// ---- The names the programs call (there is no 8-bit form) ----------------------------------
inline HANDLE CreateFile(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                         LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes,
                         HANDLE templateFile)
{
    return CreateFileW(fileName, desiredAccess, shareMode, securityAttributes, creationDisposition, flagsAndAttributes,
                       templateFile);
}
inline BOOL DeleteFile(LPCWSTR fileName) { return DeleteFileW(fileName); }
inline BOOL MoveFile(LPCWSTR existingFileName, LPCWSTR newFileName) { return MoveFileW(existingFileName, newFileName); }
inline BOOL CopyFile(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists)
{
    return CopyFileW(existingFileName, newFileName, failIfExists);
}
inline BOOL CreateDirectory(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes)
{
    return CreateDirectoryW(pathName, securityAttributes);
}
inline BOOL RemoveDirectory(LPCWSTR pathName) { return RemoveDirectoryW(pathName); }
inline DWORD GetFileAttributes(LPCWSTR fileName) { return GetFileAttributesW(fileName); }
inline BOOL SetFileAttributes(LPCWSTR fileName, DWORD fileAttributes)
{
    return SetFileAttributesW(fileName, fileAttributes);
}
inline BOOL GetFileAttributesEx(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation)
{
    return GetFileAttributesExW(fileName, infoLevel, fileInformation);
}
inline BOOL GetDiskFreeSpaceEx(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                               PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes)
{
    return GetDiskFreeSpaceExW(directoryName, freeBytesAvailableToCaller, totalNumberOfBytes, totalNumberOfFreeBytes);
}
