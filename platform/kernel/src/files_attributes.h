// What the device reports about an entry: its attribute word, times and size, made from the
// host file (the rule is in oz/kernel/files.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "oz/kernel/files.h"

namespace oz::kernel::files {

// The bits the host has no place for, kept beside the file.
inline constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;

struct EntryInfo {
    DWORD attributes = 0;
    FILETIME creationTime{};
    FILETIME lastAccessTime{};
    FILETIME lastWriteTime{};
    uint64_t size = 0;  // 0 for a folder
    mode_t mode = 0;
};

// All fail with errno set. InspectPath describes what a link names (the root's own entries, the
// media, may be links); InspectEntry describes a link as the plain entry it is below them
// (MappedPath::link), never what it names.
bool InspectPath(const std::string& hostPath, EntryInfo& info);
bool InspectEntry(const std::string& hostPath, EntryInfo& info);
bool InspectFd(int fd, EntryInfo& info);

DWORD SynthesiseAttributes(mode_t mode, std::optional<DWORD> keptBits);

// Kept bits of a file, when it has any; a missing or damaged record reads as none.
std::optional<DWORD> ReadKeptBits(const std::string& hostPath);
std::optional<DWORD> ReadKeptBitsFd(int fd);
// Stores the kept bits. True also where the file system keeps no extended attributes (then
// nothing is stored); false with errno for a real failure.
bool WriteKeptBits(const std::string& hostPath, DWORD bits);
bool WriteKeptBitsFd(int fd, DWORD bits);

}  // namespace oz::kernel::files
