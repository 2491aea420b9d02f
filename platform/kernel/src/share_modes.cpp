#include "share_modes.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "oz/kernel/files.h"
#include "oz/kernel/unit.h"

namespace oz::kernel::files {

namespace {

constexpr off_t kMarkerBase = static_cast<off_t>(1) << 62;
constexpr off_t kAccessRead = kMarkerBase + 0;
constexpr off_t kAccessWrite = kMarkerBase + 1;
constexpr off_t kDenyRead = kMarkerBase + 2;
constexpr off_t kDenyWrite = kMarkerBase + 3;
constexpr off_t kMarkerCount = 4;

constexpr uint64_t kGateSlots = uint64_t{1} << 40;

struct flock Range(short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    lock.l_pid = 0;
    return lock;
}

// Whether another description holds any of the markers in [start, start + length).
bool Held(int fd, off_t start, off_t length = 1)
{
    struct flock probe = Range(F_WRLCK, start, length);
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

bool Claim(int fd, off_t marker)
{
    struct flock lock = Range(F_RDLCK, marker, 1);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

ShareGate::ShareGate(const struct stat& file)
{
    const std::string path = (BoardFolder() / "share-gate").string();
    m_gate.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!m_gate.Valid()) return;  // a unit root nobody may write: no other opener can race either
    const uint64_t key =
        static_cast<uint64_t>(file.st_ino) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(file.st_dev);
    struct flock lock = Range(F_WRLCK, static_cast<off_t>(key % kGateSlots), 1);
    while (::fcntl(m_gate.Get(), F_OFD_SETLKW, &lock) != 0) {
        if (errno != EINTR) {
            m_gate.Reset();
            return;
        }
    }
    // Closing the descriptor releases the gate.
}

bool ClaimedByOthers(int fd) { return Held(fd, kMarkerBase, kMarkerCount); }

DWORD ClaimShare(int fd, DWORD access, DWORD share)
{
    const bool reads = (access & GENERIC_READ) != 0;
    const bool writes = (access & GENERIC_WRITE) != 0;
    if (!reads && !writes) return ERROR_SUCCESS;
    const bool deniesRead = (share & FILE_SHARE_READ) == 0;
    const bool deniesWrite = (share & FILE_SHARE_WRITE) == 0;

    struct stat st;
    if (::fstat(fd, &st) != 0) return ERROR_SUCCESS;
    ShareGate gate(st);
    if ((reads && Held(fd, kDenyRead)) || (writes && Held(fd, kDenyWrite)) || (deniesRead && Held(fd, kAccessRead)) ||
        (deniesWrite && Held(fd, kAccessWrite)))
        return ERROR_SHARING_VIOLATION;
    // A description that cannot hold locks (write-only host permission, a file system without
    // them) leaves the file unclaimed rather than failing the open.
    if (reads) Claim(fd, kAccessRead);
    if (writes) Claim(fd, kAccessWrite);
    if (deniesRead) Claim(fd, kDenyRead);
    if (deniesWrite) Claim(fd, kDenyWrite);
    return ERROR_SUCCESS;
}

}  // namespace oz::kernel::files
