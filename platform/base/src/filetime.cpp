/*
 * Converts between FILETIME tick counts, POSIX timespec values and SYSTEMTIME calendar fields.
 * Tick counts start at 1601-01-01 and are handled as uint64_t through TicksToFileTime and
 * FileTimeToTicks. Calendar arithmetic goes through two proleptic Gregorian helpers that count
 * days from 1970-01-01, and kUnixEpochDays moves those counts to the 1601 origin. A timespec
 * outside the FILETIME range is clamped. SplitFileTime and JoinSystemTime return nullopt for input
 * they cannot represent or that fails validation.
 */
#include "oz/base/filetime.h"

#include <limits>

namespace oz {

namespace {

constexpr uint64_t kTicksPerMillisecond = 10'000;
constexpr uint64_t kTicksPerDay = kTicksPerSecond * 86'400;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochDays = 134'774;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the era method: 400-year cycles
// of 146097 days starting on 1 March).
constexpr int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Counting the year from March puts the leap day at its end, so January and February belong to
    // the previous year.
    year -= month <= 2 ? 1 : 0;
    // Floor division for negative years: year -1 gives era -1, not 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Gives the day within the March-based year. The 153/5 term adds the month lengths 31, 30, 31,
    // 30, 31 in turn, so March 1 gives 0 and April 1 gives (153 + 2) / 5 = 31.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The constant subtraction moves day 0 from the start of the March-based count to 1970-01-01.
    return era * 146'097 + static_cast<int64_t>(dayOfEra) - 719'468;
}

struct Civil {
    int64_t year;
    unsigned month;
    unsigned day;
};

constexpr Civil CivilFromDays(int64_t days)
{
    days += 719'468;
    // Floor division again, so negative day counts fall into the era before.
    const int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
    // Removes the leap days of the 4-, 100- and 400-year rules before dividing by 365, giving the
    // year within the era.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // Maps the March-based month index back to 1..12.
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

// These compile-time checks tie kUnixEpochDays to both helpers.
static_assert(DaysFromCivil(1601, 1, 1) == -kUnixEpochDays);
static_assert(CivilFromDays(-kUnixEpochDays).year == 1601);

constexpr bool IsLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr unsigned DaysInMonth(int64_t year, unsigned month)
{
    constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

FILETIME FileTimeFromTimespec(const timespec& time)
{
    // The Unix second of tick 0, which is negative.
    constexpr int64_t kEarliest = -static_cast<int64_t>(kUnixEpochTicks / kTicksPerSecond);
    // The last whole second whose ticks stay below the uint64_t maximum. The -1 leaves room for up
    // to a second of nanoseconds.
    constexpr int64_t kLatest =
        static_cast<int64_t>((std::numeric_limits<uint64_t>::max() - kUnixEpochTicks) / kTicksPerSecond) - 1;
    const int64_t seconds = time.tv_sec;
    if (seconds < kEarliest) return TicksToFileTime(0);
    if (seconds > kLatest) return TicksToFileTime(std::numeric_limits<uint64_t>::max());
    // Never negative here, because seconds is at least kEarliest.
    const uint64_t whole = static_cast<uint64_t>(seconds - kEarliest) * kTicksPerSecond;
    // Negative nanoseconds count as zero, and anything past a second wraps. The division
    // truncates, so 150 ns gives 1 tick.
    const auto nanoseconds = static_cast<uint64_t>(time.tv_nsec < 0 ? 0 : time.tv_nsec % 1'000'000'000);
    return TicksToFileTime(whole + nanoseconds / 100);
}

timespec TimespecFromFileTime(const FILETIME& time)
{
    const uint64_t ticks = FileTimeToTicks(time);
    // Dividing before the casts keeps both terms within int64_t for every tick count. Times before
    // 1970 give negative seconds.
    const int64_t seconds =
        static_cast<int64_t>(ticks / kTicksPerSecond) - static_cast<int64_t>(kUnixEpochTicks / kTicksPerSecond);
    timespec result{};
    result.tv_sec = static_cast<time_t>(seconds);
    // The remainder in ticks, as 0..999'999'900 nanoseconds.
    result.tv_nsec = static_cast<long>((ticks % kTicksPerSecond) * 100);
    return result;
}

std::optional<SYSTEMTIME> SplitFileTime(const FILETIME& time)
{
    const uint64_t ticks = FileTimeToTicks(time);
    // days is held in int64_t, so larger tick counts are rejected.
    if (ticks > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    const auto days = static_cast<int64_t>(ticks / kTicksPerDay);
    uint64_t rest = ticks % kTicksPerDay;
    const Civil civil = CivilFromDays(days - kUnixEpochDays);
    SYSTEMTIME fields{};
    fields.wYear = static_cast<WORD>(civil.year);
    fields.wMonth = static_cast<WORD>(civil.month);
    fields.wDay = static_cast<WORD>(civil.day);
    // Day 0 is 1601-01-01, a Monday. wDayOfWeek counts Sunday as 0, so day 0 gives 1.
    fields.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    fields.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
    rest %= 3600 * kTicksPerSecond;
    fields.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond));
    rest %= 60 * kTicksPerSecond;
    fields.wSecond = static_cast<WORD>(rest / kTicksPerSecond);
    fields.wMilliseconds = static_cast<WORD>((rest % kTicksPerSecond) / kTicksPerMillisecond);
    return fields;
}

std::optional<FILETIME> JoinSystemTime(const SYSTEMTIME& fields)
{
    // Fields out of range are rejected, not normalized. February 29 of a non-leap year fails
    // because DaysInMonth gives 28. wDayOfWeek is not checked.
    if (fields.wYear < 1601 || fields.wYear > 30827 || fields.wMonth < 1 || fields.wMonth > 12 || fields.wDay < 1 ||
        fields.wDay > DaysInMonth(fields.wYear, fields.wMonth) || fields.wHour > 23 || fields.wMinute > 59 ||
        fields.wSecond > 59 || fields.wMilliseconds > 999)
        return std::nullopt;
    // Days since 1601-01-01.
    const int64_t days = DaysFromCivil(fields.wYear, fields.wMonth, fields.wDay) + kUnixEpochDays;
    // The u suffixes keep the time-of-day arithmetic unsigned. wDayOfWeek plays no part in the
    // result.
    const uint64_t ticks = static_cast<uint64_t>(days) * kTicksPerDay +
                           ((fields.wHour * 60u + fields.wMinute) * 60u + fields.wSecond) * kTicksPerSecond +
                           fields.wMilliseconds * kTicksPerMillisecond;
    return TicksToFileTime(ticks);
}

}  // namespace oz
