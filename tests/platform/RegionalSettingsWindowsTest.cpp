// The regional reader on Windows: the locale's own pictures (GetLocaleInfoEx)
// for Russian and US English, and the formatting done with them. Under Wine
// the data are Wine's own locale tables; these items agree with Windows'.
#include "platform/RegionalSettings.h"
#include "platform/SystemClock.h"

#include "tests/support/StandInTaskbar.h"
#include "tests/support/TimeOfDay.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

// One Windows locale with the settings and texts expected of it. Locale takes the Windows form
// with a hyphen, such as "ru-RU".
struct TLocaleCase
{
    const char *Test;
    const char *Locale;
    std::string ShortDateFormat;
    std::string DateSeparator;
    bool HourLeadingZero;
    bool TwelveHourClock;
    std::string Date;      // 2024-03-05
    std::string Afternoon; // 13:05:09
    std::string Morning;   // 9:05:03
    std::string LongDay1; // Sunday
    // Wine's tables differ from Windows' on the time of day (Russian:
    // "HH:mm:ss" where Windows has "H:mm:ss").
    bool WineTimeDiffers;
};

// These are Windows' own patterns: "M/d/yyyy" has no leading zeros, so 5 March 2024 reads
// 3/5/2024. Only the Russian row is marked as differing under Wine.
const TLocaleCase LocaleCases[] = {
    {"Russian", "ru-RU", "dd.MM.yyyy", ".", false, false, "05.03.2024", "13:05:09", "9:05:03", "воскресенье", true},
    {"UnitedStates", "en-US", "M/d/yyyy", "/", false, true, "3/5/2024", "1:05:09 PM", "9:05:03 AM",
     "Sunday", false},
};

void PrintTo(const TLocaleCase &c, std::ostream *os) { *os << c.Locale; }

// Adds nothing to the base; the suite needs a class of its own to carry the parameter type.
class RegionalSettingsOfWindowsLocale : public testing::TestWithParam<TLocaleCase>
{
};

} // namespace

TEST_P(RegionalSettingsOfWindowsLocale, MapsTheLocaleAndFormatsWithIt)
{
    const TLocaleCase &c = GetParam();
    TFormatSettings s;
    // A locale that cannot be read is a failure here, not a reason to skip.
    ASSERT_TRUE(ReadLocaleSettings(c.Locale, s));
    EXPECT_EQ(s.ShortDateFormat, c.ShortDateFormat);
    EXPECT_EQ(s.DateSeparator, c.DateSeparator);
    EXPECT_EQ(DateToStr({2024, 3, 5}, s), c.Date);
    EXPECT_EQ(s.LongDayNames[0], c.LongDay1);
    EXPECT_EQ(s.TimeSeparator, ":");
    EXPECT_EQ(s.TwelveHourClock, c.TwelveHourClock);
    EXPECT_FALSE(s.DesignatorBeforeTime);
    // The Russian afternoon hour has two digits with or without a leading zero, so this check
    // holds under Wine as well.
    EXPECT_EQ(TimeToStr(At(13, 5, 9), s), c.Afternoon);
    // The skip comes after the checks that do not depend on the hour's leading zero, so those
    // still run under Wine. What remains would differ there: 09:05:03 instead of 9:05:03.
    if (c.WineTimeDiffers && RunningUnderWine())
        GTEST_SKIP() << "the hour's leading zero: Wine's " << c.Locale << " time picture is not Windows' own";
    EXPECT_EQ(s.HourLeadingZero, c.HourLeadingZero);
    EXPECT_EQ(TimeToStr(At(9, 5, 3), s), c.Morning);
}

// The Test field ends each test's name, so a single locale can be picked out with a filter.
INSTANTIATE_TEST_SUITE_P(WindowsLocales, RegionalSettingsOfWindowsLocale, testing::ValuesIn(LocaleCases),
                         [](const testing::TestParamInfo<TLocaleCase> &info) { return std::string(info.param.Test); });

TEST(RegionalSettingsWindows, UnknownLocaleLeavesTheSettingsAlone)
{
    // Windows locale names use a hyphen and carry no encoding, so the POSIX form "ru_RU.UTF-8"
    // must be refused like an unknown name.
    for (const char *name : {"xx-NOWHERE", "", "ru_RU.UTF-8"}) {
        // Fresh settings for each name, so that a change made by one cannot show up in the check
        // of the next.
        TFormatSettings s;
        s.ShortDateFormat = "keep";
        EXPECT_FALSE(ReadLocaleSettings(name, s)) << name;
        EXPECT_EQ(s.ShortDateFormat, "keep") << name;
    }
    TFormatSettings s;
    EXPECT_FALSE(ReadLocaleSettings(nullptr, s));
}

// Reads the settings by two routes, by the name of the user's locale and through
// ReadRegionalSettings, and expects the same date format and clock.
TEST(RegionalSettingsWindows, TheUsersSettingsAreThoseOfTheUsersLocale)
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    ASSERT_GT(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
    char narrow[LOCALE_NAME_MAX_LENGTH] = {};
    // The length -1 converts up to and including the terminating zero, so narrow can be passed on
    // as a C string.
    WideCharToMultiByte(CP_UTF8, 0, name, -1, narrow, LOCALE_NAME_MAX_LENGTH, nullptr, nullptr);
    TFormatSettings named;
    ASSERT_TRUE(ReadLocaleSettings(narrow, named)) << narrow;
    const TFormatSettings user = ReadRegionalSettings();
    EXPECT_EQ(user.ShortDateFormat, named.ShortDateFormat);
    EXPECT_EQ(user.TwelveHourClock, named.TwelveHourClock);
}

TEST(SystemClockWindows, ReadsTheLocalWallClock)
{
    TSystemClock clock;
    // Windows' own local time is the reference, read just before the clock under test.
    SYSTEMTIME local = {};
    GetLocalTime(&local);
    const TDate date = clock.CurrentDate();
    const double time = clock.CurrentTime();
    const double expected = At(local.wHour, local.wMinute, local.wSecond);
    const double gap = std::fabs(time - expected);
    // Five seconds either way are allowed, and a gap of almost a whole day counts as a run across
    // midnight.
    EXPECT_TRUE(gap < 5.0 / 86400 || gap > 1.0 - 5.0 / 86400) << time << " vs " << expected;
    if (gap < 5.0 / 86400) {
        // SYSTEMTIME holds the full year and counts months from 1, so the fields compare without
        // any offset.
        EXPECT_EQ(date.Year, local.wYear);
        EXPECT_EQ(date.Month, local.wMonth);
        EXPECT_EQ(date.Day, local.wDay);
    }
}
