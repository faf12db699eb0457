// The group's text model says undefined figures in words and shows stored
// texts as they are.
#include "profile/GroupText.h"

#include "records/RecordReader.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

using namespace ReportFixtures;

namespace {

TExamination Read(const std::string &code, const TScoreOf &partOne, const std::optional<TScoreOf> &partTwo,
                  const std::string &file)
{
    const TRecordReadResult read = ReadRecord(file, DrivenRecord(code, file, partOne, partTwo));
    EXPECT_TRUE(read.Ok()) << read.Refusal.Message();
    return *read.Examination;
}

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// Two subjects who answer 5 everywhere in part 1 and one who took part 2:
// u and W have nothing to stand on, part 2 has one subject, a careful
// subject's part 2 has no finite Bradley-Terry fit, and the consistent AIJ
// matrix has CR 0. A code holding "%1" is shown as stored.
TEST(GroupText, UndefinedFiguresAreSaidInWords)
{
    const TScoreOf five = [](int, int) { return 5; };
    const TGroupFigures group = ComputeGroup({Read("%1", five, TScoreOf(CarefulScore), "a.txt"),
                                              Read("%1", five, std::nullopt, "b.txt")});
    const std::string text = GroupTextSummary(BuildGroupText(group));
    for (const char *expected : {
             "Часть 1, n: 2",
             "Часть 2, n: 1",
             "код «%1» у 2 разных обследований: a.txt, b.txt",
             "согласие u Кендалла не определено",
             "проверка согласия не проводится",
             "конкордация W не определена: у каждого обследованного все 12 сумм равны",
             "Часть 2: одно обследование - SD, интервалы и конкордация W не определены",
             "конкордация W не определена: нужно не меньше двух обследований",
             "CR = 0,000 ",
             "конечной оценки нет - фактор(ы) 1, 2, 3, 4 ни разу не уступили",
         })
        EXPECT_TRUE(Has(text, expected)) << expected << "\n" << text;
    EXPECT_FALSE(Has(text, "-0,0")) << text;
    EXPECT_FALSE(Has(text, "nan")) << text;
}

// Against norms whose SD is 0 a share has no z or sten; a part the norms
// lack is named, and norms of few subjects are said to be rough.
TEST(GroupText, NormScoresSayWhatIsMissing)
{
    const TExamination subject = Read("K", RandomPresses(1), TScoreOf(RandomPresses(2)), "k.txt");
    const TNorms norms = BuildNorms({Read("A", [](int, int) { return 5; }, std::nullopt, "a.txt"),
                                     Read("B", [](int, int) { return 5; }, std::nullopt, "b.txt")},
                                    "2026-12-26");
    const std::string text = NormScoresSummary(BuildNormScoresText(ScoreAgainstNorms(subject, norms), norms));
    for (const char *expected : {"Нормы составлены: 2026-12-26", "Часть 1, n нормы: 2",
                                 "Часть 1: в норме всего 2 обследованных (меньше 100)",
                                 "Часть 2: в нормах нет этой части"})
        EXPECT_TRUE(Has(text, expected)) << expected << "\n" << text;
    // Every z and sten of part 1 is "-": the norm's SD is 0.
    const TNormScoresText model = BuildNormScoresText(ScoreAgainstNorms(subject, norms), norms);
    ASSERT_EQ(model.Tables.size(), 1u);
    for (const auto &row : model.Tables[0].Rows) {
        EXPECT_EQ(PhraseText(row[2]), "-");
        EXPECT_EQ(PhraseText(row[3]), "-");
    }
}
