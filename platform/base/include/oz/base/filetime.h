// FILETIME arithmetic: 100 ns ticks since 1601-01-01 00:00 UTC, as one 64-bit number, against
// Linux time and against calendar fields. Which time zone a FILETIME is in is the caller's
// business; these helpers do no zone conversion.
#pragma once

#include <time.h>

#include <cstdint>
#include <optional>

#include "oz/base/types.h"

namespace oz {

constexpr uint64_t kTicksPerSecond = 10'000'000;
// 1970-01-01 00:00 in FILETIME ticks.
constexpr uint64_t kUnixEpochTicks = 116'444'736'000'000'000;

constexpr uint64_t FileTimeToTicks(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

constexpr FILETIME TicksToFileTime(uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// Times before 1601 give 0, times past the 64-bit range its maximum.
FILETIME FileTimeFromTimespec(const timespec& time);
timespec TimespecFromFileTime(const FILETIME& time);

// Calendar fields (wDayOfWeek: 0 = Sunday). Fails for values with the top bit set, as the
// device's conversion did.
std::optional<SYSTEMTIME> SplitFileTime(const FILETIME& time);
// Fails for fields out of range (year 1601..30827, a day the month does not have, hour 24, ...);
// wDayOfWeek is not read.
std::optional<FILETIME> JoinSystemTime(const SYSTEMTIME& fields);

}  // namespace oz
