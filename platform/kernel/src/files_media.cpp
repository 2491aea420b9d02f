#include "files_media.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <vector>

#include "files_path.h"
#include "oz/kernel/unit.h"

namespace oz::kernel::files {

namespace {

namespace board = unit::board;

uint32_t Load(const uint32_t& word) { return std::atomic_ref<const uint32_t>(word).load(std::memory_order_acquire); }

bool Alive(const board::MediaPage& page)
{
    if (Load(page.magic) != board::kMediaMagic || page.version != board::kMediaVersion) return false;
    return ::kill(static_cast<pid_t>(page.serverPid), 0) == 0 || errno == EPERM;
}

// The page of the unit this process belongs to, mapped read-only. Mappings stay for the life of
// the process (handles point into them); a unit started again makes a new file, mapped anew.
const board::MediaPage* CurrentPage(const std::string& root)
{
    struct Mapping {
        dev_t device;
        ino_t inode;
        const board::MediaPage* page;
    };
    static std::mutex lock;
    static std::vector<Mapping>* mappings = new std::vector<Mapping>();  // outlives static destruction

    const std::string path = root + "/" + kBoardFolderName + "/" + board::kMediaFileName;
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) < sizeof(board::MediaPage)) return nullptr;
    std::lock_guard guard(lock);
    for (const Mapping& m : *mappings) {
        if (m.device == st.st_dev && m.inode == st.st_ino) return Alive(*m.page) ? m.page : nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    void* map = ::mmap(nullptr, sizeof(board::MediaPage), PROT_READ, MAP_SHARED, fd, 0);
    const bool same = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (map == MAP_FAILED) return nullptr;
    const auto* page = static_cast<const board::MediaPage*>(map);
    if (!same) {
        ::munmap(map, sizeof(board::MediaPage));
        return nullptr;
    }
    mappings->push_back({st.st_dev, st.st_ino, page});
    return Alive(*page) ? page : nullptr;
}

}  // namespace

MediumMark MarkMedium(const std::string& host)
{
    const std::string root = UnitRoot().string();
    if (host.size() <= root.size() + 1 || host.compare(0, root.size(), root) != 0 || host[root.size()] != '/') return {};
    const size_t end = host.find('/', root.size() + 1);
    const std::string_view first = std::string_view(host).substr(
        root.size() + 1, end == std::string::npos ? std::string::npos : end - root.size() - 1);
    for (uint32_t medium = 0; medium < board::kMediumCount; ++medium) {
        if (!SameNameIgnoringCase(first, board::kMediumFolders[medium])) continue;
        const board::MediaPage* page = CurrentPage(root);
        if (!page) return {};
        return {page, medium, Load(page->media[medium].generation)};
    }
    return {};
}

DWORD MediumGone(const MediumMark& mark)
{
    if (!mark.page) return ERROR_SUCCESS;
    // The generation alone judges: a folder a test or a person makes on the host is no removal,
    // and every removal through the board moves the generation first.
    if (Load(mark.page->media[mark.medium].generation) != mark.generation) return ERROR_DEVICE_NOT_CONNECTED;
    return ERROR_SUCCESS;
}

DWORD MediumLocked(const MediumMark& mark)
{
    if (!mark.page || Load(mark.page->media[mark.medium].writeProtect) == 0) return ERROR_SUCCESS;
    return ERROR_WRITE_PROTECT;
}

}  // namespace oz::kernel::files
