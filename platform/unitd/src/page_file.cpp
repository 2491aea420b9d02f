#include "page_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "oz/unit/unique_fd.h"

namespace oz::unitd {

void* CreatePageFile(const std::filesystem::path& path, size_t size, const std::function<void(void*)>& fill,
                     std::string& error)
{
    // A fresh file replaces the page of an earlier run, so that a process still mapping the old
    // one keeps reading a page that no longer changes (and is judged stale by its pid).
    const auto temporary = path.string() + ".new";
    const std::string name = path.filename().string();
    unit::UniqueFd fd(::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) {
        error = "cannot create the " + name + " page " + temporary + ": " + std::strerror(errno);
        return nullptr;
    }
    // Its blocks are taken before the page is touched: a page the medium has no room for would
    // otherwise take its room only when written through the mapping, and fault there.
    if (const int failed = ::posix_fallocate(fd.Get(), 0, static_cast<off_t>(size)); failed != 0) {
        error = "no room for the " + name + " page: " + std::string(std::strerror(failed));
        ::unlink(temporary.c_str());
        return nullptr;
    }
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (memory == MAP_FAILED) {
        error = "cannot map the " + name + " page: " + std::string(std::strerror(errno));
        ::unlink(temporary.c_str());
        return nullptr;
    }
    fill(memory);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot place the " + name + " page " + path.string() + ": " + std::strerror(errno);
        ::munmap(memory, size);
        ::unlink(temporary.c_str());
        return nullptr;
    }
    return memory;
}

}  // namespace oz::unitd
