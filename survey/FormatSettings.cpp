/*
 * Turns calendar days, times of day and lengths of time into text. Everything regional comes from
 * the settings passed in, and no state is kept between calls. DateToStr walks the date picture
 * from left to right and replaces runs of letters. TimeToStr and DurationToStr first round their
 * fractions of a day to whole milliseconds, then work in integers and meet in ClockText for the
 * digits.
 */
#include "survey/FormatSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::int64_t MsPerDay = 86400000;
constexpr std::int64_t MsPerHour = 3600000;
constexpr std::int64_t MsPerMinute = 60000;
constexpr std::int64_t MsPerSecond = 1000;

// Pads but never cuts: 7 gives "07", 123 stays "123".
std::string TwoDigits(std::int64_t value)
{
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

std::string FourDigits(int value)
{
    std::string text = std::to_string(value);
    while (text.size() < 4)
        text.insert(text.begin(), '0');
    return text;
}

// Day of the week, 0 = Sunday (Gregorian calendar).
int DayOfWeek(const TDate &date)
{
    // The offsets fit a year counted from March, so January and February belong to the year before
    // and a leap day comes last.
    static constexpr int monthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int year = date.Year;
    if (date.Month < 3)
        --year;
    // 1 March 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday.
    const int dow = (year + year / 4 - year / 100 + year / 400 + monthOffset[(date.Month - 1) % 12] + date.Day) % 7;
    // The remainder takes the sign of the sum, and callers use the result as an array index.
    return dow < 0 ? dow + 7 : dow;
}

// At least 1 when pos is on a character, so a caller that adds the result moves forward.
std::size_t RunLength(const std::string &text, std::size_t pos)
{
    std::size_t end = pos;
    while (end < text.size() && text[end] == text[pos])
        ++end;
    return end - pos;
}

// A fraction of a day taken to the nearest millisecond.
std::int64_t ToMilliseconds(double fractionOfDay)
{
    // Truncating instead could lose a millisecond to binary fractions, and with it a whole
    // displayed second.
    return std::llround(fractionOfDay * static_cast<double>(MsPerDay));
}

std::string HourText(std::int64_t hour, const TFormatSettings &settings)
{
    return settings.HourLeadingZero ? TwoDigits(hour) : std::to_string(hour);
}

// Hours, separator, two-digit minutes, separator, two-digit seconds; the
// milliseconds are dropped.
std::string ClockText(std::int64_t hours, std::int64_t ms, const TFormatSettings &settings)
{
    // The hours come separately because the 12-hour dial changes them: hours 1 with ms 3725999
    // gives "1:02:05".
    const std::int64_t minutes = ms / MsPerMinute % 60;
    const std::int64_t seconds = ms / MsPerSecond % 60;
    return HourText(hours, settings) + settings.TimeSeparator + TwoDigits(minutes) + settings.TimeSeparator
        + TwoDigits(seconds);
}

} // namespace

std::string DateToStr(const TDate &date, const TFormatSettings &settings)
{
    const std::string &picture = settings.ShortDateFormat;
    std::string text;
    std::size_t pos = 0;
    while (pos < picture.size()) {
        const char c = picture[pos];
        if (c == 'd' || c == 'M') {
            // A longer run is taken in pieces of four: "ddddd" gives the long weekday name, then
            // the plain day number.
            const std::size_t count = std::min<std::size_t>(RunLength(picture, pos), 4);
            const int value = c == 'd' ? date.Day : date.Month;
            if (count == 1) {
                text += std::to_string(value);
            } else if (count == 2) {
                text += TwoDigits(value);
            } else if (c == 'd') {
                const auto weekday = static_cast<std::size_t>(DayOfWeek(date));
                text += count == 3 ? settings.ShortDayNames.at(weekday) : settings.LongDayNames.at(weekday);
            } else {
                // Month 0, as in a default TDate, wraps to a huge index and at() throws
                // std::out_of_range.
                const auto month = static_cast<std::size_t>(date.Month - 1);
                text += count == 3 ? settings.ShortMonthNames.at(month) : settings.LongMonthNames.at(month);
            }
            pos += count;
        } else if (c == 'y') {
            const std::size_t count = RunLength(picture, pos);
            // Here the whole run counts: "y" and "yy" turn 2005 into "05", three or more letters
            // into "2005".
            text += count <= 2 ? TwoDigits(std::abs(date.Year) % 100) : FourDigits(date.Year);
            pos += count;
        } else if (c == '/') {
            text += settings.DateSeparator;
            ++pos;
        } else if (c == '\'') {
            // Quoted literal; a doubled quote stands for one quote character.
            ++pos;
            if (pos < picture.size() && picture[pos] == '\'') {
                text += '\'';
                ++pos;
                continue;
            }
            // Inside quotes the picture letters lose their meaning; a literal left open runs to
            // the end of the picture.
            while (pos < picture.size()) {
                if (picture[pos] == '\'') {
                    if (pos + 1 < picture.size() && picture[pos + 1] == '\'') {
                        text += '\'';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                text += picture[pos++];
            }
        } else {
            text += c;
            ++pos;
        }
    }
    return text;
}

std::string TimeToStr(double timeOfDay, const TFormatSettings &settings)
{
    // A negative value is read as its absolute value; whole days are dropped.
    const std::int64_t ms = std::llabs(ToMilliseconds(timeOfDay)) % MsPerDay;
    // Rounding came before the remainder, so a reading just short of midnight shows as hour 0, not
    // 24.
    const std::int64_t hour = ms / MsPerHour;
    if (!settings.TwelveHourClock)
        return ClockText(hour, ms, settings);

    // Hours 0 and 12 both read 12 on the dial, and 13 reads 1.
    const std::int64_t dialHour = hour % 12 == 0 ? 12 : hour % 12;
    std::string clock = ClockText(dialHour, ms, settings);
    // Chosen by the 24-hour value, since a dial hour fits both halves of the day.
    const std::string &designator = hour < 12 ? settings.TimeAMString : settings.TimePMString;
    if (designator.empty())
        return clock;
    return settings.DesignatorBeforeTime ? designator + " " + clock : clock + " " + designator;
}

std::string DurationToStr(double fromTime, double toTime, const TFormatSettings &settings)
{
    std::int64_t ms = ToMilliseconds(toTime) - ToMilliseconds(fromTime);
    // Both are times of day: a later reading that is smaller lies on the next day.
    if (ms < 0)
        ms += MsPerDay;
    // From 0.75 to 0.25 the difference is -43200000 ms, a day more makes 43200000, shown as
    // 12:00:00. Equal readings give zero, not a full day.
    return ClockText(ms / MsPerHour, ms, settings);
}
