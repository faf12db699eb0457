#pragma once

// What every fuzz target checks about what the readers hand on: the promises
// their headers make, and the figures and exports made from a record. A
// broken promise prints what broke and aborts, which libFuzzer reports as a
// crash with the input that did it.

#include "profile/Profile.h"
#include "profile/ProfileText.h"
#include "records/RecordReader.h"
#include "profile/ReportExports.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace FuzzChecks {

inline void Check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF.
inline bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = 0;
        unsigned code = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            code = byte & 0x1Fu;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            code = byte & 0x0Fu;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            code = byte & 0x07u;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(length) > text.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        const unsigned smallest = length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u;
        if (code < smallest || code > 0x10FFFFu || (code >= 0xD800u && code <= 0xDFFFu))
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// No C0 control character or DEL but the ones allowed.
inline bool NoControls(std::string_view text, std::string_view allowed)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7F) && allowed.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

inline bool MatrixComplete(const TAnswerMatrix &m)
{
    for (int i = 1; i <= TAnswerMatrix::Size; ++i) {
        if (m(i, i) != 0)
            return false;
        for (int j = 1; j <= TAnswerMatrix::Size; ++j) {
            if (i != j && (m(i, j) < 1 || m(i, j) > 9 || m(i, j) + m(j, i) != 10))
                return false;
        }
    }
    return true;
}

// A refusal names its reason on one line, with no control character.
inline void CheckRefusal(const TReadRefusal &refusal)
{
    Check(!refusal.Reason.empty(), "a refusal gives its reason");
    Check(refusal.Line >= 0, "a refusal's line is 0 or a line of the file");
    const std::string message = refusal.Message();
    Check(NoControls(message, ""), "a refusal's message is one line with no control character");
}

// Facts of any complete 12 x 12 reciprocal matrix, whatever the answers: each
// row sum is 11..99 and they add up to 12 * 11 * 10 / 2 = 660; d is 0..70
// (Kendall's bound (n^3 - 4n) / 24); a positive reciprocal matrix has a
// principal eigenvalue of at least n (equality when it is consistent), and its
// eigenvector can be scaled to positive weights adding up to 1.
inline void CheckPart(const TPartProfile &part)
{
    int total = 0;
    for (const int sum : part.Scores.RowSums) {
        Check(sum >= 11 && sum <= 99, "a row sum is 11..99");
        total += sum;
    }
    Check(total == ProfileTotal, "the row sums add up to 660");
    Check(part.Triads.StrictCycles >= 0 && part.Triads.StrictCycles <= MaxCircularTriads, "d is 0..70");
    Check(part.Triads.PValue >= 0 && part.Triads.PValue <= 1, "p is a probability");
    double weights = 0;
    for (const double w : part.Priorities.Weights) {
        Check(std::isfinite(w) && w > 0, "a weight is positive");
        weights += w;
    }
    Check(std::fabs(weights - 1) < 1e-9, "the weights add up to 1");
    Check(std::isfinite(part.Priorities.LambdaMax) && part.Priorities.LambdaMax > ProfileFactors - 1e-6,
          "lambda_max is at least 12");
}

// One CSV text split into rows of unquoted fields; false when its quoting is
// broken (a quote inside an unquoted field, an unclosed quote, text after a
// closing quote).
inline bool ParseCsv(std::string_view csv, char separator, std::vector<std::vector<std::string>> &rows)
{
    std::vector<std::string> row;
    std::string field;
    std::size_t i = 0;
    for (;;) {
        field.clear();
        if (i < csv.size() && csv[i] == '"') {
            ++i;
            for (;;) {
                if (i >= csv.size())
                    return false;
                if (csv[i] == '"') {
                    if (i + 1 < csv.size() && csv[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += csv[i++];
            }
        } else {
            while (i < csv.size() && csv[i] != separator && csv[i] != '\r') {
                if (csv[i] == '"' || csv[i] == '\n')
                    return false;
                field += csv[i++];
            }
        }
        row.push_back(field);
        if (i < csv.size() && csv[i] == separator) {
            ++i;
            continue;
        }
        if (csv.substr(i, 2) != "\r\n")
            return false;
        i += 2;
        rows.push_back(std::move(row));
        row.clear();
        if (i == csv.size())
            return true;
    }
}

// The text a CSV field must give back: the stored text, with an apostrophe in
// front when it begins like a spreadsheet formula.
inline std::string Guarded(const std::string &text)
{
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos ? "'" + text
                                                                                                      : text;
}

// A CSV export: the byte order mark, CR LF rows of one width, `rows` rows.
inline std::vector<std::vector<std::string>> CheckCsv(const std::string &csv, char separator, std::size_t rowCount)
{
    Check(csv.compare(0, 3, "\xEF\xBB\xBF") == 0, "a CSV file starts with the byte order mark");
    std::vector<std::vector<std::string>> rows;
    Check(ParseCsv(std::string_view(csv).substr(3), separator, rows), "a CSV file is quoted soundly");
    Check(rows.size() == rowCount, "a CSV file has its rows");
    for (const std::vector<std::string> &row : rows)
        Check(row.size() == rows.front().size(), "every CSV row is as wide as the header");
    Check(IsUtf8(csv), "a CSV file is UTF-8");
    return rows;
}

// The three CSV exports of an examination the reader accepted, in both
// dialects. (They take no journal.)
inline void CheckCsvExports(const TExamination &exam)
{
    const std::vector<TExamination> exams{exam};
    const std::size_t parts = exam.Complete() ? 2 : 1;
    for (const TCsvOptions options : {TCsvOptions{',', '.'}, TCsvOptions{';', ','}}) {
        const auto scores = CheckCsv(ScoresCsv(exams, options), options.Separator, 2);
        Check(scores[1][0] == Guarded(exam.FileName) && scores[1][3] == Guarded(exam.SubjectCode)
                  && scores[1][4] == Guarded(exam.SubjectName),
              "the scores CSV gives back the file name, code and name");
        const auto pairs = CheckCsv(PairsCsv(exams, options), options.Separator, 1 + parts);
        Check(pairs[0].size() == 4 + ProfilePairs + 1, "the pairs CSV has a column per pair and rebuilt_from_journal");
        CheckCsv(SummaryCsv(exams, options), options.Separator, 1 + 2 * ProfileFactors);
    }
}

// The profile and the text summary of an examination the reader accepted,
// with its journal or none.
inline void CheckProfileAndSummary(const TExamination &exam, const TJournalFile *journal)
{
    Check(MatrixComplete(exam.PartOne.Matrix), "an accepted record's part 1 matrix is complete");
    Check(!exam.PartTwo || MatrixComplete(exam.PartTwo->Matrix), "an accepted record's part 2 matrix is complete");
    Check(exam.Complete() || exam.EndTimeText.empty(), "an incomplete record has no end time");

    const TProfile profile = BuildProfile(exam, journal);
    CheckPart(profile.PartOne);
    Check(profile.PartTwo.has_value() == exam.Complete(), "part 2's profile is there with part 2");
    if (profile.PartTwo)
        CheckPart(*profile.PartTwo);
    if (profile.Comparison && profile.Comparison->Spearman)
        Check(std::fabs(*profile.Comparison->Spearman) <= 1 + 1e-12, "Spearman's rho is -1..1");

    const std::string text = TextSummary(exam, journal);
    Check(IsUtf8(text), "the text summary is UTF-8");
    Check(NoControls(text, "\n"), "the text summary has no control character but its line breaks");
}

} // namespace FuzzChecks
