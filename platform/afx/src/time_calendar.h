// The proleptic Gregorian calendar over seconds since 1970, with no time zone: the arithmetic
// under CTime.
#pragma once

#include <cstdint>

#include "oz/afx/string.h"

namespace oz::afx {

struct Fields {
    int64_t year;
    int month;      // 1..12
    int day;        // 1..31
    int hour;       // 0..23
    int minute;     // 0..59
    int second;     // 0..59
    int dayOfWeek;  // 0 = Sunday
    int dayOfYear;  // 1..366
};

Fields SplitSeconds(int64_t seconds);
// Fields out of range carry over into the larger units (month 13, day 0, second -1, ...).
int64_t JoinFields(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second);
CString FormatFields(const Fields& fields, LPCTSTR format);

}  // namespace oz::afx
