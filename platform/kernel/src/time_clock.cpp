#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "oz/base/filetime.h"
#include "oz/kernel/time.h"
#include "oz/kernel/unit.h"
#include "oz/unit/window_protocol.h"

namespace oz::kernel {

namespace {

// How long a look at the unit's clock page is trusted before the page is looked up again (a
// unit started, stopped or replaced meanwhile).
constexpr uint64_t kRecheckNs = 50'000'000;
// The longest a manual-clock sleeper waits before it looks at the clock again by itself, should
// a wake-up be missed or the unit go away.
constexpr long kManualSliceNs = 20'000'000;

uint64_t MonotonicNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// The page of the unit this process belongs to (OZ_UNIT_ROOT), mapped read-only. Pages once
// mapped stay mapped for the life of the process: another thread may be reading one while the
// next unit's page replaces it, and there are only ever a few.
class PageSource {
public:
    const unit::ClockPage* Current()
    {
        const uint64_t now = MonotonicNs();
        const uint64_t checked = m_checkedAt.load(std::memory_order_acquire);
        if (checked != 0 && now - checked < kRecheckNs && SameRoot()) return m_page.load(std::memory_order_acquire);
        // Every thread waits for the look in progress: one that went on with what was there
        // before could read another clock than its neighbour (the process's own, or the last
        // unit's) and see time jump between two reads.
        std::lock_guard lock(m_lock);
        if (m_checkedAt.load(std::memory_order_relaxed) != checked && SameRoot()) {
            return m_page.load(std::memory_order_acquire);
        }
        Recheck();
        m_checkedAt.store(now, std::memory_order_release);
        return m_page.load(std::memory_order_acquire);
    }

private:
    static bool Alive(const unit::ClockPage& page)
    {
        if (std::atomic_ref<const uint32_t>(page.magic).load(std::memory_order_acquire) != unit::kClockMagic ||
            page.version != unit::kClockVersion)
            return false;
        return ::kill(static_cast<pid_t>(page.serverPid), 0) == 0 || errno == EPERM;
    }

    // Whether the unit this process belongs to is still the one last looked at: a process that
    // moves to another unit (tests start one after another) must not read the old clock.
    bool SameRoot() const
    {
        const char* root = std::getenv("OZ_UNIT_ROOT");
        const char* seen = m_root.load(std::memory_order_acquire);
        if (!root || !seen) return root == seen;
        return std::strcmp(root, seen) == 0;
    }

    void Recheck()
    {
        // The root's text is kept for SameRoot for the life of the process (few units, small).
        const char* env = std::getenv("OZ_UNIT_ROOT");
        const char* seen = m_root.load(std::memory_order_relaxed);
        if (!env) {
            m_root.store(nullptr, std::memory_order_release);
        } else if (!seen || std::strcmp(env, seen) != 0) {
            m_root.store(m_roots.emplace_back(env).c_str(), std::memory_order_release);
        }
        const std::string path = (UnitRoot() / kBoardFolderName / unit::kClockFileName).string();
        const unit::ClockPage* page = m_page.load(std::memory_order_relaxed);
        struct stat st = {};
        const bool present = ::stat(path.c_str(), &st) == 0;
        if (page && path == m_path && present && st.st_ino == m_inode && st.st_dev == m_device && Alive(*page)) return;
        m_page.store(nullptr, std::memory_order_release);
        m_path = path;
        if (!present || static_cast<size_t>(st.st_size) < sizeof(unit::ClockPage)) return;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        void* map = ::mmap(nullptr, sizeof(unit::ClockPage), PROT_READ, MAP_SHARED, fd, 0);
        ::fstat(fd, &st);
        ::close(fd);
        if (map == MAP_FAILED) return;
        const auto* mapped = static_cast<const unit::ClockPage*>(map);
        if (!Alive(*mapped)) {
            ::munmap(map, sizeof(unit::ClockPage));
            return;
        }
        m_inode = st.st_ino;
        m_device = st.st_dev;
        m_page.store(mapped, std::memory_order_release);
    }

    std::atomic<const unit::ClockPage*> m_page{nullptr};
    std::atomic<uint64_t> m_checkedAt{0};
    std::atomic<const char*> m_root{nullptr};
    std::mutex m_lock;
    std::deque<std::string> m_roots;  // every root seen; m_root points into it
    std::string m_path;
    ino_t m_inode = 0;
    dev_t m_device = 0;
};

PageSource& Source()
{
    static auto* source = new PageSource();  // never destroyed: waits may outlive static destruction
    return *source;
}

uint64_t PageMilliseconds(const unit::ClockPage& page)
{
    if (page.manual) return std::atomic_ref<const uint64_t>(page.manualMs).load(std::memory_order_acquire);
    return (MonotonicNs() - page.originNs) / 1000000u;
}

timespec MonotonicNow()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

}  // namespace

UnitClock& UnitClock::Instance()
{
    static UnitClock clock;
    return clock;
}

uint64_t UnitClock::Milliseconds() const
{
    if (const unit::ClockPage* page = Source().Current()) return PageMilliseconds(*page);
    return MonotonicNs() / 1000000u;
}

bool UnitClock::Manual() const
{
    const unit::ClockPage* page = Source().Current();
    return page && page->manual;
}

uint64_t UnitClock::Now() const
{
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeToTicks(FileTimeFromTimespec(now));
}

int64_t UnitClock::LocalOffset(uint64_t utc) const
{
    const time_t when = TimespecFromFileTime(TicksToFileTime(utc)).tv_sec;
    tm local = {};
    if (::localtime_r(&when, &local) == nullptr) return 0;
    return static_cast<int64_t>(local.tm_gmtoff) * static_cast<int64_t>(kTicksPerSecond);
}

bool UnitClock::WaitForChange(uint64_t unitMs) const
{
    const unit::ClockPage* page = Source().Current();
    if (!page || !page->manual) return false;
    const uint32_t sequence = std::atomic_ref<const uint32_t>(page->sequence).load(std::memory_order_acquire);
    if (PageMilliseconds(*page) >= unitMs) return true;
    // Not FUTEX_PRIVATE: unitd, another process, wakes the word after every advance.
    const timespec slice = {0, kManualSliceNs};
    ::syscall(SYS_futex, &page->sequence, FUTEX_WAIT, sequence, &slice, nullptr, 0);
    return true;
}

void UnitClock::Sleep(DWORD milliseconds) const
{
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;) ::pause();
    }
    if (Manual()) {
        const uint64_t until = Milliseconds() + milliseconds;
        while (Milliseconds() < until) {
            if (!WaitForChange(until)) return;  // the unit went away: its time with it
            ::pthread_testcancel();
        }
        return;
    }
    timespec until = MonotonicNow();
    until.tv_sec += static_cast<time_t>(milliseconds / 1000u);
    until.tv_nsec += static_cast<long>(milliseconds % 1000u) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        ++until.tv_sec;
    }
    // An absolute end, so that signals that interrupt the sleep do not stretch it.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
}

}  // namespace oz::kernel
