// The common application library: the services every program of the unit shares.
// This is the only header a program includes for them.
#pragma once

#include <cstddef>

#include "ozbase.h"
#include "FileFinder.h"
#include "DibSection.h"
#include "ImageLoader.h"

// ---- Settings store ---------------------------------------------------------------------------
// A request to the settings store of "TBT0:" (read and write), zero-filled before use.
struct SettingRecord {
    WCHAR section[64];  // at most 63 characters: the zero fill terminates it
    WCHAR name[64];     // at most 63 characters
    DWORD type;         // 4: a 32-bit value; any other: a string
    BYTE value[512];    // write only: the 32-bit value, or the string without its terminator
};
static_assert(sizeof(SettingRecord) == 772);
static_assert(offsetof(SettingRecord, section) == 0);
static_assert(offsetof(SettingRecord, name) == 128);
static_assert(offsetof(SettingRecord, type) == 256);
static_assert(offsetof(SettingRecord, value) == 260);

// The settings store's answer to a read.
struct SettingReply {
    BYTE value[512];  // the 32-bit value in the first 4 bytes, or zero-terminated text
    DWORD found;      // non-zero when the section holds the value
};
static_assert(sizeof(SettingReply) == 516);
static_assert(offsetof(SettingReply, value) == 0);
static_assert(offsetof(SettingReply, found) == 512);

class CCommon {
public:
    // Reads one value into `buffer` (a DWORD for type 4, else a UTF-16 buffer of at least 256
    // characters). Returns the found flag; the buffer is written only when the value was found.
    static BOOL ReadSetting(LPCTSTR section, LPCTSTR name, int type, void* buffer);
    // Stores one value (a DWORD for type 4, else a zero-terminated string). Returns the
    // driver's answer, 0 when nothing was stored.
    static DWORD WriteSetting(LPCTSTR section, LPCTSTR name, int type, const void* value);

    CCommon() = delete;
};
