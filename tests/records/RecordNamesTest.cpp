#include "records/RecordNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A time of day as the clock gives it: a fraction of a day.
double At(int hours, int minutes, double seconds)
{
    return ((hours * 60 + minutes) * 60 + seconds) / 86'400.0;
}

} // namespace

// Every name the store writes is written from a stamp and read back to the
// same stamp by the one rule; the expected names are spelled out by hand.
TEST(RecordNames, TheStoresNamesCarryTheirStampBack)
{
    struct TCase
    {
        TDate Date;
        double Time;
        const char *Code;
        int Counter;
        const char *Record;
        const char *Journal;
        const char *Sortable;
    };
    const std::vector<TCase> cases{
        {{2026, 12, 22}, At(9, 30, 15), "K-17", 1, "2026-12-22_093015_K-17.txt",
         "2026-12-22_093015_K-17.journal.txt", "2026-12-22 09:30:15"},
        {{2026, 12, 22}, At(9, 30, 15), "K-17", 2, "2026-12-22_093015_K-17_2.txt",
         "2026-12-22_093015_K-17_2.journal.txt", "2026-12-22 09:30:15"},
        {{2024, 2, 29}, At(0, 0, 0), "subject", 9999, "2024-02-29_000000_subject_9999.txt",
         "2024-02-29_000000_subject_9999.journal.txt", "2024-02-29 00:00:00"},
        // To the nearest millisecond, then the milliseconds dropped.
        {{2024, 3, 5}, At(10, 2, 54.9996), "K2", 1, "2024-03-05_100255_K2.txt", "2024-03-05_100255_K2.journal.txt",
         "2024-03-05 10:02:55"},
        {{2024, 3, 5}, At(10, 2, 54.9994), "K2", 1, "2024-03-05_100254_K2.txt", "2024-03-05_100254_K2.journal.txt",
         "2024-03-05 10:02:54"},
        // The last moment of a day stays in that day.
        {{2025, 12, 31}, At(23, 59, 59.9996), "x", 1, "2025-12-31_235959_x.txt", "2025-12-31_235959_x.journal.txt",
         "2025-12-31 23:59:59"},
        {{2025, 1, 1}, std::nan(""), "Иванов", 3, "2025-01-01_000000_Иванов_3.txt",
         "2025-01-01_000000_Иванов_3.journal.txt", "2025-01-01 00:00:00"},
        // A clock out of its range: the time is held within the day.
        {{2025, 1, 1}, -0.25, "x", 1, "2025-01-01_000000_x.txt", "2025-01-01_000000_x.journal.txt",
         "2025-01-01 00:00:00"},
        {{2025, 1, 1}, 1.5, "x", 1, "2025-01-01_235959_x.txt", "2025-01-01_235959_x.journal.txt",
         "2025-01-01 23:59:59"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Record);
        const TRecordStamp stamp = StampOf(c.Date, c.Time);
        const std::string stem = RecordStem(stamp, c.Code);
        const std::string name = RecordFileName(stem, c.Counter);
        EXPECT_EQ(name, c.Record);
        EXPECT_EQ(JournalFileNameFor(name), c.Journal);
        EXPECT_EQ(stamp.SortableText(), c.Sortable);
        ASSERT_TRUE(StampFromFileName(name).has_value());
        EXPECT_EQ(*StampFromFileName(name), stamp);
        EXPECT_EQ(*StampFromFileName(JournalFileNameFor(name)), stamp);
        EXPECT_EQ(ClassifyFolderFile(name), fkRecord);
        EXPECT_EQ(ClassifyFolderFile(JournalFileNameFor(name)), fkAnswerJournal);
        EXPECT_EQ(ClassifyFolderFile(TemporaryFilePrefix(name) + "4242-1"), fkTemporary);
        // Read back: the stem and counter, the journal's record, the temporary's target and writer.
        const std::optional<TRecordNameParts> parts = RecordNameParts(name);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->Stem, stem);
        EXPECT_EQ(parts->Counter, c.Counter);
        EXPECT_EQ(RecordFileNameForJournal(c.Journal), name);
        const std::optional<TTemporaryName> temporary = TemporaryNameParts(TemporaryFilePrefix(name) + "4242-17");
        ASSERT_TRUE(temporary.has_value());
        EXPECT_EQ(temporary->TargetName, name);
        EXPECT_EQ(temporary->WriterProcess, 4242U);
    }
}

// Only the store's own temporary names give a target and a writer; a counter
// the store never writes ("_1", "_02", beyond 9999) is part of the stem.
TEST(RecordNames, TemporaryAndCounterAreReadOnlyFromTheStoresOwnShapes)
{
    for (const char *name : {".a.txt.tmp-", ".a.txt.tmp-12", ".a.txt.tmp-12-", ".a.txt.tmp--1", ".a.txt.tmp-1x-2",
                             ".a.txt.tmp-1-2-3", "a.txt.tmp-1-2", "..tmp-1-2", ".tmp-1-2", ".a.txt.tmp-+1-2",
                             ".a.txt.tmp-12345678901234567890-1"})
        EXPECT_FALSE(TemporaryNameParts(name).has_value()) << name;
    const std::optional<TTemporaryName> nested = TemporaryNameParts("/r/.a.tmp-1-2.txt.tmp-77-3");
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->TargetName, "a.tmp-1-2.txt");
    EXPECT_EQ(nested->WriterProcess, 77U);

    const std::vector<std::tuple<std::string, std::string, int>> counters{
        {"s_1.txt", "s_1", 1},     {"s_02.txt", "s_02", 1}, {"s_10000.txt", "s_10000", 1},
        {"s_9999.TXT", "s", 9999}, {"_2.txt", "_2", 1},     {"s__3.txt", "s_", 3},
    };
    for (const auto &[name, stem, counter] : counters) {
        const std::optional<TRecordNameParts> parts = RecordNameParts(name);
        ASSERT_TRUE(parts.has_value()) << name;
        EXPECT_EQ(parts->Stem, stem) << name;
        EXPECT_EQ(parts->Counter, counter) << name;
    }
    EXPECT_FALSE(RecordNameParts("s.csv").has_value());
    EXPECT_FALSE(RecordNameParts(".txt").has_value());
}

// A date no clock gives still makes a name of the same shape, each field held
// to its width; the reader takes no stamp from it, and the file is still a
// record.
TEST(RecordNames, ImpossibleDatesKeepTheNamesShape)
{
    const std::vector<std::pair<TRecordStamp, std::string>> cases{
        {{12345, 13, 0, 0, 0, 0}, "9999-13-00_000000_x"},
        {{-1, 2, 30, 12, 0, 0}, "0000-02-30_120000_x"},
        {{2026, 100, 100, 0, 0, 0}, "2026-99-99_000000_x"},
    };
    for (const auto &[stamp, stem] : cases) {
        EXPECT_EQ(RecordStem(stamp, "x"), stem);
        EXPECT_FALSE(StampFromFileName(RecordFileName(stem, 1)).has_value()) << stem;
        EXPECT_EQ(ClassifyFolderFile(RecordFileName(stem, 1)), fkRecord) << stem;
    }
}

// One journal-name rule for the store and the reader: the record's ".txt" is
// matched without case, so that a record whose extension a copy spelled
// "TXT" still finds its journal; the folder in front is kept.
TEST(RecordNames, JournalNameReplacesTheExtensionWhateverItsCase)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2026-12-22_093015_K-17.txt", "2026-12-22_093015_K-17.journal.txt"},
        {"2026-12-22_093015_K-17.TXT", "2026-12-22_093015_K-17.journal.txt"},
        {"/r/a_2.Txt", "/r/a_2.journal.txt"},
        {"C:\\r\\a.txt", "C:\\r\\a.journal.txt"},
        {"notes", "notes.journal.txt"},
        {".txt", ".journal.txt"},
    };
    for (const auto &[record, journal] : cases)
        EXPECT_EQ(JournalFileNameFor(record), journal) << record;
    EXPECT_EQ(TemporaryFilePrefix("a.txt"), ".a.txt.tmp-");
}
