/*
 * Feeds record and journal texts to the readers and checks what comes back: the values as stored,
 * or a refusal with the file, the line and a part of the reason. Good records come from the driven
 * survey fixture; bad ones are made from them by cutting the text into lines, changing one and
 * joining them again, so a test case differs from a readable record in a known place. The
 * examination identities, the stamp and kind taken from a file name, and the text helpers for
 * messages and numbers are checked alongside. Line numbers count from 1, and 0 means the whole
 * file is at fault.
 */
#include "records/RecordReader.h"

#include "records/TextScan.h"
#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace ReportFixtures;

namespace {

// The stamp in this name, 09:30:15, differs from the start time inside the driven record, 9:36:00,
// so a test can tell which of the two sources a value came from.
const std::string FileName = "2026-12-22_093015_K-17.txt";

// A score for each pair within 1 to 9: the remainder is 0 to 8, plus 1. Pair (1, 2) gives 13 % 9 +
// 1 = 5 and pair (1, 3) gives 16 % 9 + 1 = 8, so cells put in the wrong place show up in a
// comparison.
int Varied(int i, int j)
{
    return (i * 7 + j * 3) % 9 + 1;
}

// One score for every pair of part 2; the mirror cell is then 7. It keeps part 2 unlike part 1, so
// that mixing up the two matrices fails a test.
int Three(int, int)
{
    return 3;
}

// Both parts answered, 39 lines: nine of registration and counts, part 1's matrix title and twelve
// rows (10 to 22), part 2's duration and matrix (23 to 37), then the end title and time. The line
// numbers used in the tests below rest on this layout.
std::string CompleteRecord(const std::string &code = "K-17", const std::string &name = "Иванов И.И.")
{
    return DrivenRecord(code, name, Varied, TScoreOf(Three));
}

// Cuts a text into lines without their breaks. The text must end in "\r\n": the last break plus 2
// is then the text's size, which ends the loop. The driven records meet this; a text with bare
// "\n" or a cut last line must not be passed here.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The reverse of Lines: every line, the last included, gets a line end, so joining the unchanged
// lines with the default gives the same bytes back. Another `lineEnd` makes the copy an editor
// would save.
std::string Joined(const std::vector<std::string> &lines, const std::string &lineEnd = "\r\n")
{
    std::string text;
    for (const std::string &line : lines)
        text += line + lineEnd;
    return text;
}

// The complete record with line `number` (1-based) replaced.
std::string WithLine(int number, const std::string &text)
{
    // Built afresh on each call, so changes never add up. A number outside the record makes at()
    // throw and not quietly test an unchanged record.
    std::vector<std::string> lines = Lines(CompleteRecord());
    lines.at(static_cast<std::size_t>(number - 1)) = text;
    return Joined(lines);
}

} // namespace

TEST(RecordReader, ReadsADrivenExaminationExactlyAsStored)
{
    // Outer blanks in the code and a name of blanks alone: the reader has to hand both back
    // untrimmed.
    const std::string code = "  K 17 ";
    const std::string name = "   ";
    const TRecordReadResult result = ReadRecord(FileName, CompleteRecord(code, name));
    // ASSERT, since the examination is dereferenced next and a refused record has none; the same
    // holds for part 2 further down.
    ASSERT_TRUE(result.Ok()) << result.Refusal.Message();
    const TExamination &exam = *result.Examination;
    EXPECT_EQ(exam.FileName, FileName);
    EXPECT_EQ(exam.DateText, "22.12.2026");
    EXPECT_EQ(exam.SubjectCode, code);
    EXPECT_EQ(exam.SubjectName, name);
    EXPECT_EQ(exam.StartTimeText, "9:36:00");
    EXPECT_EQ(exam.PartOne.DurationText, "0:05:00");
    EXPECT_EQ(exam.PartOne.DurationSeconds, 300);
    EXPECT_EQ(exam.PartOne.Matrix.Cells, Matrix(Varied).Cells);
    ASSERT_TRUE(exam.Complete());
    EXPECT_EQ(exam.PartTwo->DurationText, "0:05:00");
    EXPECT_EQ(exam.PartTwo->Matrix.Cells, Uniform(3).Cells);
    EXPECT_FALSE(exam.EndTimeText.empty());
    // The stamp is the file name's 9:30:15, while the start text above is the record's own
    // 9:36:00; neither is derived from the other.
    ASSERT_TRUE(exam.Stamp.has_value());
    EXPECT_EQ(exam.Stamp->SortableText(), "2026-12-22 09:30:15");
}

TEST(RecordReader, ReadsAnInterruptedExaminationAsIncomplete)
{
    const std::string text = DrivenRecord("K-17", "Петров П.П.", Varied, std::nullopt);
    ASSERT_EQ(Lines(text).size(), 22u);
    const TRecordReadResult result = ReadRecord(FileName, text);
    ASSERT_TRUE(result.Ok()) << result.Refusal.Message();
    EXPECT_FALSE(result.Examination->Complete());
    EXPECT_EQ(result.Examination->PartOne.Matrix.Cells, Matrix(Varied).Cells);
    EXPECT_TRUE(result.Examination->EndTimeText.empty());
}

TEST(RecordReader, ToleratesWhatEditorsAndCopiesDoToTheFile)
{
    const std::vector<std::string> lines = Lines(CompleteRecord());
    for (const std::string &text : {Joined(lines, "\n"), "\xEF\xBB\xBF" + Joined(lines), Joined(lines) + "\r\n\r\n"}) {
        const TRecordReadResult result = ReadRecord(FileName, text);
        EXPECT_TRUE(result.Ok()) << result.Refusal.Message();
    }
}

// Copies of one record agree on the examination's identity whatever their
// file names, code pages and line ends; any change of what was examined
// (who, when, one answer, a part missing) makes another examination.
TEST(ExaminationIdentity, SameForCopiesOtherForAnotherExamination)
{
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a lambda
    // that returns a string. A refused text gives an empty string, which would pass as "not equal"
    // among the others; the EXPECT makes that case fail all the same.
    const auto identity = [](const std::string &file, const std::string &text) {
        const TRecordReadResult read = ReadRecord(file, text);
        EXPECT_TRUE(read.Ok()) << read.Refusal.Message();
        return read.Ok() ? ExaminationIdentity(*read.Examination) : std::string();
    };
    const std::string record = CompleteRecord();
    const std::string original = identity(FileName, record);
    EXPECT_EQ(original.size(), 16u);
    EXPECT_EQ(original.find_first_not_of("0123456789abcdef"), std::string::npos);

    const std::vector<std::string> lines = Lines(record);
    for (const std::string &copy : {Joined(lines, "\n"), "\xEF\xBB\xBF" + record, record + "\r\n"})
        EXPECT_EQ(identity("elsewhere/copy.txt", copy), original);
    // Only the encoding and the file name are changed in the examination already read, so this
    // shows that neither of them enters the identity.
    TRecordReadResult older = ReadRecord(FileName, record);
    older.Examination->Encoding = reWindows1251; // as read from an older program's file
    older.Examination->FileName = "other.txt";
    EXPECT_EQ(ExaminationIdentity(*older.Examination), original);

    // Each entry differs from the original in one respect. In "one answer" the condition i + j ==
    // 3 holds for factors 1 and 2 alone: Varied(1, 2) is 5 and becomes 9. A score that is 9
    // already becomes 1, so the answer changes in either case.
    const std::vector<std::pair<std::string, std::string>> others{
        {"another code", CompleteRecord("K-18")},
        {"another name", CompleteRecord("K-17", "Иванов И.А.")},
        {"another date", WithLine(1, "23.12.2026")},
        {"another start", WithLine(5, "9:30:16")},
        {"another end", WithLine(static_cast<int>(lines.size()), "10:50:00")},
        {"part 1 only", DrivenRecord("K-17", "Иванов И.И.", Varied, std::nullopt)},
        {"one answer", DrivenRecord("K-17", "Иванов И.И.",
                                    [](int i, int j) { return i + j == 3 ? (Varied(i, j) == 9 ? 1 : 9) : Varied(i, j); },
                                    TScoreOf(Three))},
    };
    for (const auto &[what, text] : others)
        EXPECT_NE(identity(FileName, text), original) << what;
}

// A record saved after part 1 is an earlier state of the complete record of
// the same examination (same registration, part 1's duration and answers),
// and of no other; a complete record is no earlier state of anything.
TEST(ExaminationIdentity, EarlierStateIsPartOneOfTheSameExamination)
{
    // Hands back the examination itself, so it is meant for texts that the reader accepts; all
    // those used here are whole records or whole part 1 records.
    const auto read = [](const std::string &text) {
        TRecordReadResult result = ReadRecord(FileName, text);
        EXPECT_TRUE(result.Ok()) << result.Refusal.Message();
        return *result.Examination;
    };
    const TExamination complete = read(CompleteRecord());
    const std::string partOneText = DrivenRecord("K-17", "Иванов И.И.", Varied, std::nullopt);
    const TExamination partOne = read(partOneText);
    // Equal although one of the records has part 2 and an end time: what comes after part 1 does
    // not count in this identity.
    EXPECT_EQ(PartOneIdentity(partOne), PartOneIdentity(complete));
    EXPECT_TRUE(IsEarlierState(partOne, complete));
    EXPECT_FALSE(IsEarlierState(complete, partOne));
    EXPECT_FALSE(IsEarlierState(complete, complete));

    const std::vector<std::string> partOneLines = Lines(partOneText);
    const auto changed = [&](int number, const std::string &text) {
        std::vector<std::string> lines = partOneLines;
        lines.at(static_cast<std::size_t>(number - 1)) = text;
        return Joined(lines);
    };
    const std::vector<std::pair<std::string, std::string>> others{
        {"another code", DrivenRecord("K-18", "Иванов И.И.", Varied, std::nullopt)},
        {"another name", DrivenRecord("K-17", "Иванов И.А.", Varied, std::nullopt)},
        {"another start", changed(5, "9:30:16")},
        {"another part 1 duration", changed(7, "0:59:59")},
        {"one answer", DrivenRecord("K-17", "Иванов И.И.",
                                    [](int i, int j) { return i + j == 3 ? (Varied(i, j) == 9 ? 1 : 9) : Varied(i, j); },
                                    std::nullopt)},
    };
    for (const auto &[what, text] : others)
        EXPECT_FALSE(IsEarlierState(read(text), complete)) << what;
}

TEST(RecordReader, KeepsHostileSubjectTextsAsStored)
{
    // Texts that a spreadsheet, a CSV file or a terminal would give a meaning to: a formula,
    // separators, quotes, a tab, an escape sequence. Reading must not alter them; making them fit
    // for display is a separate step, as PrintableText does for messages.
    for (const std::string name : {"=HYPERLINK(\"http://example.org\")", "+7; -1, @x", "\"quoted\", \"twice\"",
                                   "tab\tinside", "esc\x1b[31mred"}) {
        const TRecordReadResult result = ReadRecord(FileName, CompleteRecord(name, name));
        ASSERT_TRUE(result.Ok()) << result.Refusal.Message();
        EXPECT_EQ(result.Examination->SubjectCode, name);
        EXPECT_EQ(result.Examination->SubjectName, name);
    }
}

// One damaged file and the refusal expected for it. Bytes is a std::string so that it can hold
// zero bytes, Line is 0 when the whole file is meant, and ReasonPart is just a fragment, so the
// rest of the wording may change.
struct TBadFile
{
    const char *What;
    std::string Bytes;
    int Line;
    const char *ReasonPart;
};

TEST(RecordReader, RefusesEveryFaultWithItsLineAndReason)
{
    const std::string good = CompleteRecord();
    const std::vector<std::string> lines = Lines(good);
    const auto firstLines = [&](std::size_t count) {
        return Joined(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)));
    };
    const std::string row1 = lines[10];
    const std::vector<TBadFile> cases{
        {"empty", "", 0, "пуст"},
        {"only line breaks", "\r\n\r\n\r\n", 1, "пустых строк"},
        {"Latin-1 byte in the name", WithLine(3, "Ivanov \xE9"), 3, "UTF-8"},
        {"overlong encoding", WithLine(2, "\xC0\xAF"), 2, "UTF-8"},
        {"encoded surrogate", WithLine(2, "\xED\xA0\x80"), 2, "UTF-8"},
        {"start title", WithLine(4, "Время начала"), 4, "Время начала теста"},
        {"no date", WithLine(1, ""), 1, "даты"},
        {"part 1 duration title", WithLine(6, "Время"), 6, "Часть 1."},
        {"factor count", WithLine(8, "13"), 8, "«12»"},
        {"pair count", WithLine(9, "65"), 9, "«66»"},
        {"part 1 matrix title", WithLine(10, "Часть 1. Важность факторов для выбора новой работы"), 10, "Часть1."},
        {"row of eleven values", WithLine(11, row1.substr(0, 33)), 11, "двенадцать"},
        {"row with a letter", WithLine(12, "  1  0  x" + row1.substr(9)), 12, "двенадцать"},
        {"row with a value 10", WithLine(11, row1.substr(0, 33) + " 10"), 11, "двенадцать"},
        {"row with one blank", WithLine(11, row1.substr(1)), 11, "двенадцать"},
        {"row with a trailing blank", WithLine(11, row1 + " "), 11, "двенадцать"},
        {"diagonal", WithLine(11, "  5" + row1.substr(3)), 11, "диагонал"},
        {"mirror cells", WithLine(13, "  1  1  0" + lines[12].substr(9)), 13, "не 10"},
        {"part 2 matrix title", WithLine(25, "Часть 2."), 25, "Выраженность"},
        {"part 2 mirror cells", WithLine(37, "  6" + lines[36].substr(3)), 37, "не 10"},
        {"end title", WithLine(38, "Время окончания"), 38, "окончания"},
        {"truncated inside part 1", firstLines(15), 16, "обрывается"},
        {"truncated inside part 2", firstLines(30), 31, "обрывается"},
        {"truncated before the end time", firstLines(38), 39, "обрывается"},
        {"cut in the middle of a line", good.substr(0, good.size() - 4), 39, "не завершена"},
        {"extra line", good + "lalala\r\n", 40, "лишняя"},
        {"text file of another kind", "Список покупок\r\nхлеб\r\n", 3, "обрывается"},
        {"binary junk", std::string("\x00\x01\x02\x03\r\n", 6), 2, "обрывается"},
    };
    for (const TBadFile &bad : cases) {
        SCOPED_TRACE(bad.What);
        const TRecordReadResult result = ReadRecord("bad.txt", bad.Bytes);
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.Refusal.FileName, "bad.txt");
        EXPECT_EQ(result.Refusal.Line, bad.Line) << result.Refusal.Message();
        EXPECT_NE(result.Refusal.Reason.find(bad.ReasonPart), std::string::npos) << result.Refusal.Message();
    }
}

TEST(RecordReader, RefusesAHugeFileWithoutParsingIt)
{
    // 100 << 20 is 104857600, the number the refusal has to show.
    const std::string junk(100u << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    const TRecordReadResult whole = ReadRecord("junk.txt", junk);
    // A caller may hold just the first bytes and pass the file's true size apart. The refusal must
    // name that size, not the length of the prefix.
    const TRecordReadResult prefix = ReadRecord("junk.txt", std::string_view(junk).substr(0, RecordSizeLimit + 1),
                                                junk.size());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    for (const TRecordReadResult *result : {&whole, &prefix}) {
        ASSERT_FALSE(result->Ok());
        EXPECT_EQ(result->Refusal.Line, 0);
        EXPECT_NE(result->Refusal.Reason.find("104857600 байт"), std::string::npos) << result->Refusal.Reason;
    }
    // Not a timing test: a parse of 100 MB would take orders of magnitude longer.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(RecordReader, RefusalMessageNamesFileAndLineOnOneLine)
{
    const TReadRefusal refusal{"evil\nname\x1b.txt", 12, "причина"};
    EXPECT_EQ(refusal.Message(), "evil\\x0Aname\\x1B.txt: строка 12: причина");
    const TReadRefusal whole{"a.txt", 0, "файл пуст"};
    EXPECT_EQ(whole.Message(), "a.txt: файл пуст");
}

// Every byte of a control character comes out as \xNN, whatever its encoding:
// the expected texts are spelled out byte by byte, not built by the code.
TEST(PrintableText, EscapesEveryControlAndNothingElse)
{
    struct TCase
    {
        std::string Text;
        std::string Shown;
    };
    // Some literals are split, as in "\x9B" "2J", because a hex escape takes in every hex digit
    // that follows it. The last case holds direct neighbours of the escaped ranges: U+00A0 after
    // U+009F, U+200D before U+200E, U+202F after U+202E.
    const std::vector<TCase> cases{
        {"a\tb\x7F", "a\\x09b\\x7F"},
        {"\xC2\x85next \xC2\x9B" "2J \xC2\x80", "\\xC2\\x85next \\xC2\\x9B" "2J \\xC2\\x80"},      // C1: NEL, CSI, U+0080
        {"\xE2\x80\xAEtxt.exe", "\\xE2\\x80\\xAEtxt.exe"},                                            // RLO
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD"},
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9"}, // isolates
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xD8\\x9C"},                    // LRM, RLM, ALM
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\xE2\\x80\\xA8" "b\\xE2\\x80\\xA9"},                      // line, paragraph separators
        {"\x9B\xFF\xC0\xAF\xED\xA0\x80", "\\x9B\\xFF\\xC0\\xAF\\xED\\xA0\\x80"},  // no UTF-8: lone, overlong, surrogate
        {"\xE2\x80", "\\xE2\\x80"},                                                                  // cut short
        // Printable text stays as it is, neighbours of the controls included.
        {"Иванов И.И. \xC2\xA0\xC2\xA9 \xE2\x80\x8D\xE2\x80\x94\xE2\x80\xAF \xF0\x9F\x98\x80",
         "Иванов И.И. \xC2\xA0\xC2\xA9 \xE2\x80\x8D\xE2\x80\x94\xE2\x80\xAF \xF0\x9F\x98\x80"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(PrintableText(c.Text), c.Shown) << c.Shown;
}

// Checked against the C library's own formatting of the same double.
TEST(FixedText, WritesEveryDigitOfAnyFiniteDouble)
{
    for (const double value : {1e70, -1.7976931348623157e308, 86400000.0 / 1000, 0.125, -0.001}) {
        for (const int decimals : {0, 2, 4}) {
            // Room for the longest case: the largest double has 309 digits, and with the sign, the
            // point and 4 decimals that makes 315 characters.
            std::vector<char> expected(400);
            std::snprintf(expected.data(), expected.size(), "%.*f", decimals, value);
            std::string reference(expected.data());
            // The C library keeps the sign of a value that rounds to zero, and FixedText does not:
            // -0.001 with 2 decimals is "-0.00" there and "0.00" here. With 4 decimals it is
            // "-0.0010", which has a digit other than 0 and keeps its minus.
            if (reference.find_first_not_of("-0.") == std::string::npos && reference.front() == '-')
                reference.erase(0, 1);
            const std::string text = FixedText(value, decimals);
            EXPECT_EQ(text, reference) << value << " " << decimals;
            EXPECT_EQ(text.find('\0'), std::string::npos);
        }
    }
    // Infinity and NaN have no digits to write and give an empty text, so a caller has to expect
    // one.
    EXPECT_EQ(FixedText(std::numeric_limits<double>::infinity(), 2), "");
    EXPECT_EQ(FixedText(std::numeric_limits<double>::quiet_NaN(), 2), "");
}

TEST(RecordReader, StampComesFromTheFileNameOnly)
{
    struct TCase
    {
        const char *Name;
        const char *Sortable; // null: no stamp
    };
    // Only the last component of a path counts, after either kind of slash; hence the last case,
    // with a stamp in a folder's name, gives none. A stamp also needs a real date and time (29
    // February in 2024 but not in 2023, no hour 24), the exact separators, and something after the
    // time.
    const std::vector<TCase> cases{
        {"2026-12-22_093015_K-17.txt", "2026-12-22 09:30:15"},
        {"/home/u/Documents/TORVEL.12Viri/2024-02-29_235959_subject_2.txt", "2024-02-29 23:59:59"},
        {"C:\\Users\\u\\2025-01-01_000000_x.txt", "2025-01-01 00:00:00"},
        {"2023-02-29_120000_x.txt", nullptr},
        {"2026-13-01_120000_x.txt", nullptr},
        {"2026-12-22_246000_x.txt", nullptr},
        {"2026-12-22-093015_x.txt", nullptr},
        {"2026-12-22_093015.txt", nullptr},
        {"results.txt", nullptr},
        {"2026-12-22_093015_x.txt/../other.txt", nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TRecordStamp> stamp = StampFromFileName(c.Name);
        if (c.Sortable == nullptr) {
            EXPECT_FALSE(stamp.has_value());
        } else {
            ASSERT_TRUE(stamp.has_value());
            EXPECT_EQ(stamp->SortableText(), c.Sortable);
        }
    }
    // Stamps compare in order of time: 2 January comes before 10 January.
    EXPECT_LT(*StampFromFileName("2026-01-02_000000_a.txt"), *StampFromFileName("2026-01-10_000000_a.txt"));
}

TEST(RecordReader, DurationSecondsFromTheRegionalText)
{
    // Three fields, split by colons or dots, make the seconds: 1.02.03 is 3600 + 120 + 3 = 3723.
    // Hours may pass 24, but 61 minutes give no value. With a before-noon mark, in front or
    // behind, hour 12 counts as 0, so 12:01:05 AM is 65.
    const std::vector<std::pair<std::string, std::optional<int>>> cases{
        {"0:05:00", 300},   {"00:00:00", 0},     {"1.02.03", 3723},  {"25:00:01", 90001},
        {"12:01:05 AM", 65}, {"ДП 12:00:59", 59}, {"0:61:00", std::nullopt},
        {"1:02", std::nullopt}, {"долго", std::nullopt}, {"1:02:03:04", std::nullopt},
    };
    for (const auto &[text, seconds] : cases) {
        std::string record = WithLine(7, text);
        const TRecordReadResult result = ReadRecord(FileName, record);
        // A duration that cannot be turned into seconds does not refuse the record: the seconds
        // stay empty and the text is kept as it was.
        ASSERT_TRUE(result.Ok()) << text << ": " << result.Refusal.Message();
        EXPECT_EQ(result.Examination->PartOne.DurationSeconds, seconds) << text;
        EXPECT_EQ(result.Examination->PartOne.DurationText, text);
    }
}

TEST(RecordReader, ClassifiesTheFilesOfTheFolder)
{
    // A journal's name ends in ".txt" too, so the longer ending has to win over the record's. Case
    // is ignored, and a leading dot keeps ".hidden.txt" from being a record.
    const std::vector<std::pair<std::string, TFolderFileKind>> cases{
        {"2026-12-22_093015_K-17.txt", fkRecord},
        {"notes.TXT", fkRecord},
        {"2026-12-22_093015_K-17.journal.txt", fkAnswerJournal},
        {"dir/2026-12-22_093015_K-17.Journal.TXT", fkAnswerJournal},
        {".2026-12-22_093015_K-17.txt.tmp-4242-1", fkTemporary},
        {".hidden.txt", fkOther},
        {"scores.csv", fkOther},
        {"report.pdf", fkOther},
        {"txt", fkOther},
        {"", fkOther},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(ClassifyFolderFile(name), kind) << name;
    EXPECT_EQ(JournalFileNameFor("/r/2026-12-22_093015_K-17.txt"), "/r/2026-12-22_093015_K-17.journal.txt");
    EXPECT_EQ(ClassifyFolderFile(JournalFileNameFor("a.txt")), fkAnswerJournal);
}

TEST(AnswerJournal, FindsTheColumnsByTheirNames)
{
    // The same three answers in four shapes. In the semicolon form the heading "Время, мс" holds a
    // comma, which must not split it. The comma form has its columns in reverse, so reading by
    // position would fail. The last has no heading and takes the questionnaire's order, with an
    // empty line passed over.
    const std::vector<std::string> journals{
        // As the questionnaire writes it.
        "Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n1\t1\t1\t2\t9\t1500\r\n1\t2\t1\t3\t5\t820\r\n"
        "2\t1\t1\t2\t1\t2000\r\n",
        "Часть;Пара;Левый фактор;Правый фактор;Оценка;Время, мс\r\n1;1;1;2;9;1500\r\n1;2;1;3;5;820\r\n"
        "2;1;1;2;1;2000\r\n",
        "ms,score,right,left,pair,part\n1500,9,2,1,1,1\n820,5,3,1,2,1\n2000,1,2,1,1,2\n",
        "1 1 1 2 9 1500\n1 2 1 3 5 820\n\n2 1 1 2 1 2000\n",
    };
    for (const std::string &text : journals) {
        SCOPED_TRACE(text);
        const TJournalReadResult result = ReadAnswerJournal("j.journal.txt", text);
        ASSERT_TRUE(result.Ok()) << result.Refusal.Message();
        const std::vector<TJournalEntry> &a = result.Journal->Answers;
        ASSERT_EQ(a.size(), 3u);
        EXPECT_EQ(a[1].Part, 1);
        EXPECT_EQ(a[1].PairOrdinal, 2);
        EXPECT_EQ(a[1].LeftFactor, 1);
        EXPECT_EQ(a[1].RightFactor, 3);
        EXPECT_EQ(a[1].Score, 5);
        EXPECT_DOUBLE_EQ(a[1].Milliseconds, 820);
        EXPECT_EQ(a[2].Part, 2);
        EXPECT_EQ(a[2].Score, 1);
    }
}

TEST(AnswerJournal, PassesOverALineCutShortAndRefusesABadOne)
{
    const std::string header = "part\tpair\tleft\tright\tscore\tms\r\n";
    // The last line has all six fields and its time, 8, is a valid number; the missing line break
    // alone shows that it was cut. It is dropped and the answer before it is kept.
    const TJournalReadResult cut = ReadAnswerJournal("j", header + "1\t1\t1\t2\t9\t1500\r\n1\t2\t1\t3\t5\t8");
    ASSERT_TRUE(cut.Ok());
    EXPECT_EQ(cut.Journal->Answers.size(), 1u);

    for (const std::string line : {"1\t1\t1\t2\t10\t1500", "3\t1\t1\t2\t5\t1500", "1\t1\t2\t2\t5\t1500",
                                   "1\t67\t1\t2\t5\t1500", "1\t1\t1\t2\t5\t-1", "1\t1\t1\t2\t5", "1\t1\t1\t2\t5\tx"}) {
        const TJournalReadResult bad = ReadAnswerJournal("j", header + "1\t1\t1\t2\t9\t1500\r\n" + line + "\r\n");
        ASSERT_FALSE(bad.Ok()) << line;
        EXPECT_EQ(bad.Refusal.Line, 3) << line;
    }
    // Times: a year at most, finite; the line is named.
    for (const std::string time : {"inf", "INFINITY", "nan", "1e70", "31536000000.5", "1e309"}) {
        const TJournalReadResult bad = ReadAnswerJournal("j", header + "1\t1\t1\t2\t9\t1500\r\n1\t2\t1\t3\t5\t" + time + "\r\n");
        ASSERT_FALSE(bad.Ok()) << time;
        EXPECT_EQ(bad.Refusal.Line, 3) << time;
    }
    // Both ends of the range are allowed: 0, and 365 days * 86400 s * 1000 = 31536000000 ms. Half
    // a millisecond more is refused above.
    const TJournalReadResult year = ReadAnswerJournal("j", header + "1\t1\t1\t2\t9\t31536000000\r\n1\t2\t1\t3\t5\t0\r\n");
    ASSERT_TRUE(year.Ok()) << year.Refusal.Message();
    EXPECT_DOUBLE_EQ(year.Journal->Answers[0].Milliseconds, 31536000000);

    const TJournalReadResult unknown = ReadAnswerJournal("j", "a\tb\tc\r\n1\t2\t3\r\n");
    ASSERT_FALSE(unknown.Ok());
    EXPECT_EQ(unknown.Refusal.Line, 1);
}
