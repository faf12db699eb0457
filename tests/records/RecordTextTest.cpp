/*
 * Holds two writers to exact bytes: a results record flattened to text, and the answer journal's
 * header and lines. The journal lines are also joined under their header and parsed by the reader,
 * so a change of format on one side alone fails here.
 */
#include "records/JournalFormat.h"
#include "records/RecordReader.h"
#include "records/RecordText.h"

#include "survey/ResultsRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RecordText, EveryEntryEndsWithCrLf)
{
    TResultsRecord record;
    EXPECT_EQ(RecordText(record), "");
    record.Add("a");
    // An entry may hold a line break of its own: three entries are counted, yet the text has four
    // CR LF, the last from the empty entry.
    record.Add("b\r\nc");
    record.Add("");
    EXPECT_EQ(record.Count(), 3);
    EXPECT_EQ(RecordText(record), "a\r\nb\r\nc\r\n\r\n");
}

// The journal's lines byte for byte, and read back by the journal reader to
// the values they were written from.
TEST(JournalFormat, LinesAreWrittenAsTheReaderReadsThem)
{
    EXPECT_EQ(JournalHeaderLine(), "Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n");
    const std::vector<std::pair<TJournalAnswer, std::string>> cases{
        {{1, 1, 1, 2, 9, 3250}, "1\t1\t1\t2\t9\t3250\r\n"},
        {{2, 66, 12, 11, 1, 0}, "2\t66\t12\t11\t1\t0\r\n"},
        {{1, 5, 3, 7, 5, 86'400'123}, "1\t5\t3\t7\t5\t86400123\r\n"},
        {{1, 6, 4, 8, 4, -20}, "1\t6\t4\t8\t4\t0\r\n"}, // a clock that went back
    };
    std::string journal = JournalHeaderLine();
    for (const auto &[answer, line] : cases) {
        EXPECT_EQ(JournalLine(answer), line);
        journal += JournalLine(answer);
    }
    const TJournalReadResult read = ReadAnswerJournal("j", journal);
    // These two checks end the test before Journal is dereferenced or its answers are indexed by
    // case.
    ASSERT_TRUE(read.Ok()) << read.Refusal.Message();
    ASSERT_EQ(read.Journal->Answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TJournalAnswer &written = cases[i].first;
        const TJournalEntry &back = read.Journal->Answers[i];
        EXPECT_EQ(back.Part, written.Part);
        EXPECT_EQ(back.PairOrdinal, written.Pair);
        EXPECT_EQ(back.LeftFactor, written.LeftFactor);
        EXPECT_EQ(back.RightFactor, written.RightFactor);
        EXPECT_EQ(back.Score, written.Score);
        // A negative time is written as 0, so -20 comes back as 0, while 86400123, past a full
        // day, comes back whole.
        EXPECT_EQ(back.Milliseconds, written.Milliseconds < 0 ? 0 : written.Milliseconds);
    }
}
