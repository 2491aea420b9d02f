// CTime and CTimeSpan: local fields in the unit's zone, conversions and formats.
#include <gtest/gtest.h>

#include "afx_unit_root.h"
#include "ozafx.h"

namespace {

// 2009-05-17 14:30:05 in Korea (UTC+9), a Sunday.
constexpr int64_t kSundayAfternoon = 1242538205;

// The fixture's zone is nine hours ahead of UTC, as hour 9 at the epoch below shows. Every
// expected local field in these tests depends on that offset.
class CTimeTest : public oz::test::ZonedUnitRootTest {};

TEST_F(CTimeTest, LocalFieldsAndTheMomentAgree)
{
    const CTime t(2009, 5, 17, 14, 30, 5);
    EXPECT_EQ(t.GetTime(), kSundayAfternoon);
    EXPECT_EQ(t.GetYear(), 2009);
    EXPECT_EQ(t.GetMonth(), 5);
    EXPECT_EQ(t.GetDay(), 17);
    EXPECT_EQ(t.GetHour(), 14);
    EXPECT_EQ(t.GetMinute(), 30);
    EXPECT_EQ(t.GetSecond(), 5);
    // GetDayOfWeek counts from 1 for Sunday, so this moment gives 1 and the same time six days
    // later gives 7. SYSTEMTIME's wDayOfWeek below counts Sunday as 0 instead.
    EXPECT_EQ(t.GetDayOfWeek(), 1);
    EXPECT_EQ(CTime(kSundayAfternoon + 6 * 86400).GetDayOfWeek(), 7);
}

TEST_F(CTimeTest, ConversionsFromTheKernelsTimes)
{
    // A file time is UTC: 05:30:05 UTC is 14:30:05 in Korea.
    const FILETIME utc = oz::TicksToFileTime(128870118050000000ull);
    // The file time converts to the same epoch seconds. Only the hour field shows the zone's
    // nine-hour shift.
    EXPECT_EQ(CTime(utc).GetTime(), kSundayAfternoon);
    EXPECT_EQ(CTime(utc).GetHour(), 14);

    // A SYSTEMTIME is local.
    const SYSTEMTIME local{2009, 5, 0, 17, 14, 30, 5, 999};
    // The 999 milliseconds are dropped, and the day-of-week field is not consulted, so the result
    // is still the whole second.
    EXPECT_EQ(CTime(local).GetTime(), kSundayAfternoon);

    SYSTEMTIME back{};
    ASSERT_TRUE(CTime(kSundayAfternoon).GetAsSystemTime(back));
    EXPECT_EQ(back.wYear, 2009);
    EXPECT_EQ(back.wMonth, 5);
    EXPECT_EQ(back.wDay, 17);
    EXPECT_EQ(back.wDayOfWeek, 0);
    EXPECT_EQ(back.wHour, 14);
    EXPECT_EQ(back.wMinute, 30);
    EXPECT_EQ(back.wSecond, 5);
    // CTime holds whole seconds, so the milliseconds always come back as 0.
    EXPECT_EQ(back.wMilliseconds, 0);
    // A moment about 380 years before the epoch has no SYSTEMTIME, so the conversion reports
    // failure.
    EXPECT_FALSE(CTime(-12000000000LL).GetAsSystemTime(back));

    // The epoch itself and moments before it.
    EXPECT_EQ(CTime(0).GetYear(), 1970);
    EXPECT_EQ(CTime(0).GetHour(), 9);
    // This is one second before local midnight at the epoch's date, so negative moments must round
    // down to 23:59:59 of the prior year rather than toward zero.
    EXPECT_EQ(CTime(-9 * 3600 - 1).GetYear(), 1969);
    EXPECT_EQ(CTime(-9 * 3600 - 1).GetSecond(), 59);
}

TEST_F(CTimeTest, FieldsOutOfRangeCarryOver)
{
    // Out-of-range fields roll into the next unit. Month 13 becomes January of the next year, and
    // second 60 becomes the next minute.
    EXPECT_EQ(CTime(2009, 13, 1, 0, 0, 0).GetTime(), CTime(2010, 1, 1, 0, 0, 0).GetTime());
    EXPECT_EQ(CTime(2009, 12, 31, 23, 59, 60).GetTime(), CTime(2010, 1, 1, 0, 0, 0).GetTime());
    // Day 0 is the last day of the month before, which is 29 in a leap year.
    EXPECT_EQ(CTime(2008, 3, 0, 14, 0, 0).GetDay(), 29);  // the leap day
    EXPECT_EQ(CTime(2009, 0, 1, 0, 0, 0).GetMonth(), 12);
    // Local midnight is 15:00 UTC of the day before, which is 9 × 3600 seconds short of the UTC
    // midnight.
    EXPECT_EQ(CTime(2010, 1, 1, 0, 0, 0).GetTime(), 1262271600);
}

TEST_F(CTimeTest, CurrentTimeReadsTheUnitClock)
{
    // The unit clock's ticks are cut to whole seconds, so this bound cannot exceed GetCurrentTime.
    // The one-second margin on `after` allows for readings that fall on either side of a second's
    // edge.
    const CTime before(static_cast<int64_t>(oz::kernel::UnitClock::Instance().Now() / oz::kTicksPerSecond) -
                       static_cast<int64_t>(oz::kUnixEpochTicks / oz::kTicksPerSecond));
    const CTime now = CTime::GetCurrentTime();
    SYSTEMTIME local{};
    GetLocalTime(&local);
    const CTime after = CTime(local) + CTimeSpan(1);
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST_F(CTimeTest, FormatCodes)
{
    struct Row {
        const char16_t* format;
        const char16_t* expected;
    };
    const CTime t(2009, 5, 17, 14, 30, 5);
    // %j is the day of the year (137) and %w counts Sunday as 0. %% prints one percent sign, an
    // unknown code or a lone trailing percent sign is kept as written, and other text passes
    // through untouched.
    const Row rows[] = {
        {u"%Y-%m-%d %H:%M:%S", u"2009-05-17 14:30:05"},
        {u"%y/%m/%d", u"09/05/17"},
        {u"%I:%M %p", u"02:30 PM"},
        {u"%j %w", u"137 0"},
        {u"%a %A %b %B", u"Sun Sunday May May"},
        {u"100%% %Q", u"100% %Q"},
        {u"%Y년 %m월 %d일", u"2009년 05월 17일"},
        {u"end %", u"end %"},
        {u"", u""},
    };
    // The row's format, streamed as UTF-8, names the failing row in the test output.
    for (const Row& row : rows) EXPECT_EQ(t.Format(row.format), CString(row.expected)) << oz::test::Utf8(row.format);
    // In the 12-hour form, midnight prints as 12 AM and noon as 12 PM. 366 is the last day of a
    // leap year.
    EXPECT_EQ(CTime(2009, 1, 1, 0, 0, 0).Format(u"%I %p"), CString(u"12 AM"));
    EXPECT_EQ(CTime(2008, 12, 31, 12, 0, 0).Format(u"%j %I %p"), CString(u"366 12 PM"));
}

TEST(CTimeSpanTest, PartsAndArithmetic)
{
    const CTimeSpan played(187);  // 3 min 7 s
    EXPECT_EQ(played.GetMinutes(), 3);
    EXPECT_EQ(played.GetSeconds(), 7);
    EXPECT_EQ(played.GetTotalSeconds(), 187);

    // The arguments are days, hours, minutes and seconds. GetHours stays within the day (3), while
    // GetTotalHours gives 2 × 24 + 3 = 51.
    const CTimeSpan long_span(2, 3, 4, 5);
    EXPECT_EQ(long_span.GetDays(), 2);
    EXPECT_EQ(long_span.GetHours(), 3);
    EXPECT_EQ(long_span.GetTotalHours(), 51);
    EXPECT_EQ(long_span.GetMinutes(), 4);
    EXPECT_EQ(long_span.GetTotalMinutes(), 51 * 60 + 4);
    EXPECT_EQ(long_span.GetSeconds(), 5);

    const CTimeSpan back(-90);
    // Negative spans split toward zero: -90 seconds gives -1 minute and -30 seconds, not -2
    // minutes and 30 seconds.
    EXPECT_EQ(back.GetMinutes(), -1);
    EXPECT_EQ(back.GetSeconds(), -30);

    EXPECT_EQ(played + back, CTimeSpan(97));
    EXPECT_EQ(-played, CTimeSpan(-187));
    EXPECT_TRUE(played != CTimeSpan(186));
    EXPECT_TRUE(back < played);

    const CTime start(1000);
    CTime end = start + played;
    EXPECT_EQ(end - start, played);
    end -= CTimeSpan(7);
    // 1000 + 187 − 7 = 1180.
    EXPECT_EQ(end.GetTime(), 1180);
    EXPECT_TRUE(start < end);
}

}  // namespace
