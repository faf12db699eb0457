#include "profile/ReportExports.h"

#include "profile/Profile.h"
#include "profile/ProfileText.h"
#include "records/Leftovers.h"
#include "records/RecordReader.h"
#include "survey/SurveyTexts.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace ReportFixtures;

namespace {

using TTable = std::vector<std::vector<std::string>>;

// A reader of standard CSV, independent of the writer: quoted fields with
// doubled quotes, CR LF row ends. Expects the byte order mark first.
TTable ParseCsv(const std::string &text, char separator)
{
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    TTable rows(1);
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    for (std::size_t i = 3; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            EXPECT_TRUE(field.empty() && !wasQuoted) << "quote inside an unquoted field";
            quoted = wasQuoted = true;
        } else if (c == separator) {
            rows.back().push_back(field);
            field.clear();
            wasQuoted = false;
        } else if (c == '\r') {
            EXPECT_EQ(text.at(i + 1), '\n');
            rows.back().push_back(field);
            field.clear();
            wasQuoted = false;
            ++i;
            if (i + 1 < text.size())
                rows.emplace_back();
        } else {
            field += c;
        }
    }
    EXPECT_FALSE(quoted);
    return rows;
}

std::size_t Column(const TTable &table, const std::string &name)
{
    for (std::size_t i = 0; i < table.at(0).size(); ++i) {
        if (table[0][i] == name)
            return i;
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
}

TExamination Examination(const std::string &file, const std::string &name, const TScoreOf &one,
                         const std::optional<TScoreOf> &two)
{
    const TRecordReadResult read = ReadRecord(file, DrivenRecord("K-1", name, one, two));
    EXPECT_TRUE(read.Ok()) << read.Refusal.Message();
    return read.Ok() ? *read.Examination : TExamination{};
}

int Nine(int, int)
{
    return 9;
}
int Five(int, int)
{
    return 5;
}

} // namespace

TEST(CsvField, QuotesAndGuards)
{
    const TCsvOptions comma;
    const TCsvOptions semicolon{';', ','};
    const TCsvOptions bare{',', '.', false}; // for statistics programs: no guard
    struct TCase
    {
        std::string Text;
        const TCsvOptions &Options;
        std::string Expected;
    };
    const std::vector<TCase> cases{
        {"Иванов И.И.", comma, "Иванов И.И."},
        {"", comma, ""},
        {"a,b", comma, "\"a,b\""},
        {"a,b", semicolon, "a,b"},
        {"a;b", semicolon, "\"a;b\""},
        {"say \"hi\"", comma, "\"say \"\"hi\"\"\""},
        {"two\r\nlines", comma, "\"two\r\nlines\""},
        {"=1+2", comma, "'=1+2"},
        {"+7 900", comma, "'+7 900"},
        {"-17", comma, "'-17"},
        {"@SUM(A1)", comma, "'@SUM(A1)"},
        {"\tx", comma, "'\tx"},
        {"\rx", comma, "\"'\rx\""},
        {"=HYPERLINK(\"http://example.org\",\"x\")", comma, "\"'=HYPERLINK(\"\"http://example.org\"\",\"\"x\"\")\""},
        {"a=b", comma, "a=b"},
        {" =x", comma, " =x"},
        // Unguarded, a text stays as it is; quoting still keeps the row whole.
        {"+7", bare, "+7"},
        {"+7", comma, "'+7"},
        {"=1+2", bare, "=1+2"},
        {"-17", bare, "-17"},
        {"@x", bare, "@x"},
        {"=a,b", bare, "\"=a,b\""},
        {"\rx", bare, "\"\rx\""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(CsvTextField(c.Text, c.Options), c.Expected) << c.Text;
}

// A character that needs quotes is found wherever it stands in a long field
// (the fields are scanned eight characters at a time), and the separator of
// the other kind, a byte above 0x7F or one next to a quote's code never is.
TEST(CsvField, FindsACharacterThatNeedsQuotesAtEveryPlace)
{
    const TCsvOptions comma;
    const TCsvOptions semicolon{';', ','};
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (std::size_t at = 0; at < plain.size(); ++at) {
        for (const char c : {',', ';', '"', '\r', '\n', '!', '#', '\x80', '\xA2', '\xFF'}) {
            std::string text = plain.substr(0, at) + c + plain.substr(at);
            const TCsvOptions &options = at % 2 ? comma : semicolon;
            const bool quoted = c == options.Separator || c == '"' || c == '\r' || c == '\n';
            std::string expected = text;
            if (at == 0 && c == '\r')
                expected.insert(0, "'");
            if (quoted) {
                for (std::size_t i = expected.find('"'); i != std::string::npos; i = expected.find('"', i + 2))
                    expected.insert(i, "\"");
                expected = "\"" + expected + "\"";
            }
            EXPECT_EQ(CsvTextField(text, options), expected) << at << " " << static_cast<int>(c);
        }
    }
}

TEST(ScoresCsv, OneRowPerExaminationWithItsFigures)
{
    const std::vector<TExamination> exams{
        Examination("2026-12-22_093015_K-1.txt", "=Иванов, \"И\"", Nine, TScoreOf(Five)),
        Examination("2026-12-22_101500_K-1.txt", "Петров", Five, std::nullopt),
    };
    const TTable table = ParseCsv(ScoresCsv(exams), ',');
    ASSERT_EQ(table.size(), 3u);
    for (const std::vector<std::string> &row : table)
        EXPECT_EQ(row.size(), table[0].size());
    EXPECT_EQ(table[0].size(), 10u + 2 * (4 * 12 + 15) + 3 + 2 * 3 + 4 + 3 + 2 * 4);

    const std::vector<std::string> &first = table[1];
    EXPECT_EQ(first[Column(table, "file")], "2026-12-22_093015_K-1.txt");
    EXPECT_EQ(first[Column(table, "datetime")], "2026-12-22 09:30:15");
    EXPECT_EQ(first[Column(table, "name")], "'=Иванов, \"И\"");
    EXPECT_EQ(first[Column(table, "duration1")], "0:05:00");
    EXPECT_EQ(first[Column(table, "complete")], "1");
    EXPECT_EQ(first[Column(table, "p1_R1")], "99");
    EXPECT_EQ(first[Column(table, "p1_R12")], "11");
    EXPECT_EQ(first[Column(table, "p1_share1")], "15.0000");
    EXPECT_EQ(first[Column(table, "p1_rank12")], "12.0");
    EXPECT_EQ(first[Column(table, "p1_d")], "0");
    EXPECT_EQ(first[Column(table, "p1_zeta")], "1.0000");
    EXPECT_EQ(first[Column(table, "p1_chi2")], "75.125");
    EXPECT_EQ(first[Column(table, "p1_all_equal")], "1");
    EXPECT_EQ(first[Column(table, "p2_R5")], "55");
    EXPECT_EQ(first[Column(table, "p2_share5")], "8.3333");
    EXPECT_EQ(first[Column(table, "p2_CI")], "0.0000");
    EXPECT_EQ(first[Column(table, "p2_RI")], "1.6350");
    EXPECT_EQ(first[Column(table, "spearman")], "");  // all ranks of part 2 tied
    EXPECT_EQ(first[Column(table, "share_to_move")], "21.8182");
    EXPECT_EQ(first[Column(table, "rebuilt_from_journal")], "0");

    const std::vector<std::string> &second = table[2];
    EXPECT_EQ(second[Column(table, "complete")], "0");
    EXPECT_EQ(second[Column(table, "duration2")], "");
    for (const std::string name : {"p2_R1", "p2_share12", "p2_CR", "p2_too_fast", "share_to_move"})
        EXPECT_EQ(second[Column(table, name)], "") << name;
}

TEST(ScoresCsv, SemicolonWithDecimalComma)
{
    const std::vector<TExamination> exams{Examination("a.txt", "A;B", Five, TScoreOf(Nine))};
    const TTable table = ParseCsv(ScoresCsv(exams, {';', ','}), ';');
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].size(), table[0].size());
    EXPECT_EQ(table[1][Column(table, "name")], "A;B");
    EXPECT_EQ(table[1][Column(table, "p1_share1")], "8,3333");
    EXPECT_EQ(table[1][Column(table, "datetime")], "");
    // A decimal comma beside a comma separator would split numbers: it falls back to a point.
    const TTable fallback = ParseCsv(ScoresCsv(exams, {',', ','}), ',');
    EXPECT_EQ(fallback[1][Column(fallback, "p1_share1")], "8.3333");
}

// The seconds columns beside the duration texts, which the test reads
// itself (H:MM:SS as the fixture's regional settings write it). Assumes the
// fixture's clock makes longer parts for longer steps.
TEST(ScoresCsv, DurationsAlsoInSeconds)
{
    std::vector<TExamination> exams;
    for (const double step : {1.0, 300.0, 4000.0, 40000.0}) {
        const TRecordReadResult read = ReadRecord("k.txt", DrivenRecord("K-1", "A", Nine, TScoreOf(Five), step));
        ASSERT_TRUE(read.Ok()) << read.Refusal.Message();
        exams.push_back(*read.Examination);
    }
    exams.push_back(Examination("i.txt", "B", Five, std::nullopt));
    const TTable table = ParseCsv(ScoresCsv(exams), ',');
    ASSERT_EQ(table.size(), 6u);
    const auto seconds = [](const std::string &text) {
        int h = -1, m = -1, s = -1;
        char rest = 0;
        EXPECT_EQ(std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &rest), 3) << text;
        return std::to_string(h * 3600 + m * 60 + s);
    };
    std::set<std::string> distinct;
    for (std::size_t row = 1; row <= 4; ++row) {
        for (const char *part : {"1", "2"}) {
            const std::string text = table[row][Column(table, std::string("duration") + part)];
            EXPECT_EQ(table[row][Column(table, std::string("duration") + part + "_s")], seconds(text)) << text;
            distinct.insert(text);
        }
    }
    EXPECT_GE(distinct.size(), 4u); // short and long parts, hours among them
    EXPECT_EQ(table[5][Column(table, "duration2_s")], "");
    EXPECT_NE(table[5][Column(table, "duration1_s")], "");
}

// The journal's answer times, figured here by hand from the journal's own
// times: part 1's five answers 1500, 700, 2500, 999.5, 3000 ms sorted are
// 700, 999.5, 1500, 2500, 3000: median 1500, fastest 700, two under 1 s.
// Part 2 has none in the journal, the second examination no journal.
TEST(ScoresCsv, AnswerTimesFromTheJournal)
{
    TJournalFile journal;
    int ordinal = 0;
    for (const double ms : {1500.0, 700.0, 2500.0, 999.5, 3000.0})
        journal.Answers.push_back({1, ++ordinal, 1, 2, 5, ms});
    const std::vector<TExamination> exams{Examination("a.txt", "A", Nine, TScoreOf(Five)),
                                          Examination("b.txt", "B", Nine, TScoreOf(Five))};
    TScoresInputs inputs;
    inputs.Journals = {&journal}; // a's; b has none
    const TTable table = ParseCsv(ScoresCsv(exams, {}, inputs), ',');
    ASSERT_EQ(table.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"p1_answers_timed", "5"}, {"p1_answer_median_ms", "1500.0"}, {"p1_answer_fastest_ms", "700.0"},
        {"p1_answers_under_1s", "2"}, {"p2_answers_timed", ""}, {"p2_answer_median_ms", ""},
    };
    for (const auto &[name, value] : expected) {
        EXPECT_EQ(table[1][Column(table, name)], value) << name;
        EXPECT_EQ(table[2][Column(table, name)], "") << name;
    }
}

// Copies of one record, under other names, in other folders, with LF line
// ends, count once; another examination with the same code counts. Assumes
// the copies' identities agree (checked with the reader's tests).
TEST(SummaryCsv, CopiesOfOneRecordCountOnce)
{
    const std::string bytes = DrivenRecord("K-1", "A", Nine, TScoreOf(Five));
    std::string lf = bytes;
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
        lf.erase(at, 1);
    std::vector<TExamination> exams;
    for (const auto &[file, text] : std::vector<std::pair<std::string, std::string>>{
             {"a/k.txt", bytes}, {"b/k.txt", bytes}, {"c/k (копия).txt", lf}}) {
        const TRecordReadResult read = ReadRecord(file, text);
        ASSERT_TRUE(read.Ok()) << read.Refusal.Message();
        exams.push_back(*read.Examination);
    }
    const TTable copies = ParseCsv(SummaryCsv(exams), ',');
    EXPECT_EQ(copies[1][2], "1");
    EXPECT_EQ(copies[13][2], "1");
    EXPECT_EQ(copies[1][3], "15.0000");

    exams.push_back(Examination("d.txt", "A", Five, TScoreOf(Five))); // the same code, other answers
    const TTable two = ParseCsv(SummaryCsv(exams), ',');
    EXPECT_EQ(two[1][2], "2");
    EXPECT_EQ(two[1][3], "11.6667"); // (15 + 8.3333) / 2
    EXPECT_EQ(two[13][2], "2");

    // The scores keep a row per file, their identity telling the copies.
    const TTable scores = ParseCsv(ScoresCsv(exams), ',');
    const std::size_t id = Column(scores, "identity");
    EXPECT_EQ(scores[1][id].size(), 16u);
    EXPECT_EQ(scores[2][id], scores[1][id]);
    EXPECT_EQ(scores[3][id], scores[1][id]);
    EXPECT_NE(scores[4][id], scores[1][id]);
}

TEST(PairsCsv, SixtySixSignedAnswersInColumnOrder)
{
    const TScoreOf varied = [](int i, int j) { return (i * 5 + j) % 9 + 1; };
    const std::vector<TExamination> exams{Examination("a.txt", "A", varied, TScoreOf(Nine)),
                                          Examination("b.txt", "B", Five, std::nullopt)};
    const TTable table = ParseCsv(PairsCsv(exams), ',');
    ASSERT_EQ(table.size(), 4u);
    ASSERT_EQ(table[0].size(), 4u + 66 + 1);
    EXPECT_EQ(std::vector<std::string>(table[0].begin(), table[0].begin() + 8),
              (std::vector<std::string>{"file", "code", "name", "part", "f1_vs_f2", "f1_vs_f3", "f2_vs_f3", "f1_vs_f4"}));
    EXPECT_EQ(table[0][4 + 65], "f11_vs_f12");
    EXPECT_EQ(table[0].back(), "rebuilt_from_journal");
    EXPECT_EQ(table[1].back(), "0");
    // No pair's column can be read as a part's: those begin "p1_" and "p2_" in the scores.
    for (std::size_t c = 4; c < 4 + 66; ++c)
        EXPECT_NE(table[0][c].substr(0, 1), "p") << table[0][c];
    EXPECT_EQ(table[1][3], "1");
    EXPECT_EQ(table[2][3], "2");
    EXPECT_EQ(table[3][0], "b.txt");
    // Column of (i, j), ordered by j then i, holds score - 5.
    std::size_t column = 4;
    for (int j = 2; j <= 12; ++j) {
        for (int i = 1; i < j; ++i, ++column) {
            EXPECT_EQ(table[1][column], std::to_string(varied(i, j) - 5)) << i << "," << j;
            EXPECT_EQ(table[2][column], "4");
            EXPECT_EQ(table[3][column], "0");
        }
    }
}

TEST(SummaryCsv, MeanAndSampleDeviationPerPartAndFactor)
{
    const std::vector<TExamination> exams{Examination("a.txt", "A", Nine, TScoreOf(Five)),
                                          Examination("b.txt", "B", Five, std::nullopt),
                                          Examination("c.txt", "C", Five, std::nullopt)};
    const TTable table = ParseCsv(SummaryCsv(exams), ',');
    ASSERT_EQ(table.size(), 1u + 24);
    EXPECT_EQ(table[0], (std::vector<std::string>{"part", "factor", "n", "mean_share", "sd_share"}));
    // Part 1, factor 1: shares 15, 8.333, 8.333 percent.
    const double s = 100.0 / 12;
    const double mean = (15 + 2 * s) / 3;
    const double sd = std::sqrt(((15 - mean) * (15 - mean) + 2 * (s - mean) * (s - mean)) / 2);
    std::array<char, 32> expected{};
    EXPECT_EQ(table[1], (std::vector<std::string>{"1", "1", "3", (std::snprintf(expected.data(), 32, "%.4f", mean),
                                                                   std::string(expected.data())),
                                                  (std::snprintf(expected.data(), 32, "%.4f", sd),
                                                   std::string(expected.data()))}));
    // Part 2: one complete examination, no deviation.
    EXPECT_EQ(table[13], (std::vector<std::string>{"2", "1", "1", "8.3333", ""}));

    const TTable none = ParseCsv(SummaryCsv({}), ',');
    ASSERT_EQ(none.size(), 25u);
    EXPECT_EQ(none[1], (std::vector<std::string>{"1", "1", "0", "", ""}));
}

// An examination rebuilt from its journal alone says so in every export; a
// part 1 without all its answers gives its answers (score - 5, the pairs
// without one empty) and no figures, and stays out of the summary's means.
TEST(Exports, ExaminationRebuiltFromItsJournalSaysSo)
{
    TJournalFile partial;
    for (int column = 2; column <= 12; ++column)
        partial.Answers.push_back({1, column - 1, 1, column, 9, 1000});
    TJournalFile whole;
    for (int i = 1; i <= 12; ++i) {
        for (int j = i + 1; j <= 12; ++j)
            whole.Answers.push_back({1, static_cast<int>(whole.Answers.size()) + 1, i, j, 9, 1000});
    }
    const std::vector<TExamination> exams{
        ExaminationFromJournal("2026-12-22_093015_P-1.journal.txt", partial),
        ExaminationFromJournal("2026-12-22_101500_W-2.journal.txt", whole),
        Examination("2026-12-22_111500_K-1.txt", "Петров", Five, std::nullopt),
    };

    const TTable scores = ParseCsv(ScoresCsv(exams), ',');
    ASSERT_EQ(scores.size(), 4u);
    EXPECT_EQ(scores[1][Column(scores, "rebuilt_from_journal")], "1");
    EXPECT_EQ(scores[1][Column(scores, "code")], "P-1");
    for (const std::string name : {"p1_R1", "p1_share1", "p1_d", "p1_CR", "p1_too_fast"})
        EXPECT_EQ(scores[1][Column(scores, name)], "") << name;
    // The left factor always wins: R_i = 9 (12 - i) + (i - 1), as for a record.
    EXPECT_EQ(scores[2][Column(scores, "rebuilt_from_journal")], "1");
    EXPECT_EQ(scores[2][Column(scores, "p1_R1")], "99");
    EXPECT_EQ(scores[2][Column(scores, "p1_R6")], "59");
    EXPECT_EQ(scores[3][Column(scores, "rebuilt_from_journal")], "0");

    const TTable pairs = ParseCsv(PairsCsv(exams), ',');
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[1][Column(pairs, "f1_vs_f2")], "4");
    EXPECT_EQ(pairs[1][Column(pairs, "f1_vs_f12")], "4");
    EXPECT_EQ(pairs[1][Column(pairs, "f2_vs_f3")], "");
    EXPECT_EQ(pairs[1][Column(pairs, "f11_vs_f12")], "");
    EXPECT_EQ(pairs[1].back(), "1");
    EXPECT_EQ(pairs[2][Column(pairs, "f11_vs_f12")], "4");

    // Part 1's means: the whole rebuilt part (share of factor 1: 99/660) and the record's (55/660).
    const TTable summary = ParseCsv(SummaryCsv(exams), ',');
    EXPECT_EQ(summary[1][Column(summary, "n")], "2");
    EXPECT_EQ(summary[1][Column(summary, "mean_share")], "11.6667"); // (15 + 8.3333) / 2

    const std::string partialText = TextSummary(exams[0]);
    EXPECT_NE(partialText.find("Обследование: восстановлено по журналу ответов"), std::string::npos);
    EXPECT_NE(partialText.find("в части 1 - 11 из 66"), std::string::npos);
    EXPECT_NE(partialText.find("показатели не вычисляются"), std::string::npos);
    // Rows led by their factor's number, columns as wide as their widest cell.
    EXPECT_NE(partialText.find("  1   0  9  9  9  9  9  9  9  9   9   9   9\n  2   1  0  -"), std::string::npos) << partialText;
    EXPECT_EQ(partialText.find("Баллы"), std::string::npos);
    const std::string wholeText = TextSummary(exams[1]);
    EXPECT_NE(wholeText.find("Обследование: восстановлено по журналу ответов"), std::string::npos);
    EXPECT_NE(wholeText.find("Баллы"), std::string::npos);
}

// The p column read back as a statistics program reads it gives the engine's
// p within the places it is printed with, and those places are what p has:
// six significant digits of an exact p (0.000000 never stands for a small
// one), a simulated p to the first digit of its standard error. An all-ties
// part, with no test, leaves p empty. The test's own columns come after the
// older ones, which keep their places.
TEST(ScoresCsv, PReadsBackToTheEnginesPWithinItsPrintedPlaces)
{
    std::vector<TExamination> exams;
    for (const TAnswerKind &kind : AnswerKinds())
        exams.push_back(Examination(kind.Name + ".txt", kind.Name, kind.PartOne, kind.PartTwo));
    for (const TCsvOptions options : {TCsvOptions{}, TCsvOptions{';', ','}}) {
        const TTable table = ParseCsv(ScoresCsv(exams, options), options.Separator);
        ASSERT_EQ(table.size(), exams.size() + 1);
        EXPECT_EQ(Column(table, "p1_p"), 10u + 4 * 12 + 5);
        EXPECT_EQ(Column(table, "p1_expected_d"), 10u + 2 * (4 * 12 + 15) + 3); // after spearman, share_to_move, rebuilt_from_journal
        for (std::size_t e = 0; e < exams.size(); ++e) {
            const TProfile profile = BuildProfile(exams[e]);
            for (const int part : {1, 2}) {
                SCOPED_TRACE(exams[e].SubjectName + ", part " + std::to_string(part));
                const std::string p = "p" + std::to_string(part) + "_";
                const std::vector<std::string> &row = table[e + 1];
                std::string printed = row[Column(table, p + "p")];
                const std::string method = row[Column(table, p + "p_method")];
                if (part == 2 && !profile.PartTwo) {
                    EXPECT_EQ(printed, "");
                    EXPECT_EQ(row[Column(table, p + "expected_d")], "");
                    continue;
                }
                const TCycleChance &chance = (part == 1 ? profile.PartOne : *profile.PartTwo).Triads.Chance;
                const auto number = [&](std::string text) {
                    std::replace(text.begin(), text.end(), options.DecimalMark, '.');
                    return std::stod(text);
                };
                EXPECT_EQ(number(row[Column(table, p + "expected_d")]), chance.StrictTriples / 4.0);
                if (chance.Method == cmNone) {
                    EXPECT_EQ(printed, "");
                    EXPECT_EQ(method, "");
                    continue;
                }
                const std::size_t mark = printed.find(options.DecimalMark);
                ASSERT_NE(mark, std::string::npos) << printed;
                const int places = static_cast<int>(printed.size() - mark - 1);
                const double unit = std::pow(10.0, -places);
                const double value = number(printed);
                EXPECT_LE(std::abs(value - chance.PValue), unit / 2 * (1 + 1e-9)) << printed;
                if (chance.Method == cmSimulated) {
                    EXPECT_EQ(method, "simulated");
                    EXPECT_EQ(row[Column(table, p + "p_draws")], std::to_string(chance.Draws));
                    EXPECT_GE(chance.StandardError, unit) << printed;
                    EXPECT_LT(chance.StandardError, 10 * unit) << printed;
                } else {
                    EXPECT_EQ(method, "exact");
                    EXPECT_EQ(row[Column(table, p + "p_draws")], "");
                    EXPECT_GT(value, 0) << printed;
                    EXPECT_LE(unit, chance.PValue * 1e-5) << printed; // six significant digits at least
                }
            }
        }
    }
}

// The long layout: a row per answer, the pairs in the order the questionnaire
// shows them (1-2, 1-3, ... 1-12, 2-3, ...; enumerated here independently of
// PairOrdinalOf), the left factor's score as stored, and a journal's time
// only where the journal's answer is the one the record holds. Assumes the
// questionnaire shows factor i on the left of j for i < j.
TEST(LongCsv, OneRowPerAnswerTimedOnlyByTheMatchingJournalAnswer)
{
    const auto scoreOf = [](int i, int j) { return (i + 2 * j) % 9 + 1; };
    const std::vector<TExamination> exams{Examination("a.txt", "Иванов", scoreOf, TScoreOf(Five))};
    TJournalFile journal;
    journal.Answers = {
        {1, 1, 1, 2, scoreOf(1, 2), 1200},          // as stored
        {1, 2, 3, 1, 10 - scoreOf(1, 3), 1300},     // shown the other way round: still that answer
        {1, 3, 1, 4, scoreOf(1, 4) % 9 + 1, 1400},  // another answer than the record's: no time
        {1, 4, 1, 5, scoreOf(1, 5) % 9 + 1, 1500},  // changed later to the stored one: the later time
        {1, 5, 1, 5, scoreOf(1, 5), 1550},
        {2, 1, 2, 3, 5, 2300},                       // part 2's answer times part 2 only
    };
    const TTable table = ParseCsv(LongCsv(exams, {}, {&journal}), ',');
    ASSERT_EQ(table.size(), 1u + 2 * 66);
    EXPECT_EQ(table[0], (std::vector<std::string>{"file", "code", "name", "identity", "part", "pair", "left_factor",
                                                  "right_factor", "answer", "time_ms"}));
    std::size_t r = 1;
    for (int part = 1; part <= 2; ++part) {
        int pair = 0;
        for (int i = 1; i <= 12; ++i) {
            for (int j = i + 1; j <= 12; ++j, ++r) {
                const std::vector<std::string> &row = table.at(r);
                EXPECT_EQ(row[1], "K-1");
                EXPECT_EQ(row[2], "Иванов");
                EXPECT_EQ(row[3], ExaminationIdentity(exams[0]));
                EXPECT_EQ(row[4], std::to_string(part));
                EXPECT_EQ(row[5], std::to_string(++pair));
                EXPECT_EQ(row[6], std::to_string(i));
                EXPECT_EQ(row[7], std::to_string(j));
                EXPECT_EQ(row[8], std::to_string(part == 1 ? scoreOf(i, j) : 5));
            }
        }
    }
    const auto timeOf = [&](int part, int pair) { return table.at(static_cast<std::size_t>((part - 1) * 66 + pair))[9]; };
    EXPECT_EQ(timeOf(1, 1), "1200");
    EXPECT_EQ(timeOf(1, 2), "1300");
    EXPECT_EQ(timeOf(1, 3), "");
    EXPECT_EQ(timeOf(1, 4), "1550");
    EXPECT_EQ(timeOf(1, 12), "");   // the pair 2-3 of part 1
    EXPECT_EQ(timeOf(2, 12), "2300");
    EXPECT_EQ(timeOf(2, 1), "");
}

// A part rebuilt from a journal that lacks answers has rows for its answers
// alone; without a journal no row has a time.
TEST(LongCsv, UnansweredPairsHaveNoRow)
{
    TJournalFile partial;
    for (int column = 2; column <= 12; ++column)
        partial.Answers.push_back({1, column - 1, 1, column, 9, 1000});
    const std::vector<TExamination> exams{ExaminationFromJournal("2026-12-22_093015_P-1.journal.txt", partial),
                                          Examination("b.txt", "B", Nine, std::nullopt)};
    const TTable table = ParseCsv(LongCsv(exams, {}, {&partial}), ',');
    ASSERT_EQ(table.size(), 1u + 11 + 66);
    for (std::size_t r = 1; r <= 11; ++r) {
        EXPECT_EQ(table[r][1], "P-1");
        EXPECT_EQ(table[r][6], "1");
        EXPECT_EQ(table[r][9], "1000");
    }
    EXPECT_EQ(table[12][1], "K-1");
    EXPECT_EQ(table.back()[9], "");
}
