#include "files_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files_attributes.h"
#include "files_path.h"
#include "host_errors.h"
#include "share_modes.h"

namespace oz::kernel::files {

namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;

std::shared_ptr<FileObject> Refuse(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

std::shared_ptr<FileObject> RefuseWithErrno()
{
    FailWithErrno();
    return nullptr;
}

// The host open mode for the device's access. A write-only handle still reads on the host when
// allowed, so that it can take part in share modes (see share_modes.h).
int OpenMode(DWORD access) { return (access & GENERIC_WRITE) ? O_RDWR : O_RDONLY; }

int OpenExisting(const std::string& host, DWORD access)
{
    int fd = ::open(host.c_str(), OpenMode(access) | kOpenFlags);
    if (fd < 0 && errno == EACCES) {
        if ((access & (GENERIC_READ | GENERIC_WRITE)) == GENERIC_WRITE)
            fd = ::open(host.c_str(), O_WRONLY | kOpenFlags);
        else if ((access & (GENERIC_READ | GENERIC_WRITE)) == 0)
            fd = ::open(host.c_str(), O_PATH | kOpenFlags);  // asking about a file needs no rights
    }
    return fd;
}

}  // namespace

DWORD FileObject::WriteRefusal() const
{
    if (!CanWrite()) return ERROR_ACCESS_DENIED;
    if (const DWORD gone = MediumGone(m_medium); gone != ERROR_SUCCESS) return gone;
    return MediumLocked(m_medium);
}

BOOL FileObject::Read(void* buffer, DWORD size, DWORD& done)
{
    done = 0;
    if (!CanRead()) return Fail(ERROR_ACCESS_DENIED);
    // A pulled medium's folder lives on in the board's stash: its handles must not read it.
    if (const DWORD gone = MediumGone(m_medium); gone != ERROR_SUCCESS) return Fail(gone);
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (done < size) {
        const ssize_t n = ::read(m_fd.Get(), bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FailWithErrno();
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    return TRUE;
}

BOOL FileObject::Write(const void* buffer, DWORD size, DWORD& done)
{
    done = 0;
    if (const DWORD refusal = WriteRefusal(); refusal != ERROR_SUCCESS) return Fail(refusal);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (done < size) {
        const ssize_t n = ::write(m_fd.Get(), bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FailWithErrno();
        }
        if (n == 0) return Fail(ERROR_DISK_FULL);
        done += static_cast<DWORD>(n);
    }
    return TRUE;
}

std::shared_ptr<FileObject> OpenFile(std::u16string_view devicePath, DWORD access, DWORD share, DWORD disposition,
                                     DWORD flagsAndAttributes)
{
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return Refuse(ERROR_INVALID_PARAMETER);
    const bool writes = (access & GENERIC_WRITE) != 0;
    if (disposition == TRUNCATE_EXISTING && !writes) return Refuse(ERROR_INVALID_PARAMETER);

    const MappedPath mapped = MapPath(devicePath);
    if (mapped.error != ERROR_SUCCESS) return Refuse(mapped.error);
    if (mapped.isRoot) return Refuse(ERROR_ACCESS_DENIED);
    if (!mapped.parentExists) return Refuse(ERROR_PATH_NOT_FOUND);
    // What a link names may lie outside the unit root: it is neither read nor written.
    if (mapped.link) return Refuse(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
    if (mapped.exists) {
        struct stat st;
        if (::stat(mapped.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Refuse(ERROR_ACCESS_DENIED);
    }
    if (mapped.trailingSeparator) return Refuse(ERROR_INVALID_NAME);
    const MediumMark medium = MarkMedium(mapped.host);
    if (writes || (disposition != OPEN_EXISTING && !mapped.exists))
        if (const DWORD locked = MediumLocked(medium); locked != ERROR_SUCCESS) return Refuse(locked);

    const std::string& host = mapped.host;
    UniqueFd fd;
    bool created = false;
    switch (disposition) {
    case CREATE_NEW:
        fd.Reset(::open(host.c_str(), OpenMode(access) | kOpenFlags | O_CREAT | O_EXCL, 0666));
        if (!fd.Valid()) return Refuse(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
        created = true;
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        // Whether the file was there decides the last error, so creation is exclusive first.
        for (int attempt = 0; attempt < 8 && !fd.Valid(); ++attempt) {
            fd.Reset(::open(host.c_str(), OpenMode(access) | kOpenFlags | O_CREAT | O_EXCL, 0666));
            if (fd.Valid()) {
                created = true;
                break;
            }
            if (errno != EEXIST) return RefuseWithErrno();
            fd.Reset(OpenExisting(host, access));
            if (!fd.Valid() && errno != ENOENT) return RefuseWithErrno();
        }
        if (!fd.Valid()) return Refuse(ERROR_SHARING_VIOLATION);  // created and removed under us, again and again
        break;
    default:  // OPEN_EXISTING, TRUNCATE_EXISTING
        fd.Reset(OpenExisting(host, access));
        if (!fd.Valid()) return Refuse(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno));
        break;
    }

    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) return RefuseWithErrno();
    if (S_ISDIR(st.st_mode)) return Refuse(ERROR_ACCESS_DENIED);
    const bool overwrites = !created && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
    // The read-only attribute binds even where the host would let us write (running as root).
    if (!created && (st.st_mode & S_IWUSR) == 0 && (writes || overwrites)) return Refuse(ERROR_ACCESS_DENIED);

    if (const DWORD shared = ClaimShare(fd.Get(), access, share); shared != ERROR_SUCCESS) {
        if (created) ::unlink(host.c_str());
        return Refuse(shared);
    }

    if (overwrites && ::ftruncate(fd.Get(), 0) != 0) return RefuseWithErrno();
    const DWORD kept = flagsAndAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY);
    if (created || disposition == CREATE_ALWAYS) {
        // A file made or remade takes the attributes it was created with, plus the archive bit.
        if (kept != 0 || (!created && ReadKeptBitsFd(fd.Get())))
            WriteKeptBitsFd(fd.Get(), kept | FILE_ATTRIBUTE_ARCHIVE);
        if (created && (flagsAndAttributes & FILE_ATTRIBUTE_READONLY)) ::fchmod(fd.Get(), st.st_mode & 07555);
    }

    SetLastError(!created && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                          : ERROR_SUCCESS);
    return std::make_shared<FileObject>(std::move(fd), access, medium);
}

}  // namespace oz::kernel::files
