#include "clock_page.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "page_file.h"

namespace oz::unitd {

namespace {

uint64_t MonotonicNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void Fill(unit::ClockPage& page, bool manual)
{
    page.version = unit::kClockVersion;
    page.manual = manual ? 1 : 0;
    page.sequence = 1;
    page.originNs = MonotonicNs();
    page.manualMs = 0;
    page.serverPid = static_cast<uint32_t>(::getpid());
    // Last, so that a reader that sees the magic sees the rest.
    std::atomic_ref<uint32_t>(page.magic).store(unit::kClockMagic, std::memory_order_release);
}

}  // namespace

uint64_t RealMs() { return MonotonicNs() / 1000000u; }

std::unique_ptr<ClockPage> ClockPage::Create(const std::filesystem::path& path, bool manual, std::string& error)
{
    void* memory = CreatePageFile(
        path, unit::kClockPageSize, [manual](void* m) { Fill(*static_cast<unit::ClockPage*>(m), manual); }, error);
    if (!memory) return nullptr;
    auto* page = static_cast<unit::ClockPage*>(memory);
    return std::unique_ptr<ClockPage>(new ClockPage(page, manual, path));
}

std::unique_ptr<ClockPage> ClockPage::InMemory(bool manual)
{
    void* memory = ::mmap(nullptr, unit::kClockPageSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    auto* page = static_cast<unit::ClockPage*>(memory);
    Fill(*page, manual);
    // No other process sees this page: real time is the host's monotonic clock itself, as a
    // process that finds no page keeps it, so that both tell one time.
    page->originNs = 0;
    return std::unique_ptr<ClockPage>(new ClockPage(page, manual, {}));
}

ClockPage::~ClockPage()
{
    // A page left behind would read as a unit that is gone; its pid says so, but removing it
    // spares every later process the check.
    if (!m_path.empty()) ::unlink(m_path.c_str());
    ::munmap(m_page, unit::kClockPageSize);
}

uint64_t ClockPage::NowMs() const
{
    if (m_manual) return std::atomic_ref<uint64_t>(m_page->manualMs).load(std::memory_order_acquire);
    return (MonotonicNs() - m_page->originNs) / 1000000u;
}

void ClockPage::Advance(uint32_t milliseconds)
{
    if (!m_manual) return;
    std::atomic_ref<uint64_t>(m_page->manualMs).fetch_add(milliseconds, std::memory_order_acq_rel);
    std::atomic_ref<uint32_t>(m_page->sequence).fetch_add(1, std::memory_order_acq_rel);
    // Not FUTEX_PRIVATE: the sleepers are in other processes, mapping the same file.
    ::syscall(SYS_futex, &m_page->sequence, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace oz::unitd
