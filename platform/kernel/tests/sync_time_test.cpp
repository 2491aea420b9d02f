// Time: conversions between SYSTEMTIME and FILETIME, local time, the tick count and Sleep.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

#include "ozkernel.h"

namespace {

uint64_t Join(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
FILETIME Split(uint64_t v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

// The calendar arithmetic itself is the base library's (and tested there); these are the
// device's entry points over it.
TEST(Time, ConversionsRoundTripAndReportBadInputInTheLastError)
{
    const SYSTEMTIME moment = {2024, 12, 2, 31, 23, 59, 59, 999};  // a Tuesday
    FILETIME fileTime = {};
    ASSERT_TRUE(SystemTimeToFileTime(&moment, &fileTime));
    EXPECT_EQ(Join(fileTime), 133801631999990000ull);
    SYSTEMTIME back = {};
    ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &back));
    EXPECT_EQ(std::memcmp(&back, &moment, sizeof moment), 0);

    const SYSTEMTIME noSuchDay = {2023, 2, 0, 29, 0, 0, 0, 0};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&noSuchDay, &fileTime));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const FILETIME tooLate = Split(0x8000000000000000ull);
    SetLastError(0);
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &back));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(FileTimeToLocalFileTime(&tooLate, &fileTime));
    EXPECT_FALSE(SystemTimeToFileTime(nullptr, &fileTime));
    EXPECT_FALSE(FileTimeToSystemTime(&fileTime, nullptr));
}

TEST(Time, LocalTimeFollowsTheHostTimeZone)
{
    ::setenv("TZ", "KST-9", 1);
    ::tzset();
    const FILETIME utc = Split(133801055999990000ull);
    FILETIME local = {};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Join(local) - Join(utc), 9ull * 3600 * 10000000);

    // The local and the system clock differ by the zone's offset (read a moment apart).
    SYSTEMTIME system = {};
    SYSTEMTIME localNow = {};
    GetSystemTime(&system);
    GetLocalTime(&localNow);
    FILETIME a = {};
    FILETIME b = {};
    ASSERT_TRUE(SystemTimeToFileTime(&system, &a));
    ASSERT_TRUE(SystemTimeToFileTime(&localNow, &b));
    const int64_t difference = static_cast<int64_t>(Join(b) - Join(a)) - 9ll * 3600 * 10000000;
    EXPECT_GE(difference, 0);
    EXPECT_LT(difference, 60ll * 10000000) << "read within a minute of each other";
    ::unsetenv("TZ");
    ::tzset();
}

TEST(Time, SleepLastsAtLeastItsTimeOnTheTickCount)
{
    const DWORD before = GetTickCount();
    Sleep(30);
    const DWORD after = GetTickCount();
    EXPECT_GE(after - before, 30u);  // unsigned difference, as callers use across the wrap
    Sleep(0);
}

}  // namespace
