// CTime's calendar: local fields through the unit clock's time zone, and back.
#include "oz/afx/times.h"

#include "oz/base/filetime.h"
#include "oz/kernel/time.h"
#include "time_calendar.h"

namespace {

using oz::afx::Fields;

constexpr int64_t kTicksPerSecond = static_cast<int64_t>(oz::kTicksPerSecond);
constexpr int64_t kUnixEpochSeconds = static_cast<int64_t>(oz::kUnixEpochTicks / oz::kTicksPerSecond);

// Local time minus UTC, in seconds, at the UTC moment `utc` (seconds since 1970).
int64_t LocalOffsetAt(int64_t utc)
{
    const int64_t ticks = (utc + kUnixEpochSeconds) * kTicksPerSecond;
    if (ticks < 0) return 0;
    return oz::kernel::UnitClock::Instance().LocalOffset(static_cast<uint64_t>(ticks)) / kTicksPerSecond;
}

// The UTC moment of a local wall-clock time. Around a change of the offset the offset at the
// first guess may be the wrong one; the second look settles it.
int64_t LocalToUtc(int64_t local)
{
    const int64_t guess = local - LocalOffsetAt(local);
    return local - LocalOffsetAt(guess);
}

Fields LocalFields(int64_t utc) { return oz::afx::SplitSeconds(utc + LocalOffsetAt(utc)); }

}  // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
    : m_time(LocalToUtc(oz::afx::JoinFields(year, month, day, hour, minute, second)))
{
    (void)dst;
}

CTime::CTime(const SYSTEMTIME& time, int dst)
    : CTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, dst)
{}

CTime::CTime(const FILETIME& time, int dst)
    : m_time(static_cast<int64_t>(oz::FileTimeToTicks(time) / oz::kTicksPerSecond) - kUnixEpochSeconds)
{
    (void)dst;
}

CTime CTime::GetCurrentTime()
{
    const uint64_t now = oz::kernel::UnitClock::Instance().Now();
    return CTime(static_cast<int64_t>(now / oz::kTicksPerSecond) - kUnixEpochSeconds);
}

int CTime::GetYear() const { return static_cast<int>(LocalFields(m_time).year); }
int CTime::GetMonth() const { return LocalFields(m_time).month; }
int CTime::GetDay() const { return LocalFields(m_time).day; }
int CTime::GetHour() const { return LocalFields(m_time).hour; }
int CTime::GetMinute() const { return LocalFields(m_time).minute; }
int CTime::GetSecond() const { return LocalFields(m_time).second; }
int CTime::GetDayOfWeek() const { return LocalFields(m_time).dayOfWeek + 1; }

BOOL CTime::GetAsSystemTime(SYSTEMTIME& time) const
{
    const Fields f = LocalFields(m_time);
    if (f.year < 1601 || f.year > 30827) return FALSE;
    time.wYear = static_cast<WORD>(f.year);
    time.wMonth = static_cast<WORD>(f.month);
    time.wDayOfWeek = static_cast<WORD>(f.dayOfWeek);
    time.wDay = static_cast<WORD>(f.day);
    time.wHour = static_cast<WORD>(f.hour);
    time.wMinute = static_cast<WORD>(f.minute);
    time.wSecond = static_cast<WORD>(f.second);
    time.wMilliseconds = 0;
    return TRUE;
}

CString CTime::Format(LPCTSTR format) const { return oz::afx::FormatFields(LocalFields(m_time), format); }
