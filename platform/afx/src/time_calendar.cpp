/*
 * Converts between seconds since 1970 and calendar fields, and renders fields through a small
 * percent-code format. SplitSeconds floor-divides into whole days and seconds of the day, turns
 * the days into a date with CivilFromDays, and derives the weekday and the day of the year.
 * JoinFields normalises the month, counts days with DaysFromCivil and then adds the day, hour,
 * minute and second, so out-of-range values carry over through plain arithmetic. FormatFields
 * walks the format once and expands each two-character code into numbers or names taken from the
 * fields.
 */
#include "time_calendar.h"

#include "oz/base/utf.h"

namespace oz::afx {

namespace {

// Floor division: the calendar must count days before 1970 the same way as after.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// The result takes the sign of b, so for a positive b it lies in 0..b-1: FloorMod(-1, 86400) is
// 86399, which makes one second before 1970 read as 23:59:59 on the previous day.
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Days from 1970-01-01 to the date, with March as the first month of the computing year so that
// the leap day falls at its end.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // January and February count as months 11 and 12 of the previous computing year. For example,
    // 2000-03-01 gives era 5, yearOfEra 0 and dayOfYear 0, so the result is 5*146097-719468 =
    // 11017.
    year -= month <= 2;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    // (153*m+2)/5 counts the days before month m, with March as m=0. The constant 719468 makes
    // 1970-01-01 come out as 0: that date gives era 4 and dayOfEra 135080, and
    // 584388+135080-719468 = 0.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day)
{
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    // Subtracting the 4-, 100- and 400-year boundaries turns the day of the 146097-day era into
    // years of 365 days. Dividing by 146096 keeps the last day of an era, a 29 February, in year
    // 399 rather than 400.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // shifted is the month counted from March (0..11), and is mapped back to 1..12 below.
    const int64_t shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

constexpr const char16_t* kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kMonthNames[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                           u"July",    u"August",   u"September", u"October", u"November", u"December"};

void AppendNumber(std::u16string& out, int64_t value, int width)
{
    std::u16string digits;
    const bool negative = value < 0;
    // Negating value+1 and then adding 1 gets the magnitude of the most negative int64 without
    // overflowing a signed negation.
    uint64_t magnitude = negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), u'0');
    if (negative) out += u'-';
    out += digits;
}

}  // namespace

Fields SplitSeconds(int64_t seconds)
{
    Fields f{};
    const int64_t days = FloorDiv(seconds, 86400);
    const int64_t rest = FloorMod(seconds, 86400);
    CivilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(rest / 3600);
    f.minute = static_cast<int>(rest / 60 % 60);
    f.second = static_cast<int>(rest % 60);
    f.dayOfWeek = static_cast<int>(FloorMod(days + 4, 7));  // 1970-01-01 was a Thursday
    // The day of the year is the distance from 1 January of the same year, counted from 1.
    f.dayOfYear = static_cast<int>(days - DaysFromCivil(f.year, 1, 1) + 1);
    return f;
}

int64_t JoinFields(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second)
{
    year += FloorDiv(month - 1, 12);
    month = FloorMod(month - 1, 12) + 1;
    const int64_t days = DaysFromCivil(year, month, 1) + (day - 1);
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

CString FormatFields(const Fields& f, LPCTSTR format)
{
    std::u16string out;
    const std::u16string_view text = oz::WideView(format);
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone '%' at the very end has no code after it and is copied as it stands.
        if (text[i] != u'%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char16_t code = text[++i];
        switch (code) {
        case u'Y': AppendNumber(out, f.year, 4); break;
        case u'y': AppendNumber(out, FloorMod(f.year, 100), 2); break;
        case u'm': AppendNumber(out, f.month, 2); break;
        case u'd': AppendNumber(out, f.day, 2); break;
        case u'H': AppendNumber(out, f.hour, 2); break;
        // 12-hour clock: hour 0 gives (0+11)%12+1 = 12, and hour 13 gives 1.
        case u'I': AppendNumber(out, (f.hour + 11) % 12 + 1, 2); break;
        case u'M': AppendNumber(out, f.minute, 2); break;
        case u'S': AppendNumber(out, f.second, 2); break;
        case u'p': out += f.hour < 12 ? u"AM" : u"PM"; break;
        case u'j': AppendNumber(out, f.dayOfYear, 3); break;
        case u'w': AppendNumber(out, f.dayOfWeek, 1); break;
        // Abbreviations are the first three letters of the full name, so "Wednesday" becomes
        // "Wed".
        case u'a': out.append(kDayNames[f.dayOfWeek], 3); break;
        case u'A': out += kDayNames[f.dayOfWeek]; break;
        case u'b': out.append(kMonthNames[f.month - 1], 3); break;
        case u'B': out += kMonthNames[f.month - 1]; break;
        case u'%': out += u'%'; break;
        // An unknown code is copied through together with its '%', so "%Q" stays "%Q".
        default:
            out += u'%';
            out += code;
            break;
        }
    }
    return CString(out.c_str(), static_cast<int>(out.size()));
}

}  // namespace oz::afx
