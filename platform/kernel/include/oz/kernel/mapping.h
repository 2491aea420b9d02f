// File mappings: a file of the unit, or memory shared by name between the unit's processes,
// seen through views in the address space.
//
// A mapping of a file at a size larger than the file grows the file to that size first; a
// larger file is never shortened, and a size of 0 maps the whole file. A mapping without a file
// (INVALID_HANDLE_VALUE) is zero-filled memory; with a name it is one block for every process of
// the unit (creating it again gives ERROR_ALREADY_EXISTS and the block at its first size), and
// it lives while any process holds a handle or a view of it. Views stay valid after their
// mapping's handle is closed, until UnmapViewOfFile.
#pragma once

#include "oz/base/types.h"

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

#ifndef ERROR_FILE_INVALID
#define ERROR_FILE_INVALID 1006L
#endif
#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487L
#endif
#ifndef ERROR_MAPPED_ALIGNMENT
#define ERROR_MAPPED_ALIGNMENT 1132L
#endif

// Opens a file to be mapped; the arguments are those of CreateFile.
HANDLE CreateFileForMapping(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                            LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                            DWORD flagsAndAttributes, HANDLE templateFile);
// The file handle may be closed once the mapping exists. The last error after success is
// ERROR_ALREADY_EXISTS when a named mapping existed, else 0.
HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCWSTR name);
// The offset is a multiple of 65536 (the allocation granularity); 0 bytes maps to the end.
// FILE_MAP_WRITE implies reading.
LPVOID MapViewOfFile(HANDLE fileMappingObject, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     DWORD numberOfBytesToMap);
// Takes the address MapViewOfFile returned.
BOOL UnmapViewOfFile(LPCVOID baseAddress);
// Writes the changed pages of a view in [address, address + bytes) to the file; 0 bytes means
// to the end of the view. The address may lie anywhere in a view.
BOOL FlushViewOfFile(LPCVOID baseAddress, DWORD numberOfBytesToFlush);
