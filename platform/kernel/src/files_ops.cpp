// Names in folders: deleting, moving and copying files, making and removing folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files_copy.h"
#include "files_media.h"
#include "files_object.h"
#include "files_path.h"
#include "host_errors.h"
#include "oz/base/utf.h"
#include "oz/kernel/files.h"
#include "share_modes.h"

using namespace oz::kernel;
using namespace oz::kernel::files;

namespace {

// Runs `change` (which unlinks or renames the file at `host`) unless a handle anywhere holds
// the file open: the device has no share mode that lets a file go away under its user.
template <class Change>
DWORD UnlessHeldOpen(const std::string& host, Change change)
{
    UniqueFd probe(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    // Not a file a handle could hold, or one we may not even read (then the host decides).
    if (!probe.Valid() || ::fstat(probe.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return change() == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
    ShareGate gate(st);
    if (ClaimedByOthers(probe.Get())) return ERROR_SHARING_VIOLATION;
    return change() == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
}

BOOL Result(DWORD error)
{
    if (error != ERROR_SUCCESS) return Fail(error);
    return TRUE;
}

std::string ParentOf(const std::string& host) { return host.substr(0, host.rfind('/')); }

}  // namespace

BOOL DeleteFileW(LPCWSTR fileName)
{
    if (!fileName) return Fail(ERROR_INVALID_PARAMETER);
    const MappedPath mapped = MapPath(oz::WideView(fileName));
    if (mapped.error != ERROR_SUCCESS) return Fail(mapped.error);
    if (mapped.isRoot) return Fail(ERROR_ACCESS_DENIED);
    if (!mapped.exists) return Fail(MissingError(mapped));
    if (const DWORD locked = RefuseWriteTo(mapped.host); locked != ERROR_SUCCESS) return Fail(locked);
    // A link goes as itself, whatever it names; no handle holds one open (none is ever opened).
    if (mapped.link) return Result(::unlink(mapped.host.c_str()) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno));
    struct stat st;
    if (::stat(mapped.host.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
        if ((st.st_mode & S_IWUSR) == 0) return Fail(ERROR_ACCESS_DENIED);  // read-only attribute
    }
    return Result(UnlessHeldOpen(mapped.host, [&] { return ::unlink(mapped.host.c_str()); }));
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName)
{
    if (!existingFileName || !newFileName) return Fail(ERROR_INVALID_PARAMETER);
    const MappedPath from = MapPath(oz::WideView(existingFileName));
    if (from.error != ERROR_SUCCESS) return Fail(from.error);
    const MappedPath to = MapPath(oz::WideView(newFileName));
    if (to.error != ERROR_SUCCESS) return Fail(to.error);
    if (from.isRoot || to.isRoot) return Fail(ERROR_ACCESS_DENIED);
    if (!from.exists) return Fail(MissingError(from));
    // The unit makes no link anywhere, and so moves none: moved among the root's own entries one
    // would be followed, and moved to another medium it would be copied from what it names.
    if (from.link) return Fail(ERROR_ACCESS_DENIED);
    if (!to.parentExists) return Fail(ERROR_PATH_NOT_FOUND);
    for (const std::string* host : {&from.host, &to.host})
        if (const DWORD locked = RefuseWriteTo(*host); locked != ERROR_SUCCESS) return Fail(locked);

    std::string target = to.host;
    if (to.exists) {
        // The same entry under another case is a rename to the new spelling; anything else
        // already there stops the move.
        if (to.host != from.host) return Fail(ERROR_ALREADY_EXISTS);
        target = ParentOf(to.host) + "/" + to.leaf;
        if (target == from.host) return TRUE;
    }

    struct stat st;
    if (::lstat(from.host.c_str(), &st) != 0) return FailWithErrno();
    const bool folder = S_ISDIR(st.st_mode);
    const auto moveEntry = [&] {
        int result = ::renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EINVAL && ::access(target.c_str(), F_OK) != 0)
            result = ::rename(from.host.c_str(), target.c_str());  // a file system without no-replace
        return result;
    };
    DWORD error =
        folder ? (moveEntry() == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno)) : UnlessHeldOpen(from.host, moveEntry);
    if (error == ERROR_NOT_SAME_DEVICE && !folder) {
        // Another medium: the file is copied whole, then the original goes.
        const auto source = OpenFile(oz::WideView(existingFileName), GENERIC_READ, 0, OPEN_EXISTING, 0);
        if (!source) return FALSE;
        error = CopyToPath(source->Fd(), target, false);
        if (error == ERROR_FILE_EXISTS) error = ERROR_ALREADY_EXISTS;
        if (error == ERROR_SUCCESS && ::unlink(from.host.c_str()) != 0) error = ErrorFromErrno(errno);
    }
    if (error == ERROR_FILE_EXISTS) error = ERROR_ALREADY_EXISTS;
    return Result(error);
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists)
{
    if (!existingFileName || !newFileName) return Fail(ERROR_INVALID_PARAMETER);
    const auto source = OpenFile(oz::WideView(existingFileName), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (!source) return FALSE;
    const MappedPath to = MapPath(oz::WideView(newFileName));
    if (to.error != ERROR_SUCCESS) return Fail(to.error);
    if (to.isRoot) return Fail(ERROR_ACCESS_DENIED);
    if (!to.parentExists) return Fail(ERROR_PATH_NOT_FOUND);
    if (to.trailingSeparator) return Fail(ERROR_INVALID_NAME);
    if (!to.exists) return Result(CopyToPath(source->Fd(), to.host, false));
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    // Holding the old target as an exclusive writer proves nobody else uses it (and that it is
    // not read-only, not a folder, not the source itself) until it is replaced.
    const auto old = OpenFile(oz::WideView(newFileName), GENERIC_WRITE, 0, OPEN_EXISTING, 0);
    if (!old) return FALSE;
    return Result(CopyToPath(source->Fd(), to.host, true));
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES)
{
    if (!pathName) return Fail(ERROR_INVALID_PARAMETER);
    const MappedPath mapped = MapPath(oz::WideView(pathName));
    if (mapped.error != ERROR_SUCCESS) return Fail(mapped.error);
    if (mapped.exists) return Fail(ERROR_ALREADY_EXISTS);
    if (!mapped.parentExists) return Fail(ERROR_PATH_NOT_FOUND);
    if (const DWORD locked = RefuseWriteTo(mapped.host); locked != ERROR_SUCCESS) return Fail(locked);
    if (::mkdir(mapped.host.c_str(), 0777) != 0) return FailWithErrno();
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName)
{
    if (!pathName) return Fail(ERROR_INVALID_PARAMETER);
    const MappedPath mapped = MapPath(oz::WideView(pathName));
    if (mapped.error != ERROR_SUCCESS) return Fail(mapped.error);
    if (mapped.isRoot) return Fail(ERROR_ACCESS_DENIED);
    if (!mapped.exists) return Fail(MissingError(mapped));
    struct stat st;
    if (::lstat(mapped.host.c_str(), &st) != 0) return FailWithErrno();
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    if (const DWORD locked = RefuseWriteTo(mapped.host); locked != ERROR_SUCCESS) return Fail(locked);
    if (::rmdir(mapped.host.c_str()) != 0) return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
    return TRUE;
}
