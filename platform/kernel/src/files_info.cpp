// Attributes of entries and the space of media.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "files_attributes.h"
#include "files_media.h"
#include "files_path.h"
#include "host_errors.h"
#include "oz/base/utf.h"
#include "oz/kernel/files.h"

using namespace oz::kernel;
using namespace oz::kernel::files;

namespace {

// The entry a path names, or the last error why there is none.
DWORD Inspect(LPCWSTR fileName, EntryInfo& info)
{
    if (!fileName) return ERROR_INVALID_PARAMETER;
    const MappedPath mapped = MapPath(oz::WideView(fileName));
    if (mapped.error != ERROR_SUCCESS) return mapped.error;
    if (!mapped.exists) return MissingError(mapped);
    const bool found = mapped.link ? InspectEntry(mapped.host, info) : InspectPath(mapped.host, info);
    if (!found) return errno == ENOENT ? MissingError(mapped) : ErrorFromErrno(errno);
    // The root is the device's root folder, whatever the host keeps beside it.
    if (mapped.isRoot) info.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return ERROR_SUCCESS;
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR fileName)
{
    EntryInfo info;
    if (const DWORD error = Inspect(fileName, info); error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    return info.attributes;
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation)
{
    if (infoLevel != GetFileExInfoStandard || !fileInformation) return Fail(ERROR_INVALID_PARAMETER);
    EntryInfo info;
    if (const DWORD error = Inspect(fileName, info); error != ERROR_SUCCESS) return Fail(error);
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation);
    data->dwFileAttributes = info.attributes;
    data->ftCreationTime = info.creationTime;
    data->ftLastAccessTime = info.lastAccessTime;
    data->ftLastWriteTime = info.lastWriteTime;
    data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFFu);
    return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes)
{
    if (!fileName) return Fail(ERROR_INVALID_PARAMETER);
    const MappedPath mapped = MapPath(oz::WideView(fileName));
    if (mapped.error != ERROR_SUCCESS) return Fail(mapped.error);
    if (mapped.isRoot) return Fail(ERROR_ACCESS_DENIED);
    if (!mapped.exists) return Fail(MissingError(mapped));
    // The host would change the mode of what a link names: a link has no attributes to set.
    if (mapped.link) return Fail(ERROR_ACCESS_DENIED);
    if (const DWORD locked = RefuseWriteTo(mapped.host); locked != ERROR_SUCCESS) return Fail(locked);
    struct stat st;
    if (::stat(mapped.host.c_str(), &st) != 0)
        return Fail(errno == ENOENT ? MissingError(mapped) : ErrorFromErrno(errno));
    const mode_t mode = st.st_mode & 07777;
    // The host asks for write permission to store the kept bits, so a read-only entry is made
    // writable first and read-only again last.
    if ((mode & S_IWUSR) == 0 && ::chmod(mapped.host.c_str(), mode | S_IWUSR) != 0) return FailWithErrno();
    if (!WriteKeptBits(mapped.host, fileAttributes & kKeptAttributes)) return FailWithErrno();
    if (fileAttributes & FILE_ATTRIBUTE_READONLY) {
        if (::chmod(mapped.host.c_str(), mode & ~mode_t{0222}) != 0) return FailWithErrno();
    }
    return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes)
{
    const MappedPath mapped = MapPath(directoryName ? oz::WideView(directoryName) : std::u16string_view(u"\\"));
    if (mapped.error != ERROR_SUCCESS) return Fail(mapped.error);
    if (!mapped.exists || mapped.link) return Fail(ERROR_PATH_NOT_FOUND);  // a link's target may lie anywhere
    struct statvfs vfs;
    if (::statvfs(mapped.host.c_str(), &vfs) != 0) return FailWithErrno();
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = vfs.f_bavail * unit;
    if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = vfs.f_blocks * unit;
    if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = vfs.f_bfree * unit;
    return TRUE;
}
