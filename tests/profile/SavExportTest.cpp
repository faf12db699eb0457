// The SPSS files read back by ReadStat's own reader and by Debian's readstat
// and extract_metadata tools: values, variable labels and value labels with
// their Cyrillic whole, within the format's byte limits.
#include "profile/SavExport.h"

#include "profile/FactorLabels.h"
#include "profile/Profile.h"
#include "records/RecordReader.h"
#include "survey/SurveyTexts.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <readstat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ReportFixtures;

namespace {

// Whether the bytes are whole UTF-8 characters (no character cut short).
bool WholeUtf8(const std::string &text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// What ReadStat's reader finds in a file.
struct TReadBack
{
    std::vector<std::string> Names;
    std::map<std::string, std::string> Labels;            // variable -> its label
    std::map<std::string, std::string> LabelSets;         // variable -> its value labels' set
    std::map<std::string, std::map<double, std::string>> ValueLabels; // set -> value -> label
    std::vector<std::map<std::string, std::string>> Rows; // each cell as text; a missing number empty
    std::string Error;

    const std::string &Cell(std::size_t row, const std::string &name) const { return Rows.at(row).at(name); }
};

std::string NumberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A private file for the library and the tools, removed at the end.
class TTempFile
{
public:
    explicit TTempFile(const std::string &bytes)
    {
        char name[] = "/tmp/torvel-sav-XXXXXX.sav"; // the tools know a file by its ending
        const int fd = mkstemps(name, 4);
        EXPECT_GE(fd, 0);
        close(fd);
        m_path = name;
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    ~TTempFile() { std::remove(m_path.c_str()); }
    const std::string &Path() const { return m_path; }

private:
    std::string m_path;
};

TReadBack ReadBack(const std::string &bytes)
{
    TReadBack back;
    const TTempFile file(bytes);
    readstat_parser_t *parser = readstat_parser_init();
    readstat_set_variable_handler(parser, [](int, readstat_variable_t *variable, const char *set, void *context) {
        auto &read = *static_cast<TReadBack *>(context);
        const std::string name = readstat_variable_get_name(variable);
        read.Names.push_back(name);
        read.Labels[name] = readstat_variable_get_label(variable) ? readstat_variable_get_label(variable) : "";
        if (set)
            read.LabelSets[name] = set;
        return static_cast<int>(READSTAT_HANDLER_OK);
    });
    readstat_set_value_handler(parser, [](int row, readstat_variable_t *variable, readstat_value_t value, void *context) {
        auto &read = *static_cast<TReadBack *>(context);
        if (static_cast<std::size_t>(row) >= read.Rows.size())
            read.Rows.resize(static_cast<std::size_t>(row) + 1);
        std::string text;
        if (readstat_value_type(value) == READSTAT_TYPE_STRING)
            text = readstat_string_value(value) ? readstat_string_value(value) : "";
        else if (!readstat_value_is_system_missing(value))
            text = NumberText(readstat_double_value(value));
        read.Rows[static_cast<std::size_t>(row)][readstat_variable_get_name(variable)] = text;
        return static_cast<int>(READSTAT_HANDLER_OK);
    });
    readstat_set_value_label_handler(parser, [](const char *set, readstat_value_t value, const char *label, void *context) {
        static_cast<TReadBack *>(context)->ValueLabels[set][readstat_double_value(value)] = label;
        return static_cast<int>(READSTAT_HANDLER_OK);
    });
    const readstat_error_t result = readstat_parse_sav(parser, file.Path().c_str(), &back);
    readstat_parser_free(parser);
    if (result != READSTAT_OK)
        back.Error = readstat_error_message(result);
    return back;
}

// A tool's standard output over the file (the tools are Debian's readstat package).
// readstat FILE - writes the values as CSV; extract_metadata FILE OUT the labels as JSON.
std::string ToolOutput(const char *tool, const std::string &bytes)
{
    const TTempFile file(bytes);
    const bool metadata = std::string(tool) == "extract_metadata";
    // The path is our own mkstemps name: letters, digits, '/', '.' and '-' only.
    const std::string command = std::string(tool) + " '" + file.Path() + "' "
                                + (metadata ? "'" + file.Path() + ".json' && cat '" + file.Path() + ".json'; rm -f '" + file.Path() + ".json'" : "-")
                                + " 2>/dev/null";
    std::FILE *pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe)
        return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Whether `label` is `full` cut as near to `limit` bytes as whole letters
// allow: its start, and the next letter (after the blanks at the cut) would
// not have fitted.
bool CutAtTheLimit(const std::string &label, const std::string &full, std::size_t limit)
{
    if (full.compare(0, label.size(), label) != 0 || label.size() > limit)
        return false;
    if (label.size() == full.size())
        return true;
    std::size_t next = label.size();
    while (next < full.size() && full[next] == ' ')
        ++next;
    std::size_t end = next + 1;
    while (end < full.size() && (static_cast<unsigned char>(full[end]) & 0xC0) == 0x80)
        ++end;
    return end > limit;
}

bool HaveTool(const char *tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

const std::string LongName = "Константинопольская-Преображенская Александра Вячеславовна";

TExamination Examination(const std::string &code, const std::string &name, const TScoreOf &one,
                         const std::optional<TScoreOf> &two)
{
    const TRecordReadResult read = ReadRecord(code + ".txt", DrivenRecord(code, name, one, two));
    EXPECT_TRUE(read.Ok()) << read.Refusal.Message();
    return read.Ok() ? *read.Examination : TExamination{};
}

int Graded(int i, int j)
{
    return j - i > 6 ? 9 : j - i > 3 ? 7 : 6;
}

} // namespace

// Cut on a character's boundary, for one- to four-byte characters; a text
// that fits is kept whole.
TEST(CutUtf8, NeverCutsALetter)
{
    const struct
    {
        std::string Text;
        std::size_t Max;
        std::string Cut;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"Жук", 6, "Жук"},         // 6 bytes, fits exactly
        {"Жук", 5, "Жу"},          // the last letter's second byte would not fit
        {"Жук", 1, ""},
        {"a€b", 3, "a"},           // € is three bytes
        {"a€b", 4, "a€"},
        {"x\xF0\x9F\x98\x80y", 4, "x"}, // a four-byte character
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CutUtf8(c.Text, c.Max), c.Cut) << c.Text << " " << c.Max;
        EXPECT_TRUE(WholeUtf8(CutUtf8(c.Text, c.Max)));
    }
}

// One row per examination and part, the scores CSV's figures under its names
// without the part's prefix; every label whole UTF-8 within its limit, the
// long ones cut as far as the limit allows. Assumes R_i is the row sum of the
// stored matrix (computed here from the answers) and that SPSS reads labels
// of at most 256 (variable) and 120 (value) bytes.
TEST(SavExport, WideLayoutReadsBackWithItsLabels)
{
    const std::vector<TExamination> exams{Examination("K-17", LongName, Graded, TScoreOf([](int, int) { return 9; })),
                                          Examination("Ж-2", "Петрова А.Б.", [](int, int) { return 4; }, std::nullopt)};
    std::string bytes;
    std::string error;
    ASSERT_TRUE(WideSav(exams, {}, bytes, error)) << error;
    const TReadBack back = ReadBack(bytes);
    ASSERT_EQ(back.Error, "");
    ASSERT_EQ(back.Rows.size(), 3u);
    // A text of more than 255 bytes is one variable in SPSS made of several segments: it reads back whole.
    std::string longer;
    for (int i = 0; i < 8; ++i)
        longer += LongName + " ";
    std::vector<TExamination> withLongName = exams;
    withLongName[1].SubjectName = longer;
    std::string longBytes;
    ASSERT_TRUE(WideSav(withLongName, {}, longBytes, error)) << error;
    const TReadBack longBack = ReadBack(longBytes);
    ASSERT_EQ(longBack.Rows.size(), 3u);
    EXPECT_EQ(longBack.Cell(2, "name"), longer.substr(0, longer.size() - 1)); // SPSS pads texts with blanks: the last goes
    EXPECT_EQ(longBack.Cell(2, "code"), "Ж-2");
    EXPECT_EQ(longBack.Names, back.Names);

    EXPECT_EQ(back.Cell(0, "code"), "K-17");
    EXPECT_EQ(back.Cell(0, "name"), LongName);
    EXPECT_EQ(back.Cell(0, "part"), "1");
    EXPECT_EQ(back.Cell(1, "part"), "2");
    EXPECT_EQ(back.Cell(2, "code"), "Ж-2");
    EXPECT_EQ(back.Cell(2, "complete"), "0");
    EXPECT_EQ(back.Cell(0, "identity"), ExaminationIdentity(exams[0]));
    for (int f = 1; f <= 12; ++f) {
        int rowSum = 0;
        for (int j = 1; j <= 12; ++j)
            rowSum += f == j ? 0 : f < j ? Graded(f, j) : 10 - Graded(j, f);
        EXPECT_EQ(back.Cell(0, "R" + std::to_string(f)), std::to_string(rowSum)) << f;
        EXPECT_EQ(back.Cell(1, "R" + std::to_string(f)), std::to_string(9 * (12 - f) + (f - 1))) << f;
    }
    // All nines: one button throughout, not to be interpreted, with its reasons in words.
    EXPECT_EQ(back.Cell(1, "verdict"), "не интерпретировать");
    EXPECT_NE(back.Cell(1, "verdict_reasons").find("все 66 ответов одинаковы"), std::string::npos) << back.Cell(1, "verdict_reasons");
    EXPECT_EQ(back.Cell(1, "dominant_score"), "9");
    EXPECT_EQ(back.Cell(2, "spearman"), "");
    // Every answer 4: the left factor's cell 4, the right's 6, so R_i = 4 (12 - i) + 6 (i - 1).
    for (int f = 1; f <= 12; ++f)
        EXPECT_EQ(back.Cell(2, "R" + std::to_string(f)), std::to_string(4 * (12 - f) + 6 * (f - 1))) << f;

    for (const std::string &name : back.Names) {
        EXPECT_LE(name.size(), 64u) << name;
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(name[0]))) << name;
        const std::string &label = back.Labels.at(name);
        EXPECT_FALSE(label.empty()) << name;
        EXPECT_LE(label.size(), SavVariableLabelBytes) << name;
        EXPECT_TRUE(WholeUtf8(label)) << name;
    }
    // Factor 3's full text makes its share's label longer than the limit: cut
    // within one Cyrillic letter of it, and the start intact.
    const std::string full = "Доля R от 660, %, фактор 3 " + std::string(FactorLabel(3)) + ": " + std::string(FactorTexts[3]);
    ASSERT_GT(full.size(), SavVariableLabelBytes);
    EXPECT_TRUE(CutAtTheLimit(back.Labels.at("share3"), full, SavVariableLabelBytes)) << back.Labels.at("share3");

    const std::map<double, std::string> &buttons = back.ValueLabels.at(back.LabelSets.at("dominant_score"));
    ASSERT_EQ(buttons.size(), 9u);
    EXPECT_EQ(buttons.at(9), "Абсолютно (9) в пользу левого фактора");
    EXPECT_EQ(buttons.at(7), "Сильно (7) в пользу левого фактора");
    EXPECT_EQ(buttons.at(5), "Равенство (5): ни один фактор не предпочтён");
    EXPECT_EQ(buttons.at(2), "Оч. сильно (2) в пользу правого фактора");
    const std::map<double, std::string> &parts = back.ValueLabels.at(back.LabelSets.at("part"));
    EXPECT_EQ(parts.at(1).rfind("Часть 1: важность", 0), 0u) << parts.at(1);
    EXPECT_EQ(parts.at(2).rfind("Часть 2: выраженность", 0), 0u) << parts.at(2);
}

// One row per answer with the journal's time where it holds that answer; the
// factors' value labels (number, label and full text) cut at 120 bytes on a
// letter's boundary, the buttons' whole.
TEST(SavExport, LongLayoutReadsBackWithFactorAndButtonLabels)
{
    const std::vector<TExamination> exams{Examination("K-17", LongName, Graded, std::nullopt)};
    TJournalFile journal;
    journal.Answers = {{1, 1, 1, 2, Graded(1, 2), 2500}, {1, 2, 1, 3, 1, 900}};
    std::string bytes;
    std::string error;
    ASSERT_TRUE(LongSav(exams, {&journal}, bytes, error)) << error;
    const TReadBack back = ReadBack(bytes);
    ASSERT_EQ(back.Error, "");
    ASSERT_EQ(back.Rows.size(), 66u);
    EXPECT_EQ(back.Names, (std::vector<std::string>{"file", "code", "name", "identity", "part", "pair", "left_factor",
                                                    "right_factor", "answer", "time_ms"}));
    std::size_t r = 0;
    for (int i = 1; i <= 12; ++i) {
        for (int j = i + 1; j <= 12; ++j, ++r) {
            EXPECT_EQ(back.Cell(r, "pair"), std::to_string(r + 1));
            EXPECT_EQ(back.Cell(r, "left_factor"), std::to_string(i));
            EXPECT_EQ(back.Cell(r, "right_factor"), std::to_string(j));
            EXPECT_EQ(back.Cell(r, "answer"), std::to_string(Graded(i, j)));
        }
    }
    EXPECT_EQ(back.Cell(0, "time_ms"), "2500");
    EXPECT_EQ(back.Cell(1, "time_ms"), ""); // the journal's answer is not the record's
    EXPECT_EQ(back.Cell(65, "name"), LongName);

    const std::map<double, std::string> &factors = back.ValueLabels.at(back.LabelSets.at("left_factor"));
    ASSERT_EQ(factors.size(), 12u);
    EXPECT_EQ(back.LabelSets.at("right_factor"), back.LabelSets.at("left_factor"));
    int cut = 0;
    for (int f = 1; f <= 12; ++f) {
        const std::string full = std::to_string(f) + " " + std::string(FactorLabel(f)) + ": " + std::string(FactorTexts[f]);
        const std::string &label = factors.at(f);
        EXPECT_LE(label.size(), SavValueLabelBytes) << f;
        EXPECT_TRUE(WholeUtf8(label)) << f;
        EXPECT_TRUE(CutAtTheLimit(label, full, SavValueLabelBytes)) << f << ": " << label;
        cut += label.size() < full.size() ? 1 : 0;
    }
    EXPECT_GT(cut, 0); // the fixture does reach the limit
    EXPECT_EQ(back.ValueLabels.at(back.LabelSets.at("answer")).at(1), "Абсолютно (1) в пользу правого фактора");
}

// Debian's readstat tool reads the values back with the Cyrillic intact, and
// its extract_metadata the labels.
TEST(SavExport, DebiansReadstatToolsReadTheFileBack)
{
    if (!HaveTool("readstat") || !HaveTool("extract_metadata"))
        GTEST_SKIP() << "Debian's readstat package is not installed";
    const std::vector<TExamination> exams{Examination("K-17", LongName, Graded, TScoreOf(Graded)),
                                          Examination("Ж-2", "Петрова А.Б.", [](int, int) { return 4; }, std::nullopt)};
    std::string bytes;
    std::string error;
    ASSERT_TRUE(WideSav(exams, {}, bytes, error)) << error;
    const std::string values = ToolOutput("readstat", bytes);
    EXPECT_EQ(values.rfind("\"file\",\"datetime\",\"date\",\"code\",\"name\"", 0), 0u) << values.substr(0, 200);
    EXPECT_NE(values.find("\"" + LongName + "\""), std::string::npos);
    EXPECT_NE(values.find("\"Ж-2\""), std::string::npos);
    const std::string metadata = ToolOutput("extract_metadata", bytes);
    EXPECT_NE(metadata.find("Сумма строки R (11..99), фактор 1 Заработок"), std::string::npos) << metadata.substr(0, 400);
    EXPECT_NE(metadata.find("Абсолютно (9) в пользу левого фактора"), std::string::npos);
    EXPECT_NE(metadata.find("Часть 2: выраженность"), std::string::npos);

    ASSERT_TRUE(LongSav(exams, {}, bytes, error)) << error;
    const std::string answers = ToolOutput("readstat", bytes);
    // 66 answers of each complete part, 66 of part 1 only, and the header.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), 1 + 3 * 66) << answers.substr(0, 300);
    const std::string factors = ToolOutput("extract_metadata", bytes);
    EXPECT_NE(factors.find("12 Смысл работы"), std::string::npos) << factors.substr(0, 400);
}
