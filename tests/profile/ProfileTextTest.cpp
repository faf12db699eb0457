/*
 * Checks the Russian text made from figures, phrases and whole profiles, from single numbers up to
 * complete tables. The larger tests turn a scoring function into a record, read it back as an
 * examination, and pass that through BuildProfile and BuildProfileText, whose cells are phrases
 * that PhraseText turns into strings; TextSummary goes from the examination to one plain text.
 * Expected values are either written out by hand or recomputed from the answer matrix, so a slip
 * in the profile's arithmetic does not confirm itself. The tests share no changing state and can
 * run in any order.
 */
#include "profile/ProfileText.h"

#include "profile/Profile.h"
#include "records/RecordReader.h"
#include "survey/SurveyTexts.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace ReportFixtures;

namespace {

// Takes the scores through the record format and back, so the tests start from what the reader
// yields. Passing std::nullopt as the second scorer leaves part 2 untaken. A refused record fails
// the test but does not stop it: the caller goes on with a default TExamination, and later
// failures may merely follow from that one.
TExamination Examination(const std::string &file, const std::string &name, const TScoreOf &one,
                         const std::optional<TScoreOf> &two)
{
    const TRecordReadResult read = ReadRecord(file, DrivenRecord("K-1", name, one, two));
    EXPECT_TRUE(read.Ok()) << read.Refusal.Message();
    return read.Ok() ? *read.Examination : TExamination{};
}

// The matrix mirrors a score s as 10 - s, so 9 on every pair lets the lower-numbered factor win:
// factor 1 sums to 11 * 9 = 99 and factor 12 to 11 * 1 = 11.
int Nine(int, int)
{
    return 9;
}
// 5 is its own mirror (10 - 5), so every factor sums to 55 and all twelve share rank 6.5, the mean
// of 1 to 12.
int Five(int, int)
{
    return 5;
}

const std::string Nbsp = "\u00A0";

} // namespace

// Expected texts written out by hand: a decimal comma, halves rounded away
// from zero (binary ties such as 0.125 included), thousands parted by a
// no-break space, a minus kept on a negative that rounds to zero.
TEST(FigureText, RoundsGroupsAndSignsAsTheWindowWrites)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase
    {
        // Filled by position: value, decimal places, sign style, text put after the number.
        TFigure Figure;
        std::string Expected;
    };
    // Grouping has to follow rounding, or 999.96 would come out as "1000,0" without its space. A
    // plus depends on the rounded value (0.001 gives "0,00"), while a minus depends on the value
    // before rounding, and -0.0 does not count as negative. fsRank drops a zero decimal, so ranks
    // carrying tiny binary errors still read "12" or "6,5". Missing, NaN and infinite values all
    // become "-", without the unit.
    const std::vector<TCase> cases{
        {{8.333333, 2, fsPlain, {}}, "8,33"},
        {{1.25, 1, fsPlain, {}}, "1,3"},
        {{0.125, 2, fsPlain, {}}, "0,13"},
        {{2.5, 0, fsPlain, {}}, "3"},
        {{-2.5, 0, fsPlain, {}}, "-3"},
        {{0.35, 1, fsPlain, {}}, "0,3"}, // 0.35 is a little below the half as a double
        {{9.995, 2, fsPlain, {}}, "9,99"},
        {{9.9951, 2, fsPlain, {}}, "10,00"},
        {{999.96, 1, fsPlain, {}}, "1" + Nbsp + "000,0"},
        {{1234567.891, 2, fsPlain, {}}, "1" + Nbsp + "234" + Nbsp + "567,89"},
        {{-0.001, 2, fsPlain, {}}, "-0,00"},
        {{-0.0, 2, fsPlain, {}}, "0,00"},
        {{0, 3, fsPlain, {}}, "0,000"},
        {{12, 0, fsPlain, {}}, "12"},
        {{0.7, 1, fsPlain, " с"}, "0,7 с"},
        {{std::nullopt, 2, fsPlain, " с"}, "-"},
        {{nan, 2, fsPlain, {}}, "-"},
        {{inf, 2, fsPlain, {}}, "-"},
        {{5.5, 1, fsSigned, {}}, "+5,5"},
        {{-6.67, 2, fsSigned, {}}, "-6,67"},
        {{0.001, 2, fsSigned, {}}, "0,00"},
        {{0, 1, fsSigned, {}}, "0,0"},
        {{3, 1, fsRank, {}}, "3"},
        {{2.5, 1, fsRank, {}}, "2,5"},
        {{6.5000000001, 1, fsRank, {}}, "6,5"},
        {{11.9999999999, 1, fsRank, {}}, "12"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FigureText(c.Figure), c.Expected) << c.Expected;
    // The second argument replaces the marks: first the decimal one, then the one between
    // thousands.
    EXPECT_EQ(FigureText({1234.5, 1, fsPlain, {}}, {".", ","}), "1,234.5");
}

TEST(PhraseText, PutsEachFigureInItsPlaceAndLeavesOtherPercentSigns)
{
    EXPECT_EQ(PhraseText({"%1-%2: %3", {{1, 0, fsPlain, {}}, {12, 0, fsPlain, {}}, {0.5, 2, fsPlain, " п.п."}}}),
              "1-12: 0,50 п.п.");
    // A placeholder with no matching figure, here %3 with one figure given, stays as written, as
    // does a percent sign without a digit.
    EXPECT_EQ(PhraseText({"% - доля от %1 (%3)", {{660, 0, fsPlain, {}}}}), "% - доля от 660 (%3)");
    EXPECT_EQ(PhraseText({"50%1 %", {}}), "50%1 %");
}

TEST(StoredText, EscapesControlCharactersOnly)
{
    EXPECT_EQ(StoredText("Иванов И.И."), "Иванов И.И.");
    EXPECT_EQ(StoredText("a\x1b[2Jb"), "a\\x1B[2Jb");
    EXPECT_EQ(StoredText("\t\r\n\x7f"), "\\x09\\x0D\\x0A\\x7F");
    // U+0085 and U+00A0 both begin with the byte C2, so the second byte decides: 85 and 9F are
    // escaped, A0 and A9 on the next line are kept.
    EXPECT_EQ(StoredText("x\xC2\x85y\xC2\x9F"), "x\\xC2\\x85y\\xC2\\x9F"); // C1 controls U+0085, U+009F, byte by byte
    EXPECT_EQ(StoredText("\xC2\xA0\xC2\xA9"), "\xC2\xA0\xC2\xA9");   // no-break space, ©: kept
}

// The model's cells carry the profile's figures: the row sums recomputed
// here from the matrix, the shares as R / 6.6, and "-" for a part not taken.
TEST(ProfileText, ScoreCellsHoldTheMatrixFiguresAndMarkAMissingPart)
{
    // The fixed seed repeats the run. The expectations are computed from m, so they hold whatever
    // scores are drawn.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> button(1, 9);
    TAnswerMatrix m = Matrix([&](int, int) { return button(random); });
    const TExamination exam = Examination("a.txt", "A", [&](int i, int j) { return m(i, j); }, std::nullopt);
    const TProfileText text = BuildProfileText(exam, BuildProfile(exam));
    ASSERT_EQ(text.Scores.Rows.size(), 12u);
    ASSERT_EQ(text.Scores.Columns.size(), 12u);
    for (int i = 1; i <= 12; ++i) {
        int sum = 0;
        // The diagonal j == i is summed too; it holds 0 and adds nothing.
        for (int j = 1; j <= 12; ++j)
            sum += m(i, j);
        const std::vector<TPhrase> &row = text.Scores.Rows[static_cast<std::size_t>(i - 1)];
        ASSERT_EQ(row.size(), 12u);
        EXPECT_EQ(PhraseText(row[0]), std::to_string(i));
        EXPECT_EQ(PhraseText(row[1]), std::to_string(sum));
        // Guards the dereference below, which compares the unrounded value rather than its printed
        // digits. The 66 pairs share out 10 points each, 660 in all, so a sum of 99 is 99 / 6.6 =
        // 15 percent.
        ASSERT_TRUE(row[2].Figures.at(0).Value);
        EXPECT_NEAR(*row[2].Figures[0].Value, sum / 6.6, 1e-9);
        // Columns 5 to 10 need part 2: its own four figures, then the two differences between the
        // parts.
        for (std::size_t c = 5; c <= 10; ++c)
            EXPECT_EQ(PhraseText(row[c]), "-") << c;
        EXPECT_EQ(PhraseText(row[11]), std::string(FactorTexts[i]));
    }
    for (const std::vector<TPhrase> &row : text.Consistency.Rows)
        EXPECT_EQ(PhraseText(row.at(2)), "-");
    EXPECT_TRUE(text.Comparison.empty());
    ASSERT_EQ(text.Matrices.size(), 1u);
    // Rows count from 0, but column 0 holds the row's factor number, so [2][5] is the answer of
    // factor 3 against factor 5.
    EXPECT_EQ(PhraseText(text.Matrices[0].Rows[2][5]), std::to_string(m(3, 5)));
    EXPECT_EQ(text.Header.back().Value, "неполное: пройдена только часть 1");
}

TEST(TextSummary, HoldsTheFiguresAndIsSafeOnATerminal)
{
    const TExamination exam = Examination("2026-12-22_093015_K-1.txt", "Иванов\x1b[2J", Nine, TScoreOf(Five));
    TJournalFile journal;
    // Part 2, first answer, pair 1-2, score 5, 700 ms. As the single timed answer it is both the
    // median and the fastest, and makes up the "1 из 1" under a second.
    journal.Answers.push_back({2, 1, 1, 2, 5, 700});
    const std::string text = TextSummary(exam, &journal);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("Фамилия И.О.: Иванов\\x1B[2J"), std::string::npos);
    EXPECT_NE(text.find("Часть 2, длительность: 0:05:00"), std::string::npos);
    // Factor 1 wins all 11 of its pairs with 9 in part 1 (R = 99, 15 %); part 2 all ties (55, 8.33 %, rank 6.5).
    EXPECT_NE(text.find("  1    99  15,00       1     "), std::string::npos) << text;
    // The last two figures are part 2 minus part 1: 8,33 - 15,00 = -6,67 for the share and 6,5 - 1
    // = +5,5 for the rank.
    EXPECT_NE(text.find("   55  8,33     6,5      8,33      -6,67     +5,5\n"), std::string::npos) << text;
    // Equal ranks throughout part 2 have no variance, and the correlation would divide by zero.
    EXPECT_NE(text.find("Ранговая корреляция Спирмена между частями: не определена (все ранги равны)"),
              std::string::npos);
    EXPECT_NE(text.find("медиана 0,7 с, самый быстрый 0,7 с, быстрее секунды 1 из 1"), std::string::npos);
    EXPECT_NE(text.find("все 66 ответов одинаковы (балл 5)"), std::string::npos);
    EXPECT_NE(text.find("12. " + std::string(FactorTexts[12])), std::string::npos);

    const TExamination partial = Examination("b.txt", "B", Five, std::nullopt);
    const std::string partialText = TextSummary(partial);
    EXPECT_NE(partialText.find("неполное"), std::string::npos);
    EXPECT_EQ(partialText.find("Часть 2:"), std::string::npos);
}

namespace {

// A row of the consistency table by the beginning of its label; null when absent.
const std::vector<TPhrase> *RowOf(const TProfileTable &table, const std::string &label)
{
    for (const std::vector<TPhrase> &row : table.Rows) {
        // rfind with position 0 tests for a prefix. The first match wins, and the returned pointer
        // lives no longer than the table.
        if (PhraseText(row.at(0)).rfind(label, 0) == 0)
            return &row;
    }
    return nullptr;
}

// d and T counted over all 220 triples, by the definitions alone: a triple
// is strict when none of its pairs is 5, circular when its strict
// preferences go round.
std::pair<int, int> CyclesAndStrictTriples(const TAnswerMatrix &m)
{
    int cycles = 0;
    int strict = 0;
    const auto beats = [&](int a, int b) { return m(a, b) > 5; };
    for (int i = 1; i <= 12; ++i) {
        for (int j = i + 1; j <= 12; ++j) {
            for (int k = j + 1; k <= 12; ++k) {
                // Skipping ties first lets beats(k, i) stand for "not beats(i, k)" below, since
                // the mirror of a score above 5 is below 5.
                if (m(i, j) == 5 || m(j, k) == 5 || m(i, k) == 5)
                    continue;
                ++strict;
                // Three strict preferences can go round in two directions, which exclude each
                // other, so a triple adds 0 or 1. With m(i, j) = 7, m(j, k) = 6 and m(i, k) = 2, i
                // beats j, j beats k and k beats i: one cycle.
                cycles += (beats(i, j) && beats(j, k) && beats(k, i)) || (beats(j, i) && beats(k, j) && beats(i, k));
            }
        }
    }
    return {cycles, strict};
}

} // namespace

// For every kind of answers, the consistency table says what the answers
// are, each figure recomputed here from the matrix or, for p, read back from
// its printed digits. Assumes the engine's p itself is right (its own suite
// checks it against enumeration); what is checked is that the words and the
// digits shown mean that p: "< 0,0001" only below its 99 % bound, an exact p
// to 4 places, a simulated one to the first digit of its standard error.
TEST(ConsistencyText, SaysWhatTheAnswersGiveForEveryKindOfAnswers)
{
    for (const TAnswerKind &kind : AnswerKinds()) {
        SCOPED_TRACE(kind.Name);
        const TExamination exam = Examination("k.txt", kind.Name, kind.PartOne, kind.PartTwo);
        const TProfile profile = BuildProfile(exam);
        const TProfileText text = BuildProfileText(exam, profile);
        const TProfileTable &table = text.Consistency;
        ASSERT_EQ(text.ConsistencyNotes.size(), 8u);
        for (std::size_t column = 1; column <= 2; ++column) {
            // Both optionals, the examination's part 2 and the profile's, are dereferenced below,
            // so a part not taken must leave the loop before that.
            const bool taken = column == 1 || exam.PartTwo;
            // A missing row gives a text naming its label, so the comparison fails readably
            // instead of dereferencing null.
            const auto cell = [&](const std::string &label) {
                const std::vector<TPhrase> *row = RowOf(table, label);
                return row ? PhraseText(row->at(column)) : std::string("(нет строки " + label + ")");
            };
            if (!taken) {
                for (const std::vector<TPhrase> &row : table.Rows)
                    EXPECT_EQ(PhraseText(row.at(column)), "-");
                continue;
            }
            const TAnswerMatrix &m = column == 1 ? exam.PartOne.Matrix : exam.PartTwo->Matrix;
            const TPartProfile &part = column == 1 ? profile.PartOne : *profile.PartTwo;
            const TCycleChance &chance = part.Triads.Chance;
            const auto [cycles, strict] = CyclesAndStrictTriples(m);
            EXPECT_EQ(cell("Циклические тройки d"), std::to_string(cycles));
            // Russian plural forms: 121 takes "тройка", 112 falls under the exception for 12 to 14
            // and takes "троек", as do 0 and 220.
            const std::string triples = strict % 10 == 1 && strict % 100 != 11 ? " тройка"
                                        : strict % 10 >= 2 && strict % 10 <= 4 && (strict % 100 < 12 || strict % 100 > 14)
                                            ? " тройки"
                                            : " троек";
            EXPECT_EQ(cell("Тройки без ответа 5"), std::to_string(strict) + triples);
            // Of the 8 ways to direct a strict triple's three pairs 2 are circular, so chance
            // gives strict / 4, written without trailing zeros: 220 gives "55", 218 "54,5", 217
            // "54,25".
            std::string expected = std::to_string(strict / 4);
            if (strict % 4 != 0)
                expected += strict % 4 == 2 ? ",5" : strict % 4 == 1 ? ",25" : ",75";
            EXPECT_EQ(cell("Ожидаемое d"), expected);

            const std::string p = cell("p:");
            const std::string how = cell("Как найдено p");
            if (strict == 0) {
                EXPECT_EQ(p, "не определено: в каждой тройке есть пара с ответом 5");
                EXPECT_EQ(how.rfind("не проверяется", 0), 0u) << how;
            } else if (p == "< 0,0001") {
                EXPECT_LT(chance.UpperBound, 0.0001);
            } else {
                const std::size_t comma = p.find(',');
                ASSERT_NE(comma, std::string::npos) << p;
                // The digits after the comma set the precision claimed: "0,0123" has 4 places, so
                // unit is 0.0001 and the shown p may be off by half of that.
                const int places = static_cast<int>(p.size() - comma - 1);
                const double shown = std::stod(p.substr(0, comma) + "." + p.substr(comma + 1));
                const double unit = std::pow(10.0, -places);
                EXPECT_LE(std::abs(shown - chance.PValue), unit / 2 + 1e-12) << p;
                // The converse of the branch above: digits may appear only when the bound does not
                // allow "< 0,0001".
                EXPECT_GE(chance.UpperBound, 0.0001) << p;
                if (chance.Method == cmSimulated) {
                    // A standard error of 0.0023 allows just 3 places: unit 0.001 is not above it,
                    // and 0.01 is. Two places would fail this line, four the next.
                    EXPECT_GE(chance.StandardError, unit) << p;
                    EXPECT_LT(chance.StandardError, 10 * unit) << p;
                } else {
                    EXPECT_EQ(places, 4) << p;
                }
            }
            if (chance.Method == cmSimulated) {
                EXPECT_EQ(how.rfind("моделированием: " + PhraseText({"%1", {{double(chance.Draws), 0, fsPlain, {}}}})
                                        + " случайных наборов",
                                    0),
                          0u)
                    << how;
            } else if (strict > 0) {
                EXPECT_EQ(how.rfind("точно", 0), 0u) << how;
            }

            // The pairs shown: those that differ from the weights, recomputed from the weights, at most three.
            std::vector<double> errors;
            for (int i = 1; i <= 12; ++i) {
                for (int j = i + 1; j <= 12; ++j) {
                    const double w = part.Priorities.Weights[i - 1] / part.Priorities.Weights[j - 1];
                    // The absolute logarithm treats both directions alike: an answer twice the
                    // weights' ratio and one half of it both give 0.693.
                    errors.push_back(std::abs(std::log(RatioOfScore(m(i, j)) / w)));
                }
            }
            // Sorting through reverse iterators puts the largest error first.
            std::sort(errors.rbegin(), errors.rend());
            int differing = 0;
            while (differing < 3 && errors[static_cast<std::size_t>(differing)] > 1e-9)
                ++differing;
            const std::string first = cell("Расхождение с весами, 1-е");
            if (differing == 0) {
                EXPECT_EQ(first, "расхождений с весами нет");
            }
            for (int k = 0; k < differing; ++k) {
                const TDisagreement &pair = part.Priorities.WorstPairs[static_cast<std::size_t>(k)];
                const std::string shown = cell("Расхождение с весами, " + std::to_string(k + 1) + "-е");
                // The captions run from the highest score down: score 9 takes index 1, score 1
                // index 9.
                std::string answer = std::to_string(pair.Row) + "-" + std::to_string(pair.Column) + ": «"
                                     + std::string(ScaleCaptions[10 - m(pair.Row, pair.Column)]) + "»";
                if (m(pair.Row, pair.Column) != 5)
                    answer += " в пользу фактора " + std::to_string(m(pair.Row, pair.Column) > 5 ? pair.Row : pair.Column);
                // The " (" ends the factor's number, so "фактора 1" cannot pass for "фактора 12".
                EXPECT_EQ(shown.rfind(answer + " (", 0), 0u) << shown << " / " << answer;
            }
            if (differing > 0) {
                // Ties are counted against the smallest error shown. With errors 0.9, 0.5, 0.5,
                // 0.5, 0.5, 0.2 three pairs are shown and last is 0.5; equal is 4, before is 2, so
                // the text must report 2 pairs not shown.
                const double last = errors[static_cast<std::size_t>(differing - 1)];
                const auto equal = std::count_if(errors.begin(), errors.end(),
                                                 [last](double e) { return std::abs(e - last) <= 1e-9; });
                const auto before = std::count_if(errors.begin(), errors.begin() + differing,
                                                  [last](double e) { return std::abs(e - last) <= 1e-9; });
                const std::string same = cell("Равные расхождения");
                if (equal > 1) {
                    EXPECT_NE(same.find("одинаково расходятся " + std::to_string(equal) + " пар"), std::string::npos)
                        << same;
                }
                if (equal > before) {
                    EXPECT_NE(same.find("не показано: " + std::to_string(equal - before)), std::string::npos) << same;
                }
            }
        }
    }
}
