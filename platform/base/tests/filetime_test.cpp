/*
 * Tests the conversions between 64-bit tick counts, FILETIME halves, Unix timespec values and
 * SYSTEMTIME calendar fields. Tick 0 is the start of 1601 and one tick is 100 ns. Known dates are
 * checked in both directions, and a sweep covers every fourth day from 1601 onward. The last test
 * pins the field values and tick counts that each conversion refuses.
 */
#include <gtest/gtest.h>

#include "ozbase.h"

namespace {

// Builds a SYSTEMTIME from calendar fields. wDayOfWeek stays 0, so a join that succeeds on these
// values cannot be requiring a matching weekday.
SYSTEMTIME Fields(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0, WORD ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

TEST(FileTime, HalvesMakeOneNumber)
{
    // The low 32 bits go to dwLowDateTime and the high 32 bits to dwHighDateTime.
    const FILETIME t = oz::TicksToFileTime(0x0123456789ABCDEFull);
    EXPECT_EQ(t.dwLowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(t.dwHighDateTime, 0x01234567u);
    EXPECT_EQ(oz::FileTimeToTicks(t), 0x0123456789ABCDEFull);
}

TEST(FileTime, LinuxTime)
{
    EXPECT_EQ(oz::FileTimeToTicks(oz::FileTimeFromTimespec(timespec{0, 0})), oz::kUnixEpochTicks);
    const FILETIME t = oz::FileTimeFromTimespec(timespec{1'700'000'000, 123'456'789});
    // At 10'000'000 ticks per second, 1'700'000'000 s is 17'000'000'000'000'000 ticks. The
    // 123'456'789 ns, divided by 100, truncate to 1'234'567 ticks.
    EXPECT_EQ(oz::FileTimeToTicks(t), oz::kUnixEpochTicks + 17'000'000'000'000'000ull + 1'234'567);
    const timespec back = oz::TimespecFromFileTime(t);
    EXPECT_EQ(back.tv_sec, 1'700'000'000);
    EXPECT_EQ(back.tv_nsec, 123'456'700);  // 100 ns resolution
    // Before 1601 there is no FILETIME.
    EXPECT_EQ(oz::FileTimeToTicks(oz::FileTimeFromTimespec(timespec{-20'000'000'000, 0})), 0u);
    // Tick 0 maps back to a negative second count, because 1601 lies 11'644'473'600 seconds before
    // 1970.
    EXPECT_EQ(oz::TimespecFromFileTime(oz::TicksToFileTime(0)).tv_sec, -11'644'473'600);
}

TEST(FileTime, KnownDates)
{
    struct Case {
        uint64_t ticks;
        SYSTEMTIME fields;
        WORD dayOfWeek;
    };
    // The last case converts 1'709'210'096 s and 789 ms to ticks as milliseconds times 10'000. The
    // 2000 case checks the leap day of a century year divisible by 400.
    const Case cases[] = {
        {0, Fields(1601, 1, 1), 1},                    // a Monday
        {oz::kUnixEpochTicks, Fields(1970, 1, 1), 4},  // a Thursday
        {oz::kUnixEpochTicks + 951'782'400ull * oz::kTicksPerSecond, Fields(2000, 2, 29), 2},
        {oz::kUnixEpochTicks + (1'709'210'096ull * 1000 + 789) * 10'000, Fields(2024, 2, 29, 12, 34, 56, 789), 4},
    };
    for (const Case& c : cases) {
        // Each case is split from ticks and checked field by field, then joined back from fields
        // whose weekday is 0.
        const auto split = oz::SplitFileTime(oz::TicksToFileTime(c.ticks));
        ASSERT_TRUE(split.has_value());
        EXPECT_EQ(split->wYear, c.fields.wYear);
        EXPECT_EQ(split->wMonth, c.fields.wMonth);
        EXPECT_EQ(split->wDay, c.fields.wDay);
        EXPECT_EQ(split->wHour, c.fields.wHour);
        EXPECT_EQ(split->wMinute, c.fields.wMinute);
        EXPECT_EQ(split->wSecond, c.fields.wSecond);
        EXPECT_EQ(split->wMilliseconds, c.fields.wMilliseconds);
        EXPECT_EQ(split->wDayOfWeek, c.dayOfWeek) << c.fields.wYear;
        const auto joined = oz::JoinSystemTime(c.fields);
        ASSERT_TRUE(joined.has_value());
        EXPECT_EQ(oz::FileTimeToTicks(*joined), c.ticks);
    }
}

TEST(FileTime, EveryDayRoundTrips)
{
    const uint64_t day = 86'400 * oz::kTicksPerSecond;
    for (uint64_t d = 0; d < 400 * 366 + 10; ++d) {
        // d runs up to 146'409, so the last tick lies 585'636 days plus one hour after the start.
        // The extra hour keeps the hour field nonzero in every split.
        const uint64_t ticks = d * 4 * day + 3'600 * oz::kTicksPerSecond;  // every fourth day, from 1601 to 3200
        const auto split = oz::SplitFileTime(oz::TicksToFileTime(ticks));
        ASSERT_TRUE(split.has_value());
        const auto joined = oz::JoinSystemTime(*split);
        ASSERT_TRUE(joined.has_value()) << split->wYear << "-" << split->wMonth << "-" << split->wDay;
        ASSERT_EQ(oz::FileTimeToTicks(*joined), ticks);
        // wDayOfWeek counts Sunday as 0, so the day 4·d days after a Monday has weekday (1 + 4·d)
        // mod 7.
        ASSERT_EQ(split->wDayOfWeek, (1 + 4 * d) % 7);  // 1601-01-01 was a Monday
    }
}

TEST(FileTime, InvalidFieldsAndValues)
{
    // The rejects cover February 29 in non-leap years (1900 is a century year not divisible by
    // 400) and day and month numbers out of range. They also cover years outside 1601 to 30827,
    // hour 24, minute 60, second 60 and millisecond 1000.
    for (const SYSTEMTIME& t :
         {Fields(1900, 2, 29), Fields(2023, 2, 29), Fields(2024, 4, 31), Fields(2024, 13, 1), Fields(2024, 0, 1),
          Fields(2024, 1, 0), Fields(1600, 12, 31), Fields(30828, 1, 1), Fields(2024, 1, 1, 24),
          Fields(2024, 1, 1, 0, 60), Fields(2024, 1, 1, 0, 0, 60), Fields(2024, 1, 1, 0, 0, 0, 1000)})
        EXPECT_FALSE(oz::JoinSystemTime(t).has_value()) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
    EXPECT_TRUE(oz::JoinSystemTime(Fields(2000, 2, 29)).has_value());
    EXPECT_TRUE(oz::JoinSystemTime(Fields(30827, 12, 31, 23, 59, 59, 999)).has_value());
    // Join accepts years only up to 30827, yet split reads every tick count below 2^63, which
    // reaches year 30828. A count with the top bit set is refused.
    EXPECT_FALSE(oz::SplitFileTime(oz::TicksToFileTime(0x8000000000000000ull)).has_value());
    const auto last = oz::SplitFileTime(oz::TicksToFileTime(0x7FFFFFFFFFFFFFFFull));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->wYear, 30828);
}

}  // namespace
