/*
 * Checks how the names and patterns of a POSIX locale become TFormatSettings, and how dates, times
 * and durations are written with them. A table of locales drives one parameterised test, which
 * reads the settings by name and formats fixed moments. Other tests change the process's LC_TIME,
 * call ReadRegionalSettings and put the old locale back before checking. Tests that need an
 * installed locale are skipped where it is missing. The last test compares TSystemClock with the C
 * library's time.
 */
#include "platform/RegionalSettings.h"
#include "platform/SystemClock.h"
#include "tests/support/TimeOfDay.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ctime>
#include <ostream>
#include <string>

namespace {

// One locale with the settings it must give and the texts those settings must produce. AM and PM
// are compared only when TwelveHourClock is true, so the 24-hour rows leave them empty.
struct TLocaleCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *Test;
    const char *Locale;
    std::string ShortDateFormat;
    std::string DateSeparator;
    bool HourLeadingZero;
    bool TwelveHourClock;
    bool DesignatorBeforeTime;
    std::string AM;
    std::string PM;
    std::string Date;      // 2024-03-05
    std::string Afternoon; // 13:05:09
    std::string Morning;   // 9:05:03
    std::string Duration;  // five minutes
};

// Each row covers a different mix of rules. Bulgarian drops the hour's leading zero, which also
// shortens the duration to "0:05:00"; Tamil puts the designator before the time and writes the
// year with two digits.
const TLocaleCase LocaleCases[] = {
    {"Russian", "ru_RU.UTF-8", "dd.MM.yyyy", ".", true, false, false, "", "", "05.03.2024", "13:05:09",
     "09:05:03", "00:05:00"},
    {"UnitedStates", "en_US.UTF-8", "MM/dd/yyyy", "/", true, true, false, "AM", "PM", "03/05/2024",
     "01:05:09 PM", "09:05:03 AM", "00:05:00"},
    {"TamilDesignatorFirst", "ta_IN.UTF-8", "d/M/yy", "/", true, true, true, "காலை", "மாலை", "5/3/24",
     "மாலை 01:05:09", "காலை 09:05:03", "00:05:00"},
    {"BulgarianNoLeadingZero", "bg_BG.UTF-8", "d.MM.yyyy", ".", false, false, false, "", "", "5.03.2024",
     "13:05:09", "9:05:03", "0:05:00"},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const TLocaleCase &c, std::ostream *os) { *os << c.Locale; }

// Holds no state; it only ties the parameter type to the suite's name.
class RegionalSettingsFromLocale : public testing::TestWithParam<TLocaleCase>
{
};

} // namespace

TEST_P(RegionalSettingsFromLocale, MapsTheLocaleAndFormatsWithIt)
{
    const TLocaleCase &c = GetParam();
    TFormatSettings s;
    if (!ReadLocaleSettings(c.Locale, s))
        GTEST_SKIP() << "locale " << c.Locale << " is not installed; run tools/install-deps.sh as root";

    EXPECT_EQ(s.ShortDateFormat, c.ShortDateFormat);
    EXPECT_EQ(s.DateSeparator, c.DateSeparator);
    EXPECT_EQ(s.TimeSeparator, ":");
    EXPECT_EQ(s.HourLeadingZero, c.HourLeadingZero);
    EXPECT_EQ(s.TwelveHourClock, c.TwelveHourClock);
    EXPECT_EQ(s.DesignatorBeforeTime, c.DesignatorBeforeTime);
    if (c.TwelveHourClock) {
        EXPECT_EQ(s.TimeAMString, c.AM);
        EXPECT_EQ(s.TimePMString, c.PM);
    }
    EXPECT_EQ(DateToStr({2024, 3, 5}, s), c.Date);
    EXPECT_EQ(TimeToStr(At(13, 5, 9), s), c.Afternoon);
    EXPECT_EQ(TimeToStr(At(9, 5, 3), s), c.Morning);
    // A duration is not a time of day: with the twelve-hour clock of en_US, five minutes still
    // read "00:05:00", with no designator and no 12 for the zero hour.
    EXPECT_EQ(DurationToStr(At(9, 0, 0), At(9, 5, 0), s), c.Duration);
}

INSTANTIATE_TEST_SUITE_P(InstalledLocales, RegionalSettingsFromLocale, testing::ValuesIn(LocaleCases),
                         [](const testing::TestParamInfo<TLocaleCase> &info) { return std::string(info.param.Test); });

TEST(RegionalSettings, NamesComeFromTheLocale)
{
    TFormatSettings s;
    if (!ReadLocaleSettings("en_US.UTF-8", s))
        GTEST_SKIP() << "locale en_US.UTF-8 is not installed; run tools/install-deps.sh as root";
    EXPECT_EQ(s.ShortMonthNames[0], "Jan");
    EXPECT_EQ(s.LongMonthNames[11], "December");
    // Names are indexed from 0 and the week starts on Sunday, so index 6 is Saturday and index 1,
    // in the Russian check below, is Monday.
    EXPECT_EQ(s.ShortDayNames[0], "Sun");
    EXPECT_EQ(s.LongDayNames[6], "Saturday");

    TFormatSettings ru;
    if (!ReadLocaleSettings("ru_RU.UTF-8", ru))
        GTEST_SKIP() << "locale ru_RU.UTF-8 is not installed; run tools/install-deps.sh as root";
    EXPECT_EQ(ru.ShortDayNames[0], "Вс");
    EXPECT_EQ(ru.LongDayNames[1], "Понедельник");
}

TEST(RegionalSettings, UnknownLocaleLeavesTheSettingsAlone)
{
    TFormatSettings s;
    // A marker value: a failed read must return false without having written to the settings.
    s.ShortDateFormat = "keep";
    EXPECT_FALSE(ReadLocaleSettings("xx_NOWHERE.UTF-8", s));
    EXPECT_EQ(s.ShortDateFormat, "keep");
}

// Two reads with a locale change between them must differ; a result kept from the first read would
// give the Bulgarian format twice.
TEST(RegionalSettings, ReadsTheProcessTimeLocaleEachTime)
{
    TFormatSettings probe;
    // probe only tells whether both locales are installed; its contents are not used.
    if (!ReadLocaleSettings("bg_BG.UTF-8", probe) || !ReadLocaleSettings("en_US.UTF-8", probe))
        GTEST_SKIP() << "locales bg_BG.UTF-8 and en_US.UTF-8 are needed; run tools/install-deps.sh as root";

    // A null name asks for the current locale without changing it. The answer is copied because
    // later setlocale calls may overwrite the returned text.
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    ASSERT_NE(std::setlocale(LC_TIME, "bg_BG.UTF-8"), nullptr);
    const TFormatSettings bulgarian = ReadRegionalSettings();
    ASSERT_NE(std::setlocale(LC_TIME, "en_US.UTF-8"), nullptr);
    const TFormatSettings american = ReadRegionalSettings();
    // LC_TIME belongs to the whole process, so it is put back before the checks, which work on the
    // two copies already taken.
    std::setlocale(LC_TIME, saved.c_str());

    EXPECT_FALSE(bulgarian.HourLeadingZero);
    EXPECT_FALSE(bulgarian.TwelveHourClock);
    EXPECT_EQ(bulgarian.ShortDateFormat, "d.MM.yyyy");
    EXPECT_TRUE(american.TwelveHourClock);
    EXPECT_EQ(american.ShortDateFormat, "MM/dd/yyyy");
}

TEST(RegionalSettings, CLocaleGivesUsableSettings)
{
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "C");
    const TFormatSettings s = ReadRegionalSettings();
    std::setlocale(LC_TIME, saved.c_str());
    // The C locale writes its date as month/day/two-digit year, and its time with a 24-hour clock.
    EXPECT_EQ(s.ShortDateFormat, "MM/dd/yy");
    EXPECT_EQ(s.TimeSeparator, ":");
    EXPECT_TRUE(s.HourLeadingZero);
    EXPECT_FALSE(s.TwelveHourClock);
    EXPECT_EQ(TimeToStr(At(13, 5, 9), s), "13:05:09");
}

TEST(SystemClock, ReadsTheLocalWallClock)
{
    TSystemClock clock;
    // Taken before the clock is read, so the expected time is at or slightly behind the measured
    // one.
    const std::time_t before = std::time(nullptr);
    const TDate date = clock.CurrentDate();
    const double time = clock.CurrentTime();
    std::tm local{};
    localtime_r(&before, &local);

    EXPECT_GE(time, 0.0);
    // Time is a fraction of the day: 13:05:09 is 47109 / 86400, about 0.545. Midnight is 0, and 1
    // is never reached.
    EXPECT_LT(time, 1.0);
    const double expected = At(local.tm_hour, local.tm_min, local.tm_sec);
    // Allow a few seconds, and the wrap when the test runs across midnight.
    const double gap = std::fabs(time - expected);
    // If expected is 23:59:59 and the clock reads 00:00:01, the gap is 86398 / 86400, about
    // 0.99998, which the second condition accepts.
    EXPECT_TRUE(gap < 5.0 / 86400 || gap > 1.0 - 5.0 / 86400) << time << " vs " << expected;
    // After a wrap past midnight the two dates may differ by a day, so they are compared only when
    // the times are close.
    if (gap < 5.0 / 86400) {
        // struct tm counts years from 1900 and months from 0.
        EXPECT_EQ(date.Year, local.tm_year + 1900);
        EXPECT_EQ(date.Month, local.tm_mon + 1);
        EXPECT_EQ(date.Day, local.tm_mday);
    }
    // Millisecond resolution: a whole number of milliseconds.
    const double ms = time * 86400000.0;
    // The tolerance absorbs the rounding of a day fraction held in a double.
    EXPECT_NEAR(ms, std::round(ms), 1e-3);
}
