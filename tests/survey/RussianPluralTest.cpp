#include "survey/RussianPlural.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

const TNounForms Answers{"ответ", "ответа", "ответов"};

// The rule as a grammar states it, written out by hand for 0..99: 1 takes
// the first form, 2-4 the second, 5-20 the third, and from 21 on the last
// digit decides again (21 ответ, 22 ответа, 25 ответов, 30 ответов). It
// repeats every hundred: 101 as 1, 111 as 11, 200 as 0.
const std::string Hundred = "MOFFFMMMMM"  // 0-9
                            "MMMMMMMMMM"  // 10-19
                            "MOFFFMMMMM" "MOFFFMMMMM" "MOFFFMMMMM" "MOFFFMMMMM"  // 20-59
                            "MOFFFMMMMM" "MOFFFMMMMM" "MOFFFMMMMM" "MOFFFMMMMM"; // 60-99

std::string_view Expected(int count)
{
    switch (Hundred.at(static_cast<std::size_t>(count % 100))) {
    case 'O': return Answers.One;
    case 'F': return Answers.Few;
    default: return Answers.Many;
    }
}

} // namespace

TEST(RussianPlural, EveryCountUpToTwoHundredTakesTheFormOfTheRule)
{
    ASSERT_EQ(Hundred.size(), 100u);
    for (int n = 0; n <= 200; ++n)
        EXPECT_EQ(NounFor(n, Answers), Expected(n)) << n;
}

TEST(RussianPlural, WritesTheCountBeforeItsNounAndTakesNegativesAndLargeCountsByMagnitude)
{
    struct TCase
    {
        long long Count;
        std::string Expected;
    };
    const TCase cases[] = {
        {34, "34 ответа"},   {1, "1 ответ"},     {11, "11 ответов"},   {21, "21 ответ"},
        {111, "111 ответов"}, {1001, "1001 ответ"}, {10240, "10240 ответов"}, {-2, "-2 ответа"},
        {std::numeric_limits<long long>::min(), std::to_string(std::numeric_limits<long long>::min()) + " ответов"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(CountedNoun(c.Count, Answers), c.Expected) << c.Count;
}
