#include <sched.h>
#include <unistd.h>
#include <time.h>

#include <cerrno>

#include "oz/base/filetime.h"
#include "oz/kernel/time.h"

namespace oz::kernel {

namespace {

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
    const timespec now = MonotonicNow();
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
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

void UnitClock::Sleep(DWORD milliseconds) const
{
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;) ::pause();
    }
    timespec until = MonotonicNow();
    until.tv_sec += static_cast<time_t>(milliseconds / 1000u);
    until.tv_nsec += static_cast<long>(milliseconds % 1000u) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        ++until.tv_sec;
    }
    // An absolute end, so that signals that interrupt the sleep do not stretch it.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace oz::kernel
