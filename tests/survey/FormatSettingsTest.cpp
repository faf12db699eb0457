/*
 * Checks how times, durations and dates become text under regional settings. Small builder
 * functions each return a fresh TFormatSettings by value, some by taking another builder's result
 * and changing a few fields, so no test can alter the settings of another. The tests are mostly
 * tables: each row holds settings, input and expected text, and a loop runs the row through
 * TimeToStr, DurationToStr or DateToStr. Times are fractions of a day, so 0.5 is noon and whole
 * days count as 1.0.
 */
#include "survey/FormatSettings.h"
#include "tests/support/TimeOfDay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One-character separators are assigned as characters: g++ 12 at -O3 warns
// falsely (-Wrestrict) on assigning a one-character literal to a std::string.

// Russian workstation: "H:mm:ss", 24 hours, "dd.MM.yyyy".
TFormatSettings Russian()
{
    // TwelveHourClock is not set here, so rows such as 13:45:00 also rely on its default being the
    // 24-hour clock.
    TFormatSettings s;
    s.ShortDateFormat = "dd.MM.yyyy";
    s.DateSeparator = '.';
    s.TimeSeparator = ':';
    s.HourLeadingZero = false;
    return s;
}

// US workstation: "h:mm:ss tt", "M/d/yyyy".
TFormatSettings UnitedStates()
{
    TFormatSettings s;
    s.ShortDateFormat = "M/d/yyyy";
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.TwelveHourClock = true;
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    // Month lists start at January and day lists at Sunday. The date test looks names up by
    // position, so a different order would turn 3 March 2024 from "Sun 3" into another day.
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return s;
}

// Designator in front: "tt h:mm:ss".
TFormatSettings DesignatorFirst()
{
    // Built on the US settings to keep the 12-hour clock; only the designator texts and the side
    // they stand on differ.
    TFormatSettings s = UnitedStates();
    s.TimeAMString = "오전";
    s.TimePMString = "오후";
    s.DesignatorBeforeTime = true;
    return s;
}

// Leading zeros in times: "HH:mm:ss".
TFormatSettings LeadingZero()
{
    TFormatSettings s = Russian();
    s.HourLeadingZero = true;
    return s;
}

// 12 hours with leading zero, as glibc's %I gives.
TFormatSettings TwelveHourLeadingZero()
{
    TFormatSettings s = UnitedStates();
    s.HourLeadingZero = true;
    return s;
}

// A regional separator other than the colon: "H.mm.ss".
TFormatSettings DotSeparator()
{
    TFormatSettings s = Russian();
    s.TimeSeparator = '.';
    return s;
}

} // namespace

TEST(FormatSettings, TimeToStr)
{
    struct Row { const char *name; TFormatSettings settings; double time; std::string expected; };
    // The time is rounded to the nearest millisecond first, and only then are the milliseconds cut
    // off. 0.99999999 of a day is 0.864 ms short of midnight, rounds to 23:59:59.999 and shows
    // 23:59:59; 0.9999999999 is under 0.01 ms short, rounds to a full day and wraps to 0:00:00. On
    // the 12-hour clock hour 0 shows as 12 and hour 13 as 1.
    const Row rows[] = {
        {"ru midnight", Russian(), 0.0, "0:00:00"},
        {"ru morning", Russian(), At(9, 5, 3), "9:05:03"},
        {"ru afternoon", Russian(), At(13, 45, 0), "13:45:00"},
        {"ru last millisecond dropped", Russian(), At(23, 59, 59, 999), "23:59:59"},
        {"ru 59.6 s", Russian(), At(0, 0, 59, 600), "0:00:59"},
        {"ru 59.9994 s rounds down to 59.999", Russian(), At(0, 0, 59, 999.4), "0:00:59"},
        {"ru 59.9996 s rounds up to a minute", Russian(), At(0, 0, 59, 999.6), "0:01:00"},
        {"ru 0.99999999", Russian(), 0.99999999, "23:59:59"},
        {"ru 0.9999999999 rounds to the next day", Russian(), 0.9999999999, "0:00:00"},
        {"ru whole days dropped", Russian(), 2.5, "12:00:00"},
        {"us midnight", UnitedStates(), 0.0, "12:00:00 AM"},
        {"us before noon", UnitedStates(), At(11, 59, 59), "11:59:59 AM"},
        {"us noon", UnitedStates(), 0.5, "12:00:00 PM"},
        {"us afternoon", UnitedStates(), At(13, 5, 9), "1:05:09 PM"},
        {"us evening", UnitedStates(), At(23, 0, 0), "11:00:00 PM"},
        {"before, afternoon", DesignatorFirst(), At(13, 5, 9), "오후 1:05:09"},
        {"before, after midnight", DesignatorFirst(), At(0, 30, 0), "오전 12:30:00"},
        {"leading zero morning", LeadingZero(), At(9, 5, 3), "09:05:03"},
        {"leading zero midnight", LeadingZero(), 0.0, "00:00:00"},
        {"leading zero afternoon", LeadingZero(), At(13, 5, 9), "13:05:09"},
        {"12 h leading zero", TwelveHourLeadingZero(), At(13, 5, 9), "01:05:09 PM"},
        {"dot separator", DotSeparator(), At(9, 5, 3), "9.05.03"},
    };
    // The row name goes into the failure message, since all rows share this one expectation.
    for (const Row &row : rows)
        EXPECT_EQ(TimeToStr(row.time, row.settings), row.expected) << row.name;
}

TEST(FormatSettings, TwelveHourClockWithoutDesignatorTextShowsNoBlank)
{
    // Only the AM text is cleared, and 9:00 is a morning time. The blank before the designator
    // must go with it, or the result would end in a space.
    TFormatSettings s = UnitedStates();
    s.TimeAMString.clear();
    EXPECT_EQ(TimeToStr(At(9, 0, 0), s), "9:00:00");
}

TEST(FormatSettings, DurationToStr)
{
    struct Row { const char *name; TFormatSettings settings; double from; double to; std::string expected; };
    // An end before its start is taken as lying on the next day: 23:59 to 0:01 gives two minutes,
    // not a negative length. Hours are not wrapped at 24, so 25/24 of a day shows 25:00:00. The
    // 12-hour clock has no effect on lengths: five minutes is 0:05:00, where a time of day would
    // read 12:05:00 AM. The separator and the leading zero still apply.
    const Row rows[] = {
        {"none", Russian(), At(10, 0, 0), At(10, 0, 0), "0:00:00"},
        {"under a second", Russian(), At(10, 0, 0), At(10, 0, 0, 999), "0:00:00"},
        {"59.6 s", Russian(), At(10, 0, 0), At(10, 0, 59, 600), "0:00:59"},
        {"hours minutes seconds", Russian(), At(8, 0, 0), At(9, 2, 3), "1:02:03"},
        {"across midnight", Russian(), At(23, 59, 0), At(0, 1, 0), "0:02:00"},
        {"across midnight, long", Russian(), 0.75, 0.25, "12:00:00"},
        {"all hours shown", Russian(), 0.0, 25.0 / 24.0, "25:00:00"},
        {"12 h: no dial, no designator", UnitedStates(), At(9, 0, 0), At(9, 5, 0), "0:05:00"},
        {"12 h: afternoon length", UnitedStates(), At(0, 0, 0), At(13, 0, 0), "13:00:00"},
        {"leading zero", LeadingZero(), At(9, 0, 0), At(9, 5, 0), "00:05:00"},
        {"12 h leading zero", TwelveHourLeadingZero(), At(9, 0, 0), At(9, 5, 0), "00:05:00"},
        {"dot separator", DotSeparator(), At(9, 0, 0), At(9, 25, 28), "0.25.28"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(DurationToStr(row.from, row.to, row.settings), row.expected) << row.name;
}

TEST(FormatSettings, DateToStr)
{
    struct Row { const char *name; std::string picture; std::string separator; TDate date; std::string expected; };
    // An unquoted slash in the picture is replaced by the separator, so M/d/yyyy with "-" gives
    // 3-5-2024, while a quoted slash stays as it is. Two quotes in a row give one quote mark.
    // TDate is given as year, month and day only, so the weekday has to be worked out from the
    // date; the January and leap-day rows cover the dates where such sums tend to go wrong.
    const Row rows[] = {
        {"russian", "dd.MM.yyyy", ".", {2024, 3, 5}, "05.03.2024"},
        {"short fields", "d.M.yy", ".", {2024, 3, 5}, "5.3.24"},
        {"two-digit fields stay", "d.M.yy", ".", {2005, 11, 25}, "25.11.05"},
        {"us", "M/d/yyyy", "/", {2024, 3, 5}, "3/5/2024"},
        {"slash is the separator", "M/d/yyyy", "-", {2024, 3, 5}, "3-5-2024"},
        {"iso", "yyyy-MM-dd", "-", {2024, 12, 31}, "2024-12-31"},
        {"month names", "dd MMM yyyy", ".", {2024, 3, 5}, "05 Mar 2024"},
        {"long names", "dddd, d MMMM yyyy", ".", {2024, 3, 5}, "Tuesday, 5 March 2024"},
        {"weekday on a Sunday", "ddd d", ".", {2024, 3, 3}, "Sun 3"},
        {"weekday in January", "dddd", ".", {2000, 1, 1}, "Saturday"},
        {"weekday on a leap day", "dddd", ".", {2024, 2, 29}, "Thursday"},
        {"quoted literal", "d 'de' MMMM", ".", {2024, 3, 5}, "5 de March"},
        {"quoted slash is literal", "dd'/'MM", ".", {2024, 3, 5}, "05/03"},
        {"doubled quote", "dd''MM", ".", {2024, 3, 5}, "05'03"},
        {"year padded to four", "yyyy", ".", {987, 1, 1}, "0987"},
    };
    for (const Row &row : rows) {
        // The US settings supply the English month and day names; picture and separator are then
        // replaced by the row's own.
        TFormatSettings s = UnitedStates();
        s.ShortDateFormat = row.picture;
        s.DateSeparator = row.separator;
        EXPECT_EQ(DateToStr(row.date, s), row.expected) << row.name;
    }
}
