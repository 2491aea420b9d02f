// CTime and CTimeSpan: moments in whole seconds and the distances between them.
//
// A CTime holds a moment as seconds since 1970-01-01 00:00 UTC; its calendar fields (GetYear ...
// GetSecond, GetAsSystemTime, Format) are in the unit's local time, read with the unit clock's
// time zone rules at that moment. Made from calendar fields (numbers, SYSTEMTIME), the fields are
// local time; fields out of their range carry over as in mktime (month 13 is January of the next
// year, second 60 the next minute). Made from a FILETIME, the FILETIME is UTC, as the kernel's
// file times are.
#pragma once

#include <cstdint>

#include "oz/afx/string.h"
#include "oz/base/types.h"

class CTimeSpan {
public:
    constexpr CTimeSpan() = default;
    constexpr CTimeSpan(int64_t seconds) : m_timeSpan(seconds) {}  // NOLINT: implicit, as in the framework
    constexpr CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_timeSpan(((static_cast<int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds)
    {}

    // Whole parts, truncated toward zero: a span of -90 s has -1 minute and -30 seconds.
    constexpr LONG GetDays() const { return static_cast<LONG>(m_timeSpan / 86400); }
    constexpr LONG GetTotalHours() const { return static_cast<LONG>(m_timeSpan / 3600); }
    constexpr int GetHours() const { return static_cast<int>(GetTotalHours() - static_cast<int64_t>(GetDays()) * 24); }
    constexpr LONG GetTotalMinutes() const { return static_cast<LONG>(m_timeSpan / 60); }
    constexpr int GetMinutes() const
    {
        return static_cast<int>(GetTotalMinutes() - static_cast<int64_t>(GetTotalHours()) * 60);
    }
    constexpr int64_t GetTotalSeconds() const { return m_timeSpan; }
    constexpr int GetSeconds() const
    {
        return static_cast<int>(m_timeSpan - static_cast<int64_t>(GetTotalMinutes()) * 60);
    }
    constexpr int64_t GetTimeSpan() const { return m_timeSpan; }

    constexpr CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(m_timeSpan + other.m_timeSpan); }
    constexpr CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(m_timeSpan - other.m_timeSpan); }
    constexpr CTimeSpan operator-() const { return CTimeSpan(-m_timeSpan); }
    constexpr CTimeSpan& operator+=(CTimeSpan other)
    {
        m_timeSpan += other.m_timeSpan;
        return *this;
    }
    constexpr CTimeSpan& operator-=(CTimeSpan other)
    {
        m_timeSpan -= other.m_timeSpan;
        return *this;
    }
    constexpr bool operator==(const CTimeSpan&) const = default;
    constexpr auto operator<=>(const CTimeSpan&) const = default;

private:
    int64_t m_timeSpan = 0;
};

class CTime {
public:
    constexpr CTime() = default;
    constexpr CTime(int64_t time) : m_time(time) {}  // NOLINT: implicit, as in the framework
    // Local calendar fields. The daylight-saving hint is accepted; the unit clock's rules decide.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(const SYSTEMTIME& time, int dst = -1);  // NOLINT: implicit, as in the framework
    CTime(const FILETIME& time, int dst = -1);    // NOLINT: implicit, as in the framework

    // Now, on the unit clock.
    static CTime GetCurrentTime();

    constexpr int64_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;      // 1..12
    int GetDay() const;        // 1..31
    int GetHour() const;       // 0..23
    int GetMinute() const;     // 0..59
    int GetSecond() const;     // 0..59
    int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
    // The local fields (milliseconds 0); FALSE for a moment before 1601 or after 30827.
    BOOL GetAsSystemTime(SYSTEMTIME& time) const;

    // strftime-like: %Y %y %m %d %H %I %M %S %p %j %w %a %A %b %B %% (names in English); anything
    // else after '%' is copied as written.
    CString Format(LPCTSTR format) const;

    constexpr CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
    constexpr CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTimeSpan()); }
    constexpr CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTimeSpan()); }
    constexpr CTime& operator+=(CTimeSpan span)
    {
        m_time += span.GetTimeSpan();
        return *this;
    }
    constexpr CTime& operator-=(CTimeSpan span)
    {
        m_time -= span.GetTimeSpan();
        return *this;
    }
    constexpr bool operator==(const CTime&) const = default;
    constexpr auto operator<=>(const CTime&) const = default;

private:
    int64_t m_time = 0;
};
