#include "oz/unit/life_sign.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace oz::unit {

namespace {

constexpr size_t kPageBytes = 4096;
static_assert(sizeof(pthread_mutex_t) <= kPageBytes);

pthread_mutex_t* MapPage(int fd)
{
    void* page = ::mmap(nullptr, kPageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return page == MAP_FAILED ? nullptr : static_cast<pthread_mutex_t*>(page);
}

}  // namespace

LifeSign LifeSign::Raise(std::string& error)
{
    LifeSign sign;
    UniqueFd fd(::memfd_create("unitd-life", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    // Its size sealed: no process that maps it can shrink it under another's feet.
    if (!fd || ::ftruncate(fd.Get(), kPageBytes) != 0 ||
        ::fcntl(fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        error = std::string("cannot make the life sign's page: ") + std::strerror(errno);
        return sign;
    }
    pthread_mutex_t* mutex = MapPage(fd.Get());
    if (!mutex) {
        error = std::string("cannot map the life sign's page: ") + std::strerror(errno);
        return sign;
    }
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    int result = pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result == 0) result = pthread_mutex_lock(mutex);
    if (result != 0) {
        error = std::string("cannot hold the life sign: ") + std::strerror(result);
        ::munmap(mutex, kPageBytes);
        return sign;
    }
    sign.m_mutex = mutex;
    sign.m_fd = std::move(fd);
    return sign;
}

LifeSign LifeSign::Watch(UniqueFd fd)
{
    LifeSign sign;
    struct stat st = {};
    // A page shorter than the mutex would fault where it ends.
    if (!fd || ::fstat(fd.Get(), &st) != 0 || st.st_size < static_cast<off_t>(kPageBytes)) return sign;
    sign.m_mutex = MapPage(fd.Get());
    return sign;
}

LifeSign& LifeSign::operator=(LifeSign&& other) noexcept
{
    if (this != &other) {
        Unmap();
        m_mutex = std::exchange(other.m_mutex, nullptr);
        m_fd = std::move(other.m_fd);
        m_ended = other.m_ended;
    }
    return *this;
}

UniqueFd LifeSign::Share() const { return m_fd ? UniqueFd(::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0)) : UniqueFd(); }

bool LifeSign::HolderRuns()
{
    if (!m_mutex || m_ended) return false;
    const int result = pthread_mutex_trylock(m_mutex);
    if (result == EBUSY) return true;
    // Taken: the holder is gone (EOWNERDEAD for the first to try, nobody's for those after).
    // Let go at once, and consistent, so that every other watcher's try takes it as well rather
    // than finding it held.
    if (result == EOWNERDEAD) pthread_mutex_consistent(m_mutex);
    if (result == 0 || result == EOWNERDEAD) pthread_mutex_unlock(m_mutex);
    m_ended = true;
    return false;
}

void LifeSign::Unmap()
{
    if (!m_mutex) return;
    // The raiser lets go before the page goes: the kernel's mark, due when the holder ends,
    // could not reach a page no longer mapped, and the sign would stand for good. A watcher's
    // next try finds it free.
    if (m_fd) pthread_mutex_unlock(m_mutex);
    ::munmap(m_mutex, kPageBytes);
    m_mutex = nullptr;
}

}  // namespace oz::unit
