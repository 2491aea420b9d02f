/*
 * Implements the Win32-style time calls on UnitClock: tick count and sleeping follow the unit's
 * clock, and system and local time come from Now. Conversions go through the oz filetime helpers
 * and fail with ERROR_INVALID_PARAMETER on null pointers or fields that do not convert.
 */
#include <optional>

#include "oz/base/filetime.h"
#include "oz/kernel/time.h"

namespace {

using oz::kernel::UnitClock;

// This is the largest signed 64-bit tick count, and it bounds the local conversion below.
constexpr uint64_t kLargestFileTime = 0x7FFFFFFFFFFFFFFFull;

BOOL Fail()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

void Fill(uint64_t ticks, LPSYSTEMTIME systemTime)
{
    // A tick count that does not split into fields leaves *systemTime unchanged.
    if (const auto fields = oz::SplitFileTime(oz::TicksToFileTime(ticks))) *systemTime = *fields;
}

}  // namespace

// The count is truncated to 32 bits, so it wraps after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(UnitClock::Instance().Milliseconds()); }

void Sleep(DWORD milliseconds) { UnitClock::Instance().Sleep(milliseconds); }

void GetSystemTime(LPSYSTEMTIME systemTime)
{
    if (systemTime) Fill(UnitClock::Instance().Now(), systemTime);
}

void GetLocalTime(LPSYSTEMTIME systemTime)
{
    if (!systemTime) return;
    const UnitClock& clock = UnitClock::Instance();
    const uint64_t now = clock.Now();
    Fill(static_cast<uint64_t>(static_cast<int64_t>(now) + clock.LocalOffset(now)), systemTime);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    if (!systemTime || !fileTime) return Fail();
    const auto joined = oz::JoinSystemTime(*systemTime);
    if (!joined) return Fail();
    *fileTime = *joined;
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    if (!fileTime || !systemTime) return Fail();
    const auto fields = oz::SplitFileTime(*fileTime);
    if (!fields) return Fail();
    *systemTime = *fields;
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    if (!fileTime || !localFileTime) return Fail();
    const uint64_t utc = oz::FileTimeToTicks(*fileTime);
    const int64_t offset = UnitClock::Instance().LocalOffset(utc);
    // Rejects any sum that would fall below zero or rise past kLargestFileTime, so the signed
    // addition below cannot overflow.
    if (utc > kLargestFileTime || (offset < 0 && utc < static_cast<uint64_t>(-offset)) ||
        (offset > 0 && utc > kLargestFileTime - static_cast<uint64_t>(offset)))
        return Fail();
    *localFileTime = oz::TicksToFileTime(static_cast<uint64_t>(static_cast<int64_t>(utc) + offset));
    return TRUE;
}
