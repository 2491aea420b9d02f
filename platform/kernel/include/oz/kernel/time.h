// Time: the tick count, sleeping, the system and local time and conversions between them.
//
// Everything here reads one clock, the unit's (UnitClock), so that a unit whose time is driven
// by hand sees a single time in every function. SYSTEMTIME and FILETIME follow the device:
// FILETIME counts 100 ns since 1601-01-01, SYSTEMTIME has day of week 0 = Sunday and years
// 1601..30827.
#pragma once

#include <cstdint>

#include "oz/base/types.h"

// Milliseconds on the unit clock (since unitd started; without a unit, since the host started);
// wraps after 49.7 days, so callers use unsigned differences.
DWORD GetTickCount();
// Blocks the calling thread; 0 only yields, INFINITE never returns.
void Sleep(DWORD milliseconds);
void GetLocalTime(LPSYSTEMTIME systemTime);
void GetSystemTime(LPSYSTEMTIME systemTime);
// FALSE with ERROR_INVALID_PARAMETER for a date or time that does not exist (the day of week
// is not read).
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// Uses the host's time zone rules at that moment.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);

namespace oz::kernel {

// The unit's clock. A running unit publishes it in its board folder: in real mode it runs with
// the host's monotonic clock from unitd's start, in manual mode (unitd --manual-clock) it moves
// only when told. Without a unit it is the process's own monotonic clock. The kernel's wait
// time-outs are measured on it.
class UnitClock {
public:
    static UnitClock& Instance();

    // Milliseconds on the unit's monotonic scale; GetTickCount is its low 32 bits.
    uint64_t Milliseconds() const;
    // True while the unit's clock moves only when told.
    bool Manual() const;
    // Under the manual clock: returns at once when the unit time has reached `unitMs`, else
    // blocks until the clock moves (or a short real-time slice passes) and returns true.
    // False without a manual clock, without waiting.
    bool WaitForChange(uint64_t unitMs) const;
    // The current UTC time in 100 ns units since 1601-01-01.
    uint64_t Now() const;
    // Local time minus UTC at the UTC moment `utc` (same units), from the host's time zone.
    int64_t LocalOffset(uint64_t utc) const;
    // Blocks the calling thread for that long on the unit's scale (INFINITE: for ever; 0
    // yields). The thread can be cancelled while it sleeps.
    void Sleep(DWORD milliseconds) const;

private:
    UnitClock() = default;
};

}  // namespace oz::kernel
