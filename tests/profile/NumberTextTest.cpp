#include "profile/NumberText.h"

#include "records/TextScan.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Appended(double value, int decimals, char mark = '.')
{
    std::string text = "x";
    AppendFixedText(text, value, decimals, mark);
    return text.substr(1);
}

// The C library's own fixed-point text of the same double (exact, halves to
// even in the default rounding mode), without the sign of a value that shows as zero.
std::string Printed(double value, int decimals)
{
    std::vector<char> text(420);
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    std::string printed(text.data());
    if (printed.front() == '-' && printed.find_first_not_of("-0.") == std::string::npos)
        printed.erase(0, 1);
    return printed;
}

std::string Quick(double magnitude, int decimals, TRounding rounding)
{
    char digits[48];
    const char *end = QuickFixedDigits(magnitude, decimals, rounding, '.', digits);
    return end ? std::string(static_cast<const char *>(digits), end) : std::string("(none)");
}

} // namespace

// Written out by hand: binary halves (0.125, 2.5) to even, decimal "halves"
// that are not halves as doubles, signs of values that show as zero, the
// integer path's edges (2^32, 18 places, 64 bits), the long path beyond them.
TEST(AppendFixedText, WritesFixedTextsDigitsWithTheMark)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase
    {
        double Value;
        int Decimals;
        char Mark;
        std::string Expected;
    };
    const std::vector<TCase> cases{
        {0.125, 2, '.', "0.12"},
        {0.375, 2, '.', "0.38"},
        {2.5, 0, '.', "2"},
        {3.5, 0, '.', "4"},
        {-2.5, 0, '.', "-2"},
        {0.35, 1, '.', "0.3"},     // a little below the half as a double
        {1.005, 2, '.', "1.00"},   // the same
        {9.9951, 2, '.', "10.00"},
        {8.333333333, 4, ',', "8,3333"},
        {1234.5678, 2, ',', "1234,57"},
        {-0.0, 2, '.', "0.00"},
        {-0.004, 2, ',', "0,00"},
        {-0.006, 2, ',', "-0,01"},
        {-1e-300, 6, '.', "0.000000"},
        {5e-324, 20, '.', "0.00000000000000000000"},
        {0, 0, '.', "0"},
        {66, 0, '.', "66"},
        {0.083333333333, 6, '.', "0.083333"},
        {0x1p32 - 0.5, 0, '.', "4294967296"},   // a half just below 2^32, to even
        {0x1p32 + 0.5, 0, '.', "4294967296"},   // beyond the integer path
        {0.1, 18, '.', "0.100000000000000006"},
        {0.1, 19, '.', "0.1000000000000000056"},
        {4e9, 10, '.', "4000000000.0000000000"}, // digits beyond 64 bits
        {1e300, 2, '.', Printed(1e300, 2)},      // beyond the 64-byte buffer
        {-1.7976931348623157e308, 0, ',', Printed(-1.7976931348623157e308, 0)},
        {inf, 2, '.', ""},
        {-inf, 2, '.', ""},
        {nan, 2, '.', ""},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(Appended(c.Value, c.Decimals, c.Mark), c.Expected) << c.Value << " " << c.Decimals;
        if (std::isfinite(c.Value) && c.Mark == '.') {
            EXPECT_EQ(c.Expected, Printed(c.Value, c.Decimals)) << "the table itself, " << c.Value;
        }
    }
}

// Random doubles of every size the figures take and beyond, and exact binary
// halves at each place, against FixedText and the C library.
TEST(AppendFixedText, AgreesWithFixedTextAndPrintfOnRandomValues)
{
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    std::mt19937_64 random(20261226);
    std::uniform_real_distribution<double> exponent(-25, 25);
    std::uniform_int_distribution<int> places(0, 20);
    std::uniform_int_distribution<long long> whole(-2000000, 2000000);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = places(random);
        double value = 0;
        switch (i % 3) {
        case 0: // any size
            value = (i % 2 ? -1 : 1) * std::pow(10.0, exponent(random));
            break;
        case 1: // an exact half at the last place or near it: k / 2^(d + 1)
            value = std::ldexp(static_cast<double>(whole(random)) * 2 + 1, -(decimals + 1 + i % 4));
            break;
        default: // a whole number of the last place, a bit or two off
            value = std::nextafter(static_cast<double>(whole(random)) / std::pow(10.0, decimals % 8),
                                   i % 2 ? 1e300 : -1e300);
            break;
        }
        const std::string text = Appended(value, decimals);
        ASSERT_EQ(text, FixedText(value, decimals)) << value << " " << decimals;
        ASSERT_EQ(text, Printed(value, decimals)) << value << " " << decimals;
    }
}

// Half away from zero only on exact binary halves; every other value as the
// C library rounds it; no result where the integer path does not reach.
TEST(QuickFixedDigits, RoundsAHalfAsAskedAndDeclinesWhatItCannotWrite)
{
#if !defined(__SIZEOF_INT128__)
    GTEST_SKIP() << "no 128-bit integers: every number is written by std::to_chars";
#endif
    struct TCase
    {
        double Magnitude;
        int Decimals;
        std::string HalfEven;
        std::string HalfAway;
    };
    const std::vector<TCase> cases{
        {0.125, 2, "0.12", "0.13"},
        {0.375, 2, "0.38", "0.38"},
        {2.5, 0, "2", "3"},
        {0.5, 0, "0", "1"},
        {1.5, 0, "2", "2"},
        {0.35, 1, "0.3", "0.3"},
        {1e-300, 3, "0.000", "0.000"},
        {0, 2, "0.00", "0.00"},
        {0x1p32 - 1, 1, "4294967295.0", "4294967295.0"},
        {0x1p32, 0, "(none)", "(none)"},
        {1.0, 19, "(none)", "(none)"},
        {4e9, 10, "(none)", "(none)"},
        {-1.0, 2, "(none)", "(none)"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "(none)", "(none)"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(Quick(c.Magnitude, c.Decimals, rnHalfEven), c.HalfEven) << c.Magnitude << " " << c.Decimals;
        EXPECT_EQ(Quick(c.Magnitude, c.Decimals, rnHalfAway), c.HalfAway) << c.Magnitude << " " << c.Decimals;
    }
    EXPECT_EQ(Quick(1.0, -1, rnHalfEven), "(none)");
}
