/*
 * Checks the state of a survey in which twelve factors are compared pair by pair, in two parts of
 * 66 pairs. StartPartOne puts the cursor on pair (1, 2); RecordAnswer then writes a score and its
 * complement into the matrix, and Advance moves the cursor on or reports the end of the part.
 * StartPartTwo begins again with an empty matrix. Recording and advancing are separate steps, so
 * the tests can repeat one or leave out the other.
 */
#include "survey/SurveyState.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using TPair = std::pair<int, int>;

TPair Cursor(const TSurveyState &survey) { return {survey.RowFactor, survey.ColumnFactor}; }

bool AllCellsZero(const TAnswerMatrix &matrix)
{
    for (const auto cell : matrix.Cells) {
        if (cell != 0)
            return false;
    }
    return true;
}

// Advances until the pair with the given ordinal is on screen.
void AdvanceTo(TSurveyState &survey, int ordinal)
{
    // Moves forward only: an ordinal at or before the current one changes nothing. If the part
    // ends before the ordinal is reached, the ASSERT leaves the helper, which keeps the loop from
    // running on.
    while (survey.PairOrdinal() < ordinal)
        ASSERT_EQ(survey.Advance(), arNextPair);
}

// Answers every pair of the current part with the score; returns the last result.
TAdvanceResult AnswerWholePart(TSurveyState &survey, std::uint8_t score)
{
    // Only the result of the 66th advance is returned; the ones before it are overwritten
    // unchecked.
    TAdvanceResult result = arNextPair;
    for (int i = 0; i < 66; ++i) {
        survey.RecordAnswer(score);
        result = survey.Advance();
    }
    return result;
}

} // namespace

TEST(SurveyState, NotStartedIsAllZero)
{
    const TSurveyState survey;
    EXPECT_EQ(survey.PairsAnswered, 0);
    EXPECT_EQ(survey.PairTotal, 0);
    EXPECT_EQ(survey.RowFactor, 0);
    EXPECT_EQ(survey.ColumnFactor, 0);
    EXPECT_EQ(survey.PartStartTime, 0.0);
    EXPECT_EQ(survey.Part, 0);
    EXPECT_TRUE(AllCellsZero(survey.Answers));
}

TEST(SurveyState, StartPartOneBeginsAtTheFirstPair)
{
    TSurveyState survey;
    // 0.375 is exact in binary, as are the other start times in these tests, so doubles can be
    // compared with EXPECT_EQ.
    survey.StartPartOne(0.375);
    EXPECT_EQ(survey.Part, 1);
    EXPECT_EQ(Cursor(survey), TPair(1, 2));
    EXPECT_EQ(survey.PairOrdinal(), 1);
    EXPECT_EQ(survey.PairsAnswered, 0);
    EXPECT_EQ(survey.PairTotal, 66);
    EXPECT_EQ(survey.PartStartTime, 0.375);
    EXPECT_TRUE(AllCellsZero(survey.Answers));
    EXPECT_EQ(survey.PairStatusText(), "Часть 1. Пара 1 из 66");
}

TEST(SurveyState, CursorVisitsAllPairsInLexicographicOrder)
{
    // Built independently of the survey: left factor 1 has 11 pairs, 2 has 10, and so on down to 1
    // for factor 11, which adds up to 66.
    std::vector<TPair> expected;
    for (int r = 1; r <= 11; ++r) {
        for (int c = r + 1; c <= 12; ++c)
            expected.emplace_back(r, c);
    }
    ASSERT_EQ(expected.size(), 66u);

    TSurveyState survey;
    survey.StartPartOne(0.0);
    std::vector<TPair> visited;
    for (int i = 0; i < 66; ++i) {
        visited.push_back(Cursor(survey));
        // Compares two ways to the same number: the ordinal computed from the pair and the one the
        // survey keeps as it advances.
        EXPECT_EQ(PairOrdinalOf(survey.RowFactor, survey.ColumnFactor), survey.PairOrdinal())
            << "pair (" << survey.RowFactor << ", " << survey.ColumnFactor << ")";
        EXPECT_EQ(survey.PairOrdinal(), i + 1);
        survey.Advance();
    }
    EXPECT_EQ(visited, expected);
}

TEST(SurveyState, OrdinalsOfEachLeftFactor)
{
    struct Row { int left; int first; int last; };
    // Left factor r has 12 - r pairs. For r = 3 there are 11 + 10 = 21 pairs before it, so its
    // nine pairs, (3, 4) to (3, 12), take the ordinals 22 to 30.
    const Row rows[] = {{1, 1, 11},  {2, 12, 21}, {3, 22, 30}, {4, 31, 38},  {5, 39, 45}, {6, 46, 51},
                        {7, 52, 56}, {8, 57, 60}, {9, 61, 63}, {10, 64, 65}, {11, 66, 66}};
    for (const Row &row : rows) {
        EXPECT_EQ(PairOrdinalOf(row.left, row.left + 1), row.first) << "left factor " << row.left;
        EXPECT_EQ(PairOrdinalOf(row.left, 12), row.last) << "left factor " << row.left;
    }
}

TEST(SurveyState, AdvanceMovesTheCursor)
{
    struct Row { TPair from; TPair to; };
    // After column 12 the row goes up by one and the column restarts just right of the diagonal:
    // (1, 12) leads to (2, 3), not (2, 1).
    const Row rows[] = {
        {{1, 2}, {1, 3}},
        {{1, 12}, {2, 3}},
        {{2, 12}, {3, 4}},
        {{10, 12}, {11, 12}},
    };
    for (const Row &row : rows) {
        TSurveyState survey;
        survey.StartPartOne(0.0);
        AdvanceTo(survey, PairOrdinalOf(row.from.first, row.from.second));
        // A failed ASSERT inside AdvanceTo does not end this test, so the starting pair is checked
        // again here.
        ASSERT_EQ(Cursor(survey), row.from);
        EXPECT_EQ(survey.Advance(), arNextPair);
        EXPECT_EQ(Cursor(survey), row.to) << "from (" << row.from.first << ", " << row.from.second << ")";
    }
}

TEST(SurveyState, RecordAnswerFillsTheMirrorCells)
{
    struct Row { int ordinal; std::uint8_t score; int row; int column; int cell; int mirror; };
    // The mirror cell gets 10 minus the score: 9 gives 1, 7 gives 3, and 5 gives 5 on both sides.
    const Row rows[] = {
        {1, 9, 1, 2, 9, 1},
        {1, 5, 1, 2, 5, 5},
        {1, 1, 1, 2, 1, 9},
        {PairOrdinalOf(3, 7), 7, 3, 7, 7, 3},
        {66, 2, 11, 12, 2, 8},
    };
    for (const Row &row : rows) {
        TSurveyState survey;
        survey.StartPartOne(0.0);
        AdvanceTo(survey, row.ordinal);
        survey.RecordAnswer(row.score);
        // The score is cast to int because a std::uint8_t would be streamed as a character.
        EXPECT_EQ(survey.Answers(row.row, row.column), row.cell) << "score " << int(row.score);
        EXPECT_EQ(survey.Answers(row.column, row.row), row.mirror) << "score " << int(row.score);
        int nonZero = 0;
        for (const auto cell : survey.Answers.Cells)
            nonZero += cell != 0;
        // The pairs passed on the way were advanced without an answer, so only the recorded cell
        // and its mirror may be non-zero.
        EXPECT_EQ(nonZero, 2);
        EXPECT_EQ(survey.PairsAnswered, row.ordinal - 1); // recording does not advance
    }
}

TEST(SurveyState, LastAnswerBeforeAdvanceStands)
{
    TSurveyState survey;
    survey.StartPartOne(0.0);
    survey.RecordAnswer(9);
    survey.RecordAnswer(3);
    // The second answer has to replace both cells: had the mirror kept its first value, (2, 1)
    // would still be 1 instead of 7.
    EXPECT_EQ(survey.Answers(1, 2), 3);
    EXPECT_EQ(survey.Answers(2, 1), 7);
}

TEST(SurveyState, PartsEndOnTheSixtySixthAdvance)
{
    for (const int part : {1, 2}) {
        TSurveyState survey;
        survey.StartPartOne(0.25);
        // Part 2 is reached the regular way, through a finished part 1, so that both parts go
        // through the same checks below.
        if (part == 2) {
            AnswerWholePart(survey, 5);
            survey.StartPartTwo();
        }
        // Starting from pair 1, 64 advances lead to pair 65; the 65th, checked on its own below,
        // leads to the last pair.
        for (int i = 1; i <= 64; ++i) {
            survey.RecordAnswer(8);
            ASSERT_EQ(survey.Advance(), arNextPair);
        }
        survey.RecordAnswer(8);
        EXPECT_EQ(survey.Advance(), arNextPair) << "65th, part " << part;
        EXPECT_EQ(Cursor(survey), TPair(11, 12));
        EXPECT_EQ(survey.PairOrdinal(), 66);
        EXPECT_EQ(survey.PairStatusText(), "Часть " + std::to_string(part) + ". Пара 66 из 66");

        survey.RecordAnswer(4);
        // Taken after the last answer, so the comparison below shows that the final Advance
        // changes no cell.
        const TAnswerMatrix before = survey.Answers;
        EXPECT_EQ(survey.Advance(), part == 1 ? arPartOneFinished : arSurveyFinished) << "66th, part " << part;
        EXPECT_EQ(Cursor(survey), TPair(11, 12));
        EXPECT_EQ(survey.PairsAnswered, 66);
        EXPECT_EQ(survey.Answers.Cells, before.Cells);
        EXPECT_EQ(survey.Answers(11, 12), 4);
        // Still the value given to StartPartOne, for part 2 as well: neither Advance nor
        // StartPartTwo touches the start time.
        EXPECT_EQ(survey.PartStartTime, 0.25);

        // The end test is not-less-than: a further call still reports the end.
        EXPECT_EQ(survey.Advance(), part == 1 ? arPartOneFinished : arSurveyFinished);
        EXPECT_EQ(Cursor(survey), TPair(11, 12));
    }
}

TEST(SurveyState, AWholePartLeavesAReciprocalMatrix)
{
    TSurveyState survey;
    survey.StartPartOne(0.0);
    for (int i = 0; i < 66; ++i) {
        // Runs through the scores 1 to 9 over and over, so that each score and its complement
        // occur in the matrix.
        survey.RecordAnswer(static_cast<std::uint8_t>(i % 9 + 1));
        survey.Advance();
    }
    for (int i = 1; i <= 12; ++i) {
        EXPECT_EQ(survey.Answers(i, i), 0);
        for (int j = 1; j <= 12; ++j) {
            if (i == j)
                continue;
            // Scores from 1 to 9 have complements from 9 to 1, so a zero off the diagonal would
            // mean a pair without an answer.
            EXPECT_GE(survey.Answers(i, j), 1);
            EXPECT_LE(survey.Answers(i, j), 9);
            EXPECT_EQ(survey.Answers(i, j) + survey.Answers(j, i), 10) << i << ", " << j;
        }
    }
    EXPECT_EQ(survey.Answers(1, 2), 1);  // first pair, score 1
    EXPECT_EQ(survey.Answers(11, 12), 3); // 66th pair, score (66 - 1) % 9 + 1
}

TEST(SurveyState, StartPartTwoResetsAllButTotalAndStartTime)
{
    TSurveyState survey;
    survey.StartPartOne(0.25);
    ASSERT_EQ(AnswerWholePart(survey, 9), arPartOneFinished);
    // Differs from the 0.25 given at the start, so the check below can tell a kept value from a
    // restored one.
    survey.PartStartTime = 0.5; // as the record of part 1 leaves it
    survey.StartPartTwo();
    EXPECT_EQ(survey.Part, 2);
    EXPECT_EQ(Cursor(survey), TPair(1, 2));
    EXPECT_EQ(survey.PairsAnswered, 0);
    EXPECT_EQ(survey.PairTotal, 66);
    EXPECT_EQ(survey.PartStartTime, 0.5);
    EXPECT_TRUE(AllCellsZero(survey.Answers));
    EXPECT_EQ(survey.PairStatusText(), "Часть 2. Пара 1 из 66");
}

TEST(SurveyState, StartPartOneRestartsFromAnyState)
{
    // Brings the survey to pair 2 of part 2 with one answer recorded, so that part, cursor, count
    // and matrix all differ from their starting values before the restart.
    TSurveyState survey;
    survey.StartPartOne(0.25);
    AnswerWholePart(survey, 9);
    survey.StartPartTwo();
    survey.RecordAnswer(2);
    survey.Advance();

    survey.StartPartOne(0.75);
    EXPECT_EQ(survey.Part, 1);
    EXPECT_EQ(Cursor(survey), TPair(1, 2));
    EXPECT_EQ(survey.PairsAnswered, 0);
    // Unlike StartPartTwo, StartPartOne sets the start time itself, so the old 0.25 must be gone.
    EXPECT_EQ(survey.PartStartTime, 0.75);
    EXPECT_TRUE(AllCellsZero(survey.Answers));
}
