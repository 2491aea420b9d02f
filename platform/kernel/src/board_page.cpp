/*
 * Maps a named board page from the unit's board folder read-only and shared, and returns it only
 * while its head shows the expected magic and version and its serving process still exists. Each
 * file is keyed by device and inode and mapped at most once per process. The mapping is kept for
 * the life of the process. A later call on the same file returns the kept mapping after checking
 * the head again.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <string>
#include <vector>

#include "oz/kernel/unit.h"

namespace oz::kernel {

namespace {

// A page counts as live when its magic and version match and the server pid still names a process.
// The magic is read with acquire order, so fields written before it are seen. Signal 0 only checks
// that the pid exists, and EPERM means the process exists but is not ours to signal.
bool Alive(const BoardPageHead& head, uint32_t magic, uint32_t version)
{
    if (std::atomic_ref<const uint32_t>(head.magic).load(std::memory_order_acquire) != magic || head.version != version)
        return false;
    return ::kill(static_cast<pid_t>(head.serverPid), 0) == 0 || errno == EPERM;
}

}  // namespace

const void* MapBoardPage(const char* name, size_t size, uint32_t magic, uint32_t version)
{
    struct Mapping {
        dev_t device;
        ino_t inode;
        const void* page;
    };
    static std::mutex lock;
    static std::vector<Mapping>* mappings = new std::vector<Mapping>();  // outlives static destruction

    if (size < sizeof(BoardPageHead)) return nullptr;
    const std::string path = UnitRoot().string() + "/" + kBoardFolderName + "/" + name;
    struct stat st = {};
    // A file shorter than the size asked for is refused before mapping, since touching a mapping
    // past the file's end faults.
    if (::stat(path.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) < size) return nullptr;
    std::lock_guard guard(lock);
    for (const Mapping& m : *mappings) {
        if (m.device == st.st_dev && m.inode == st.st_ino)
            return Alive(*static_cast<const BoardPageHead*>(m.page), magic, version) ? m.page : nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    // The key recorded comes from the opened descriptor, so it names the file actually mapped even
    // if the path was replaced after the stat above.
    const bool same = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (map == MAP_FAILED) return nullptr;
    if (!same) {
        ::munmap(map, size);
        return nullptr;
    }
    mappings->push_back({st.st_dev, st.st_ino, map});
    return Alive(*static_cast<const BoardPageHead*>(map), magic, version) ? map : nullptr;
}

}  // namespace oz::kernel
