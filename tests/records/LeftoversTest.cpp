#include "records/JournalFormat.h"
#include "records/Leftovers.h"
#include "records/RecordNames.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ReportFixtures;

namespace {

int Varied(int i, int j)
{
    return (i * 7 + j * 3) % 9 + 1;
}

int Reversed(int i, int j)
{
    return 10 - Varied(i, j);
}

const std::string Complete = DrivenRecord("K-17", "Иванов И.И.", Varied, TScoreOf(Reversed));
const std::string PartOneOnly = DrivenRecord("K-17", "Иванов И.И.", Varied, std::nullopt);

// The journal the window writes for `answers` pairs of part 1 and then
// `partTwoAnswers` of part 2, driven through the survey state as the window
// drives it; `partOne` and `partTwo` get the survey's matrices as they stand
// after the last answer of each part.
std::string DrivenJournal(int partOneAnswers, int partTwoAnswers, TAnswerMatrix &partOne, TAnswerMatrix &partTwo)
{
    std::string journal = JournalHeaderLine();
    TSurveyState survey;
    survey.StartPartOne(0.4);
    const auto answer = [&](int count, const TScoreOf &score) {
        for (int n = 0; n < count; ++n) {
            survey.RecordAnswer(static_cast<std::uint8_t>(score(survey.RowFactor, survey.ColumnFactor)));
            journal += JournalLine({survey.Part, survey.PairOrdinal(), survey.RowFactor, survey.ColumnFactor,
                                    survey.Answers(survey.RowFactor, survey.ColumnFactor), 1000LL + n});
            survey.Advance();
        }
    };
    answer(partOneAnswers, Varied);
    partOne = survey.Answers;
    if (partOneAnswers == 66) {
        survey.StartPartTwo();
        answer(partTwoAnswers, Reversed);
        partTwo = survey.Answers;
    }
    return journal;
}

// The same answers put into a matrix by hand: the row's cell its score, the
// mirror cell 10 minus it; pairs not answered 0.
TAnswerMatrix ByHand(int answers, const TScoreOf &score)
{
    TAnswerMatrix matrix;
    int given = 0;
    for (int i = 1; i <= 12; ++i) {
        for (int j = i + 1; j <= 12 && given < answers; ++j, ++given) {
            matrix.Cells[static_cast<std::size_t>((i - 1) * 12 + j - 1)] = static_cast<std::uint8_t>(score(i, j));
            matrix.Cells[static_cast<std::size_t>((j - 1) * 12 + i - 1)] = static_cast<std::uint8_t>(10 - score(i, j));
        }
    }
    return matrix;
}

} // namespace

// What a dead writer's temporary becomes: only one that reads as a record
// (complete or part 1 only) is ever published, and never over another file.
TEST(Leftovers, OnlyATemporaryThatReadsAsARecordIsPublished)
{
    const std::string torn = Complete.substr(0, Complete.size() / 2);
    struct TCase
    {
        const char *What;
        std::string Temporary;
        std::optional<std::string> Target;
        TLeftoverAction Action;
    };
    const std::vector<TCase> cases{
        {"complete, name free", Complete, std::nullopt, laTakeName},
        {"part 1 only, name free", PartOneOnly, std::nullopt, laTakeName},
        {"torn, name free", torn, std::nullopt, laLeave},
        {"empty", "", std::nullopt, laLeave},
        {"torn over its own record", torn, PartOneOnly, laLeave},
        {"identical file there", Complete, Complete, laRemove},
        // Killed in part 2's save: part 1 is on disk, the whole record in the temporary.
        {"part 1 on disk, the whole in the temporary", Complete, PartOneOnly, laTakeNextName},
        {"a torn file has the name", Complete, torn, laTakeNextName},
        {"an empty file has the name", PartOneOnly, std::string(), laTakeNextName},
    };
    for (const TCase &c : cases) {
        const std::optional<std::string_view> target =
            c.Target ? std::optional<std::string_view>(*c.Target) : std::nullopt;
        EXPECT_EQ(LeftoverAction(c.Temporary, 0, target), c.Action) << c.What;
    }
    // A file whose true size is beyond what a record can be is never taken for one.
    EXPECT_EQ(LeftoverAction(Complete, RecordSizeLimit + 1, std::nullopt), laLeave);
}

// The store's rule for a first save's name, on one listing of the folder.
TEST(Leftovers, NameIsTakenByItsFileItsJournalOrAnotherTemporary)
{
    const std::string name = "2026-12-22_093015_K-17_2.txt";
    const std::string own = ".2026-12-22_093015_K-17_2.txt.tmp-7-1";
    const std::vector<std::pair<std::vector<std::string>, bool>> cases{
        {{}, false},
        {{"2026-12-22_093015_K-17.txt", "2026-12-22_093015_K-17.journal.txt", own}, false},
        {{name}, true},
        {{"2026-12-22_093015_K-17_2.journal.txt"}, true},
        {{".2026-12-22_093015_K-17_2.txt.tmp-8-1"}, true},
        {{".2026-12-22_093015_k-17_2.TXT.tmp-8-1"}, true},
        {{"2026-12-22_093015_K-17_2.txt.bak", "x2026-12-22_093015_K-17_2.txt"}, false},
    };
    for (const auto &[entries, taken] : cases)
        EXPECT_EQ(RecordNameTaken(entries, name, own), taken) << (entries.empty() ? "" : entries.front());
}

// The journal alone gives back the matrices the window built for the same
// answers: compared with the survey state's own matrix and with one filled
// by hand. Part 2 only with all its 66 answers.
TEST(Leftovers, JournalAloneRebuildsTheMatricesTheWindowBuilt)
{
    struct TCase
    {
        int PartOne;
        int PartTwo;
    };
    for (const TCase c : {TCase{1, 0}, TCase{40, 0}, TCase{66, 0}, TCase{66, 65}, TCase{66, 66}}) {
        SCOPED_TRACE(std::to_string(c.PartOne) + "+" + std::to_string(c.PartTwo));
        TAnswerMatrix windowOne;
        TAnswerMatrix windowTwo;
        const std::string bytes = DrivenJournal(c.PartOne, c.PartTwo, windowOne, windowTwo);
        const TJournalReadResult read = ReadAnswerJournal("j", bytes);
        ASSERT_TRUE(read.Ok()) << read.Refusal.Message();

        const TExamination exam = ExaminationFromJournal("/r/2026-12-22_093015_K-17_2.journal.txt", *read.Journal);
        EXPECT_EQ(exam.PartOne.Matrix.Cells, windowOne.Cells);
        EXPECT_EQ(exam.PartOne.Matrix.Cells, ByHand(c.PartOne, Varied).Cells);
        ASSERT_TRUE(exam.Rebuilt.has_value());
        EXPECT_EQ(exam.Rebuilt->PartOneAnswers, c.PartOne);
        EXPECT_EQ(exam.Rebuilt->PartTwoAnswers, c.PartTwo);
        EXPECT_EQ(exam.PartTwo.has_value(), c.PartTwo == 66);
        if (exam.PartTwo) {
            EXPECT_EQ(exam.PartTwo->Matrix.Cells, windowTwo.Cells);
            EXPECT_EQ(exam.PartTwo->Matrix.Cells, ByHand(66, Reversed).Cells);
        }
        EXPECT_EQ(exam.FileName, "/r/2026-12-22_093015_K-17_2.journal.txt");
        EXPECT_EQ(exam.DateText, "22.12.2026");
        EXPECT_EQ(exam.StartTimeText, "9:30:15");
        EXPECT_EQ(exam.SubjectCode, "K-17");
        EXPECT_EQ(exam.SubjectName, "");
        ASSERT_TRUE(exam.Stamp.has_value());
        EXPECT_EQ(exam.Stamp->SortableText(), "2026-12-22 09:30:15");
    }
}

// A pair answered twice keeps its last answer and counts once; a journal's
// name without a stamp gives no date, start or code; an entry out of range
// (made by hand: the reader lets none through) is passed over.
TEST(Leftovers, JournalRebuildCountsPairsNotLines)
{
    TJournalFile journal;
    journal.Answers = {{1, 1, 1, 2, 9, 100}, {1, 2, 2, 1, 7, 100}, {1, 3, 1, 3, 4, 100},
                       {1, 4, 13, 1, 4, 100}, {1, 5, 4, 4, 4, 100}, {3, 1, 1, 5, 4, 100}, {1, 6, 1, 6, 0, 100}};
    const TExamination exam = ExaminationFromJournal("answers.txt", journal);
    ASSERT_TRUE(exam.Rebuilt.has_value());
    EXPECT_EQ(exam.Rebuilt->PartOneAnswers, 2);
    EXPECT_EQ(exam.Rebuilt->PartTwoAnswers, 0);
    EXPECT_EQ(exam.PartOne.Matrix(2, 1), 7);
    EXPECT_EQ(exam.PartOne.Matrix(1, 2), 3);
    EXPECT_EQ(exam.PartOne.Matrix(1, 3), 4);
    EXPECT_EQ(exam.PartOne.Matrix(3, 1), 6);
    int filled = 0;
    for (const std::uint8_t cell : exam.PartOne.Matrix.Cells)
        filled += cell != 0 ? 1 : 0;
    EXPECT_EQ(filled, 4);
    EXPECT_FALSE(exam.Stamp.has_value());
    EXPECT_EQ(exam.DateText + exam.StartTimeText + exam.SubjectCode, "");
}
