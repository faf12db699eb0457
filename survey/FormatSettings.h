#pragma once

#include <array>
#include <string>

// A calendar day.
struct TDate
{
    int Year = 0;
    int Month = 0; // 1..12
    int Day = 0;   // 1..31
};

// The user's regional date and time settings, as a plain value.
struct TFormatSettings
{
    // Picture of the short date: d, dd (day), M, MM (month, MMM/MMMM names),
    // yy, yyyy (year), ddd/dddd (weekday names), '/' = DateSeparator,
    // text in single quotes literal, any other character literal.
    std::string ShortDateFormat = "dd.MM.yyyy";
    std::string DateSeparator = ".";
    std::string TimeSeparator = ":";
    bool HourLeadingZero = false;
    bool TwelveHourClock = false;
    bool DesignatorBeforeTime = false;
    std::string TimeAMString;
    std::string TimePMString;
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 7> ShortDayNames; // Sunday first
    std::array<std::string, 7> LongDayNames;  // Sunday first
};

// The date in the short date format.
std::string DateToStr(const TDate &date, const TFormatSettings &settings);
// A time of day (fraction of a day): hours, separator, mm, separator, ss,
// under the 12-hour dial with its designator when the settings ask for it.
std::string TimeToStr(double timeOfDay, const TFormatSettings &settings);
// The length from one time of day to a later one (a day is added when the
// later reading is smaller): all hours, no designator, no 12-hour dial.
std::string DurationToStr(double fromTime, double toTime, const TFormatSettings &settings);
