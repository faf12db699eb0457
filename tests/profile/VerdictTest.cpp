#include "profile/Verdict.h"

#include "profile/ProfileText.h"
#include "profile/ReportExports.h"
#include "records/RecordReader.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace ReportFixtures;

namespace {

// Three levels of importance, four factors each: a pair within a level is a
// tie (5), one level apart the higher factor gets 6 (ratio 3), two apart 9
// (ratio 9). The ratios multiply exactly (3 x 3 = 9), so the matrix is
// consistent: lambda_max = 12, CR = 0. No strict triple goes round: d = 0.
// The 64 triples with one factor of each level are the strict ones; 16 of
// them share no pair (a Latin square of the levels), so under the chance
// test's null P(d = 0) <= (3/4)^16 = 0.010: p < 0.05 with room.
TScoreOf Levels(const std::array<int, 12> &level)
{
    return [level](int i, int j) {
        // Level difference -2..2 to the left factor's score.
        constexpr std::array<int, 5> Scores{1, 4, 5, 6, 9};
        const int difference = level[static_cast<std::size_t>(i - 1)] - level[static_cast<std::size_t>(j - 1)];
        return Scores[static_cast<std::size_t>(difference + 2)];
    };
}

// The levels mixed over the factors' numbers, so that the left factor of a
// pair wins some pairs and loses others: a careful subject.
constexpr std::array<int, 12> Careful{2, 0, 1, 1, 2, 0, 0, 2, 1, 0, 2, 1};
// The levels in the factors' order: the left factor never loses (and the
// mirror: never wins). d = 0 and CR = 0 as above, yet the profile is the
// order of the pairs on the screen.
constexpr std::array<int, 12> LeftAlways{2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0};
constexpr std::array<int, 12> RightAlways{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};
// Two levels: every triple holds two factors of one level, a tie, so no
// triple is strict and d tells nothing (30 ties, 36 answers of 6 or 4).
constexpr std::array<int, 12> TwoLevels{1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1};

// Random presses of the nine buttons whose d is at least what random answers
// with the same ties give on average (T / 4): then p is near the middle or
// above, far from 0.05, whatever the draw.
TAnswerMatrix RandomPressesAtChance(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> button(1, 9);
    for (;;) {
        const TAnswerMatrix m = Matrix([&](int, int) { return button(random); });
        const TTriads t = CountTriads(m);
        if (t.StrictCycles >= t.Chance.ExpectedCycles)
            return m;
    }
}

TPartProfile Part(const TAnswerMatrix &m, std::optional<int> seconds)
{
    TExamination exam;
    exam.PartOne = {"", m, seconds};
    return BuildProfile(exam).PartOne;
}

std::vector<TVerdictCheck> Checks(const TVerdict &verdict)
{
    std::vector<TVerdictCheck> checks;
    for (const TVerdictReason &reason : verdict.Reasons)
        checks.push_back(reason.Check);
    return checks;
}

} // namespace

// The levels' answers are what their comment says: the first ones by hand.
TEST(Verdict, LevelAnswersAreTheRatiosTheyClaim)
{
    const TScoreOf score = Levels(RightAlways);
    EXPECT_EQ(score(1, 2), 5);
    EXPECT_EQ(score(1, 5), 4);  // one level below: 1/3
    EXPECT_EQ(score(1, 9), 1);  // two below: 1/9
    EXPECT_EQ(score(5, 9), 4);
    EXPECT_EQ(Levels(LeftAlways)(1, 12), 9);
    EXPECT_EQ(Levels(LeftAlways)(5, 12), 6);
}

// One verdict per part, by the default lines: the expected level and the
// reasons, in their order, for the kinds of subject an examiner meets.
TEST(Verdict, TableOfSubjects)
{
    const TAnswerMatrix random = RandomPressesAtChance(12);
    struct TCase
    {
        const char *Name;
        TAnswerMatrix Answers;
        std::optional<int> Seconds;
        TVerdictLevel Level;
        std::vector<TVerdictCheck> Reasons;
    };
    const std::vector<TCase> cases = {
        {"careful, 5 min", Matrix(Levels(Careful)), 300, vlInterpret, {vcPassed}},
        {"careful, no duration", Matrix(Levels(Careful)), std::nullopt, vlInterpret, {vcPassed}},
        // 66 s is one second a pair: on the line, not under it.
        {"careful, 66 s", Matrix(Levels(Careful)), 66, vlInterpret, {vcPassed}},
        {"careful, 65 s", Matrix(Levels(Careful)), 65, vlReject, {vcTooFast}},
        // Random presses are as inconsistent as random presses: CR near 1.
        {"random presses, 5 min", random, 300, vlReject, {vcChance, vcConsistency}},
        {"random presses, 12 s", random, 12, vlReject, {vcTooFast, vcChance, vcConsistency}},
        // Every answer 5: no strict triple, but that is said once, as all equal.
        {"all 5", Uniform(5), 300, vlReject, {vcAllEqual}},
        // Every answer 9: no ties, the left factor always, a ratio of 9 for
        // neighbours and for the farthest pair alike: CR far above 0.10.
        {"all 9", Uniform(9), 300, vlReject, {vcAllEqual, vcConsistency}},
        {"left factor always", Matrix(Levels(LeftAlways)), 300, vlReject, {vcOneSide}},
        {"right factor always", Matrix(Levels(RightAlways)), 300, vlReject, {vcOneSide}},
        {"every triple tied", Matrix(Levels(TwoLevels)), 300, vlCaution, {vcNoChanceTest}},
    };
    for (const TCase &c : cases) {
        const TVerdict verdict = JudgePart(Part(c.Answers, c.Seconds));
        EXPECT_EQ(verdict.Level, c.Level) << c.Name;
        EXPECT_EQ(Checks(verdict), c.Reasons) << c.Name;
    }
}

// The lines are the examiner's: each moved past the careful subject's
// figures turns its verdict, and only that reason appears.
TEST(Verdict, ThresholdsAreTheOnesGiven)
{
    const TPartProfile careful = Part(Matrix(Levels(Careful)), 300); // 4.5 s a pair; 18 ties, the most of a button
    struct TCase
    {
        const char *Name;
        TVerdictThresholds Lines;
        TVerdictLevel Level;
        std::vector<TVerdictCheck> Reasons;
    };
    TVerdictThresholds slow;
    slow.MinSecondsPerPair = 5;
    TVerdictThresholds noTime;
    noTime.MinSecondsPerPair = 0;
    TVerdictThresholds sameButton;
    sameButton.MaxSameButtonPairs = 17;
    const std::vector<TCase> cases = {
        {"5 s a pair", slow, vlReject, {vcTooFast}},
        {"time not checked", noTime, vlInterpret, {vcPassed}},
        {"one button in 17 pairs at most", sameButton, vlCaution, {vcOneButton}},
    };
    for (const TCase &c : cases) {
        const TVerdict verdict = JudgePart(careful, c.Lines);
        EXPECT_EQ(verdict.Level, c.Level) << c.Name;
        EXPECT_EQ(Checks(verdict), c.Reasons) << c.Name;
    }
    // A random subject's p passes only the line of 1, which takes every p below 1.
    TVerdictThresholds loose;
    loose.MaxPValue = 1;
    const TPartProfile random = Part(RandomPressesAtChance(5), 600);
    EXPECT_EQ(Checks(JudgePart(random)), (std::vector<TVerdictCheck>{vcChance, vcConsistency}));
    EXPECT_LT(random.Triads.PValue, 1);
    EXPECT_EQ(Checks(JudgePart(random, loose)), std::vector<TVerdictCheck>{vcConsistency});

    EXPECT_TRUE(ThresholdsProblem({}).empty());
    for (const auto &bad : std::vector<TVerdictThresholds>{{0, 0.1, 1, 33}, {1.5, 0.1, 1, 33}, {0.05, 0, 1, 33},
                                                           {0.05, 0.1, -1, 33}, {0.05, 0.1, 61, 33},
                                                           {0.05, 0.1, 1, 0}, {0.05, 0.1, 1, 67},
                                                           {std::nan(""), 0.1, 1, 33}})
        EXPECT_FALSE(ThresholdsProblem(bad).empty()) << bad.MaxPValue << " " << bad.MaxSameButtonPairs;
}

// The verdict in the text model, in --text and in the scores CSV: the
// worse part decides the examination, a part not taken has no verdict, and
// the CSV's existing columns stay where they were.
TEST(Verdict, ShownInTheTextAndTheScores)
{
    const TAnswerMatrix careful = Matrix(Levels(Careful));
    TExamination exam;
    exam.FileName = "a.txt";
    exam.PartOne = {"0:05:00", careful, 300};
    exam.PartTwo = TRecordedPart{"0:00:12", RandomPressesAtChance(12), 12};
    const TProfile profile = BuildProfile(exam);
    EXPECT_EQ(ExaminationLevel(profile), vlReject);

    const TProfileText text = BuildProfileText(exam, profile);
    ASSERT_EQ(text.Verdicts.size(), 2u);
    EXPECT_EQ(text.Verdicts[0].Verdict, "можно интерпретировать");
    EXPECT_EQ(text.Verdicts[1].Verdict, "не интерпретировать");
    const std::string summary = TextSummary(exam);
    EXPECT_NE(summary.find("Часть 1: можно интерпретировать - p < 0,0001 ниже порога 0,05, CR = 0,000 не выше 0,10, "
                           "в среднем 4,5 с на пару"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("Часть 2: не интерпретировать - слишком быстро: в среднем 0,18 с на пару (часть за 12 с), "
                           "порог 1 с на пару; ответы не отличить от случайных: p = "),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("Пороги: p ниже 0,05"), std::string::npos);
    // The verdict comes before every figure.
    EXPECT_LT(summary.find("Пригодность ответов"), summary.find("Баллы по факторам"));

    TVerdictThresholds lines;
    lines.MinSecondsPerPair = 0.15;
    lines.MaxPValue = 0.025;
    EXPECT_NE(TextSummary(exam, nullptr, lines).find("Пороги: p ниже 0,025 (проверка d на случайность с равенствами "
                                                      "испытуемого), CR не выше 0,10, не меньше 0,15 с на пару"),
              std::string::npos);

    TExamination partOnly = exam;
    partOnly.PartTwo.reset();
    // Rebuilt from a journal that lacks answers of part 1: no figures, so no verdict either.
    TExamination unanswered = partOnly;
    unanswered.Rebuilt = TJournalRebuild{40, 0};
    EXPECT_TRUE(BuildProfileText(unanswered, BuildProfile(partOnly)).Verdicts.empty());
    EXPECT_EQ(TextSummary(unanswered).find("Пригодность"), std::string::npos);
    const std::string csv = ScoresCsv({exam, partOnly, unanswered}, {';', ','});
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 3; // after the byte order mark
    while (start < csv.size()) {
        const std::size_t end = csv.find("\r\n", start);
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (std::size_t i = start; i < end; ++i) {
            if (csv[i] == '"')
                quoted = !quoted;
            else if (csv[i] == ';' && !quoted)
                fields.push_back(std::exchange(field, {}));
            else
                field += csv[i];
        }
        fields.push_back(field);
        rows.push_back(fields);
        start = end + 2;
    }
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::string> &head = rows[0];
    const auto share = std::find(head.begin(), head.end(), "share_to_move");
    ASSERT_LE(share + 13, head.end());
    // Appended after the journal's and the chance test's columns, before the durations' seconds.
    EXPECT_EQ(std::vector<std::string>(share, share + 13),
              (std::vector<std::string>{"share_to_move", "rebuilt_from_journal", "p1_expected_d", "p1_p_method",
                                        "p1_p_draws", "p2_expected_d", "p2_p_method", "p2_p_draws", "p1_verdict",
                                        "p1_verdict_reasons", "p2_verdict", "p2_verdict_reasons", "duration1_s"}));
    const auto verdict = static_cast<std::size_t>(share - head.begin()) + 8; // p1_verdict
    for (const auto &row : rows)
        EXPECT_EQ(row.size(), head.size());
    EXPECT_EQ(rows[1][verdict], "можно интерпретировать");
    EXPECT_EQ(rows[1][verdict + 2], "не интерпретировать");
    EXPECT_EQ(rows[1][verdict + 3].rfind("слишком быстро: в среднем 0,18 с на пару", 0), 0u);
    EXPECT_EQ(rows[2][verdict], "можно интерпретировать");
    EXPECT_EQ(rows[2][verdict + 2], "");
    EXPECT_EQ(rows[2][verdict + 3], "");
    for (std::size_t c = verdict; c < verdict + 4; ++c)
        EXPECT_EQ(rows[3][c], "") << head[c];
}
