// Any bytes as an answer journal: the journal reader either refuses them with
// a reason on one line, or gives answers within the journal's columns'
// ranges; those answers then go with a fixed complete examination through the
// profile's answer times and the text summary (FuzzChecks.h). The CSV
// exports take no journal: they are checked once, for that examination.
#include "tests/fuzz/FuzzChecks.h"
#include "tests/support/ReportFixtures.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// A complete examination as the questionnaire writes it, read back.
const TExamination &Examination()
{
    static const TExamination exam = [] {
        const auto graded = [](int i, int j) { return 5 + (j - i) % 5; };
        const std::string bytes = ReportFixtures::DrivenRecord("К-17", "Иванова А.Б.", graded, graded);
        const TRecordReadResult read = ReadRecord("2026-12-22_093015_K-17.txt", bytes);
        FuzzChecks::Check(read.Ok(), "the fixed examination is read");
        FuzzChecks::CheckCsvExports(*read.Examination);
        return *read.Examination;
    }();
    return exam;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const TJournalReadResult result = ReadAnswerJournal("2026-12-22_093015_K-17.journal.txt", bytes);
    if (!result.Ok()) {
        FuzzChecks::CheckRefusal(result.Refusal);
        return 0;
    }
    const TJournalFile &journal = *result.Journal;
    for (const TJournalEntry &answer : journal.Answers) {
        FuzzChecks::Check(answer.Part >= 1 && answer.Part <= 2 && answer.PairOrdinal >= 1
                              && answer.PairOrdinal <= ProfilePairs && answer.LeftFactor >= 1
                              && answer.LeftFactor <= ProfileFactors && answer.RightFactor >= 1
                              && answer.RightFactor <= ProfileFactors && answer.LeftFactor != answer.RightFactor
                              && answer.Score >= 1 && answer.Score <= 9 && answer.Milliseconds >= 0,
                          "an answer read from a journal is within its columns' ranges");
    }
    for (const int part : {1, 2}) {
        int count = 0;
        for (const TJournalEntry &answer : journal.Answers)
            count += answer.Part == part ? 1 : 0;
        const auto times = ComputeAnswerTimes(journal, part);
        FuzzChecks::Check(times.has_value() == (count > 0), "a part has answer times when it has answers");
        if (times) {
            FuzzChecks::Check(times->Count == count, "the answer times count the part's answers");
            FuzzChecks::Check(times->UnderOneSecond >= 0 && times->UnderOneSecond <= count,
                              "answers under a second are some of the part's answers");
            FuzzChecks::Check(!(times->FastestMs > times->MedianMs), "the fastest answer is no slower than the median");
        }
    }
    FuzzChecks::CheckProfileAndSummary(Examination(), &journal);
    return 0;
}
