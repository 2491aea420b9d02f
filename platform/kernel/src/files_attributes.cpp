/*
 * Describes host entries in the device's terms. statx fills an EntryInfo with mode, size and
 * times, and SynthesiseAttributes builds the attribute word from the owner-write bit and the kept
 * bits held in the kKeptName extended attribute. Encode writes the kept bits as four little-endian
 * bytes and Decode reads them back, both masked to kKeptAttributes. The path, entry and descriptor
 * forms differ only in how the host is asked: following links, not following them, or through an
 * open descriptor.
 */
#include "files_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include "oz/base/filetime.h"

namespace oz::kernel::files {

namespace {

constexpr const char* kKeptName = "user.oz.attributes";

FILETIME FromStatx(const statx_timestamp& t)
{
    timespec time{};
    time.tv_sec = static_cast<time_t>(t.tv_sec);
    time.tv_nsec = static_cast<long>(t.tv_nsec);
    return oz::FileTimeFromTimespec(time);
}

void Fill(const struct statx& stx, EntryInfo& info)
{
    info.mode = stx.stx_mode;
    // A folder has no size of its own, and a link holds nothing the unit may read.
    info.size = S_ISDIR(stx.stx_mode) || S_ISLNK(stx.stx_mode) ? 0 : stx.stx_size;
    info.lastWriteTime = FromStatx(stx.stx_mtime);
    info.lastAccessTime = FromStatx(stx.stx_atime);
    // Without a birth time the last write is the best lower bound the host keeps.
    info.creationTime = (stx.stx_mask & STATX_BTIME) ? FromStatx(stx.stx_btime) : info.lastWriteTime;
}

std::optional<DWORD> Decode(const unsigned char* bytes, ssize_t length)
{
    // Any length but four is a missing or damaged record. getxattr's -1 (no attribute, or ERANGE
    // for a value over the 8-byte buffer) and a 5-byte value both read as none.
    if (length != 4) return std::nullopt;
    const DWORD bits = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
                       (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    // Bits outside kKeptAttributes, such as directory or read-only, are dropped, because those
    // come from the mode.
    return bits & kKeptAttributes;
}

void Encode(DWORD bits, unsigned char* bytes)
{
    bits &= kKeptAttributes;
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// errno is read only when the call failed, since the || stops at a zero result.
bool StoredOrUnsupported(int result) { return result == 0 || errno == ENOTSUP; }

}  // namespace

bool InspectPath(const std::string& hostPath, EntryInfo& info)
{
    struct statx stx;
    if (::statx(AT_FDCWD, hostPath.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return false;
    Fill(stx, info);
    info.attributes = SynthesiseAttributes(info.mode, ReadKeptBits(hostPath));
    return true;
}

bool InspectEntry(const std::string& hostPath, EntryInfo& info)
{
    struct statx stx;
    if (::statx(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return false;
    Fill(stx, info);
    // A link keeps no bits of its own (the host reads a link's extended attributes from what it names).
    info.attributes = SynthesiseAttributes(info.mode, S_ISLNK(info.mode) ? std::nullopt : ReadKeptBits(hostPath));
    return true;
}

bool InspectFd(int fd, EntryInfo& info)
{
    struct statx stx;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return false;
    Fill(stx, info);
    info.attributes = SynthesiseAttributes(info.mode, ReadKeptBitsFd(fd));
    return true;
}

DWORD SynthesiseAttributes(mode_t mode, std::optional<DWORD> keptBits)
{
    const bool folder = S_ISDIR(mode);
    DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
    // Read-only follows the owner's write bit alone; group and other bits play no part.
    if ((mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // Example: a writable regular file with no record gets ARCHIVE, and a writable folder with no
    // record gets only DIRECTORY. A writable file whose record holds zero ends at 0 and so reports
    // FILE_ATTRIBUTE_NORMAL.
    if (keptBits)
        attributes |= *keptBits & kKeptAttributes;
    else if (!folder)
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

std::optional<DWORD> ReadKeptBits(const std::string& hostPath)
{
    unsigned char bytes[8];
    return Decode(bytes, ::getxattr(hostPath.c_str(), kKeptName, bytes, sizeof bytes));
}

std::optional<DWORD> ReadKeptBitsFd(int fd)
{
    unsigned char bytes[8];
    return Decode(bytes, ::fgetxattr(fd, kKeptName, bytes, sizeof bytes));
}

bool WriteKeptBits(const std::string& hostPath, DWORD bits)
{
    unsigned char bytes[4];
    Encode(bits, bytes);
    return StoredOrUnsupported(::setxattr(hostPath.c_str(), kKeptName, bytes, sizeof bytes, 0));
}

bool WriteKeptBitsFd(int fd, DWORD bits)
{
    unsigned char bytes[4];
    Encode(bits, bytes);
    return StoredOrUnsupported(::fsetxattr(fd, kKeptName, bytes, sizeof bytes, 0));
}

}  // namespace oz::kernel::files
