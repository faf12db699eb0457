/*
 * Turns examinations into CSV text in several shapes: one row of scores per examination, one row
 * of pair answers per part, one row per answer, mean shares per factor, and the figures of one or
 * two groups. Each shape builds its rows through TCsvRow, which puts in separators, quotes text
 * and formats numbers, and each file starts with a byte order mark and a header row. Cells are
 * matched to heads by position only, so a header function and its cell function must keep the same
 * order and count, and a missing part is filled with exactly as many empty cells.
 */
#include "profile/ReportExports.h"

#include "profile/Group.h"
#include "profile/Norms.h"
#include "profile/NumberText.h"
#include "profile/Profile.h"
#include "profile/ProfileText.h"
#include "profile/Verdict.h"
#include "records/RecordReader.h"
#include "records/TextScan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

// The UTF-8 byte order mark, by which spreadsheets recognise the encoding. It belongs at the very
// start of a file, so the header functions write it and the row functions do not.
constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view RowEnd = "\r\n";

// Real numbers are written without quotes, so a decimal mark equal to the separator would split
// one number into two fields. With ',' for both, a quarter is written 0.25 and not 0,25.
char DecimalMarkOf(const TCsvOptions &options)
{
    return options.DecimalMark == options.Separator ? '.' : options.DecimalMark;
}

// The characters that make a text field a formula to a spreadsheet.
constexpr std::string_view FormulaStarts = "=+-@\t\r";

// Whether `text` holds the separator, a quote, a CR or an LF: eight
// characters at a time, each compared with all four at once (a byte of
// x ^ pattern is zero where x holds the pattern's byte).
bool NeedsQuotes(std::string_view text, char separator)
{
    // Ones and Highs hold the lowest and the highest bit of each of the eight bytes.
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Highs = 0x8080808080808080;
    // Nonzero exactly when some byte of x is zero: 0x00 - 1 borrows and sets the high bit, while
    // ~x clears it for bytes that had it set already. A borrow can also mark the byte above a zero
    // one, so the result tells whether there is a match, not where.
    const auto zeroByte = [](std::uint64_t x) { return (x - Ones) & ~x & Highs; };
    // Multiplying by Ones repeats the byte eight times: ';' (0x3B) becomes 0x3B3B3B3B3B3B3B3B. The
    // cast keeps a char above 0x7F from being extended with its sign and spoiling the pattern.
    const std::uint64_t separators = Ones * static_cast<unsigned char>(separator);
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t x = 0;
        // Copied rather than read through a cast pointer, as the text may start at any address.
        // The byte order of the machine does not matter, since only the presence of a match is
        // asked.
        std::memcpy(&x, text.data() + at, sizeof x);
        if (zeroByte(x ^ separators) | zeroByte(x ^ (Ones * '"')) | zeroByte(x ^ (Ones * '\r'))
            | zeroByte(x ^ (Ones * '\n')))
            return true;
    }
    // The last seven characters or fewer, which do not fill a whole word.
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == separator || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

// The field that starts at `start` of `out` (its text already there) guarded
// and quoted in place, as CsvTextField writes it.
void GuardAndQuote(std::string &out, std::size_t start, const TCsvOptions &options)
{
    // The apostrophe goes in before the quoting, so that it ends up inside the quotes: with ';' as
    // separator, =1;2 becomes "'=1;2". Only text fields come through here, so a negative number
    // written by Int or Real gets no apostrophe.
    if (options.FormulaGuard && out.size() > start && FormulaStarts.find(out[start]) != std::string_view::npos)
        out.insert(start, 1, '\'');
    // Taken after the insert above, which may move the string's buffer. For the same reason the
    // view must not be used once `out` grows below.
    const std::string_view field(out.data() + start, out.size() - start);
    if (!NeedsQuotes(field, options.Separator))
        return;
    const auto quotes = static_cast<std::size_t>(std::count(field.begin(), field.end(), '"'));
    if (quotes == 0) {
        out.insert(start, 1, '"');
        out += '"';
        return;
    }
    // The field moved one place on, each quote doubled, from its end back.
    std::size_t from = out.size();
    // One place more for each inner quote and two for the outer ones: a"b has 3 characters and 1
    // quote, and grows to the 6 of "a""b".
    out.resize(out.size() + quotes + 2);
    std::size_t to = out.size();
    out[--to] = '"';
    // Working from the end keeps the write position ahead of the read position, so no character is
    // overwritten before it is read. When the loop ends, exactly one place is left at `start`, for
    // the opening quote.
    while (from > start) {
        const char c = out[--from];
        out[--to] = c;
        if (c == '"')
            out[--to] = '"';
    }
    out[--to] = '"';
}

// Builds one CSV row field by field, every field appended in place.
class TCsvRow
{
public:
    // The options are held by reference and must outlive the row. The decimal mark is settled once
    // here, so every number of the row uses the same one.
    explicit TCsvRow(const TCsvOptions &options)
        : m_options(options), m_mark(DecimalMarkOf(options))
    {
    }

    // Rows appended to `text`, which the row takes over until Take.
    void Adopt(std::string &&text)
    {
        // The text must be empty or end with a row end: the next field counts as the first of a
        // row and gets neither a separator nor a line break before it.
        m_row = std::move(text);
        m_first = true;
    }
    // Room for `more` bytes, growing by at least double so that many rows appended stay linear.
    void Reserve(std::size_t more)
    {
        // With 3996 of 4096 bytes used and 2048 wanted, the room is short; 6044 would do, but 8192
        // is reserved, and the next rows fit without another move.
        if (m_row.capacity() - m_row.size() < more)
            m_row.reserve(std::max(m_row.size() + more, 2 * m_row.capacity()));
    }
    TCsvRow &Text(std::string_view text)
    {
        Next();
        AppendCsvTextField(m_row, text, m_options);
        return *this;
    }
    // A text field that `write` appends to the row, then guarded and quoted.
    template <typename F>
    TCsvRow &TextBy(F write)
    {
        // The separator must be written before `start` is taken. Otherwise it would count as part
        // of the field and be enclosed in its quotes.
        Next();
        const std::size_t start = m_row.size();
        write(m_row);
        GuardAndQuote(m_row, start, m_options);
        return *this;
    }
    TCsvRow &Int(long long value)
    {
        Next();
        AppendInteger(m_row, value);
        return *this;
    }
    // The value goes out unquoted, with the mark chosen in the constructor, which differs from a
    // separator that is a comma.
    TCsvRow &Real(double value, int decimals)
    {
        Next();
        AppendFixedText(m_row, value, decimals, m_mark);
        return *this;
    }
    // An empty field is nothing but its place: after a first field a, two calls with ';' as
    // separator give a;; and the columns that follow stay aligned.
    TCsvRow &Empty()
    {
        Next();
        return *this;
    }
    // Ends the row and hands the whole buffer over without a copy, leaving an empty row ready for
    // use. After Adopt this returns the adopted text with the new row at its end.
    std::string Take()
    {
        m_row += RowEnd;
        m_first = true;
        return std::exchange(m_row, std::string());
    }
    // The row appended to `csv`; the row's buffer is kept for the next one.
    void AppendTo(std::string &csv)
    {
        m_row += RowEnd;
        m_first = true;
        csv += m_row;
        m_row.clear();
    }

private:
    // Called once at the start of every field. Putting the separator before each field but the
    // first leaves none at the end of the row.
    void Next()
    {
        if (!m_first)
            m_row += m_options.Separator;
        m_first = false;
    }

    const TCsvOptions &m_options;
    char m_mark;
    std::string m_row;
    bool m_first = true;
};

// Heads of one part's figures, for instance p1_R1, p1_R2 and so on for prefix p1_. The order and
// the number of columns must stay those of PartCells, and PartColumns must count them.
void PartHeader(TCsvRow &row, const std::string &p)
{
    for (const char *name : {"R", "share", "rank", "weight"}) {
        for (int factor = 1; factor <= ProfileFactors; ++factor)
            row.Text(p + name + std::to_string(factor));
    }
    for (const char *name : {"d", "tied_unordered", "zeta", "chi2", "chi2_df", "p", "lambda_max", "CI", "RI", "CR",
                             "all_equal", "one_side_only", "dominant_score", "dominant_count", "too_fast"})
        row.Text(p + name);
}

// p with the digits it has (PValueCsvDecimals); empty when there is no test.
void PValueCell(TCsvRow &row, const TCycleChance &chance)
{
    if (chance.Method == cmNone)
        row.Empty();
    else
        row.Real(chance.PValue, PValueCsvDecimals(chance));
}

// The cells under PartHeader's heads, in the same order. Values are grouped by measure: all row
// sums, then all shares, ranks and weights, each in factor order.
void PartCells(TCsvRow &row, const TPartProfile &part)
{
    for (const int sum : part.Scores.RowSums)
        row.Int(sum);
    for (const double share : part.Scores.Shares)
        row.Real(share, 4);
    for (const double rank : part.Scores.Ranks)
        row.Real(rank, 1);
    for (const double weight : part.Priorities.Weights)
        row.Real(weight, 6);
    // From here on come the 15 single figures. Flags are written as 1 and 0, so that a statistics
    // program reads the columns as numbers.
    row.Int(part.Triads.StrictCycles).Int(part.Triads.TiedUnordered).Real(part.Triads.Zeta, 4);
    row.Real(part.Triads.ChiSquare, 3).Real(part.Triads.DegreesOfFreedom, 3);
    PValueCell(row, part.Triads.Chance);
    row.Real(part.Priorities.LambdaMax, 4).Real(part.Priorities.ConsistencyIndex, 4);
    row.Real(part.Priorities.RandomIndex, 4).Real(part.Priorities.ConsistencyRatio, 4);
    const TPatternFlags &flags = part.Flags;
    row.Int(flags.AllEqual ? 1 : 0).Int(flags.OneSideOnly ? 1 : 0).Int(flags.DominantScore).Int(flags.DominantCount);
    row.Int(flags.TooFast ? 1 : 0);
}

// The chance test's columns after the older ones: the expected d, how p was
// found ("exact", "simulated", empty with no p) and the simulation's draws.
void ChanceHeader(TCsvRow &row, const std::string &p)
{
    for (const char *name : {"expected_d", "p_method", "p_draws"})
        row.Text(p + name);
}

// The expected number of cycles is written even when there is no test, while the method is then
// left empty. Draws are given only for a simulated p, as an exact one has none.
void ChanceCells(TCsvRow &row, const TCycleChance &chance)
{
    row.Real(chance.ExpectedCycles, 2);
    row.Text(chance.Method == cmNone ? "" : chance.Method == cmSimulated ? "simulated" : "exact");
    if (chance.Method == cmSimulated)
        row.Int(chance.Draws);
    else
        row.Empty();
}

// The verdict in words and its reasons, as the examiner reads them.
void VerdictCells(TCsvRow &row, const TPartProfile &part, const TVerdictThresholds &thresholds)
{
    // The verdict is worked out from the part and the thresholds given, so two files written with
    // other thresholds can differ in these two columns alone.
    const TVerdict verdict = JudgePart(part, thresholds);
    row.Text(VerdictLevelText(verdict.Level));
    // The reasons are written with the default Russian number format, whatever decimal mark the
    // options name, and are joined by "; ". They can therefore hold the separator, which TextBy
    // takes care of by quoting the field.
    row.TextBy([&](std::string &out) { AppendVerdictReasons(out, part, verdict); });
}

// Holds the places of figures that do not exist. The count must equal what the matching cell
// function would have written, or all later columns of the row shift.
void EmptyCells(TCsvRow &row, int count)
{
    for (int i = 0; i < count; ++i)
        row.Empty();
}

// Four measures for each factor plus the 15 single figures from d to too_fast. A column added to
// PartHeader and PartCells must be counted here too, for rows whose part has no figures.
constexpr int PartColumns = 4 * ProfileFactors + 15;
// The columns expected_d, p_method and p_draws.
constexpr int ChanceColumns = 3;

void AnswerTimesHeader(TCsvRow &row, const std::string &p)
{
    for (const char *name : {"answers_timed", "answer_median_ms", "answer_fastest_ms", "answers_under_1s"})
        row.Text(p + name);
}

// A null part (not taken, or without figures) and a part without recorded times look the same in
// the file: four empty cells.
void AnswerTimesCells(TCsvRow &row, const TPartProfile *part)
{
    if (!part || !part->Times) {
        EmptyCells(row, 4);
        return;
    }
    const TAnswerTimes &times = *part->Times;
    row.Int(times.Count).Real(times.MedianMs, 1).Real(times.FastestMs, 1).Int(times.UnderOneSecond);
}

// The pointer is null when the part was not taken. A part taken whose duration is unknown gives an
// empty cell as well, not 0.
void SecondsCell(TCsvRow &row, const TRecordedPart *part)
{
    if (part && part->DurationSeconds)
        row.Int(*part->DurationSeconds);
    else
        row.Empty();
}

// Columns are grouped by measure, not by factor: every z, then every sten, then every percentile
// rank. NormCells runs over the factors three times to follow this order.
void NormHeader(TCsvRow &row, const std::string &p)
{
    for (const char *name : {"z", "sten", "pr"}) {
        for (int factor = 1; factor <= ProfileFactors; ++factor)
            row.Text(p + name + std::to_string(factor));
    }
}

// Z and sten can be missing for a single factor while its percentile rank is still written, so
// each is checked on its own.
void NormCells(TCsvRow &row, const std::optional<TPartNormScores> &part)
{
    if (!part) {
        EmptyCells(row, 3 * ProfileFactors);
        return;
    }
    for (const TNormScore &score : part->Factors) {
        if (score.Z)
            row.Real(*score.Z, 4);
        else
            row.Empty();
    }
    for (const TNormScore &score : part->Factors) {
        if (score.Sten)
            row.Int(*score.Sten);
        else
            row.Empty();
    }
    for (const TNormScore &score : part->Factors)
        row.Real(score.PercentileRank, 2);
}

// The pairs (i, j), i < j, ordered by j and then by i: (1,2), (1,3), (2,3), (1,4), ...
template <typename F>
void ForEachPairByColumn(F f)
{
    // PairsCsv runs this for its header and again for each row, so that names and answers cannot
    // fall out of step.
    for (int j = 2; j <= ProfileFactors; ++j) {
        for (int i = 1; i < j; ++i)
            f(i, j);
    }
}

} // namespace

// The text is first appended as it is and then guarded and quoted where it stands. `start` keeps
// what `out` held before out of that work.
void AppendCsvTextField(std::string &out, std::string_view text, const TCsvOptions &options)
{
    const std::size_t start = out.size();
    out += text;
    GuardAndQuote(out, start, options);
}

std::string CsvTextField(std::string_view text, const TCsvOptions &options)
{
    std::string field;
    AppendCsvTextField(field, text, options);
    return field;
}

// The byte order mark and the head row. The norm columns stand last and only when norms are given,
// so the rows below must be written with norms exactly when the header was.
std::string ScoresCsvHeader(const TCsvOptions &options, const TNorms *norms)
{
    std::string csv(Bom);
    TCsvRow row(options);
    for (const char *name : {"file", "datetime", "date", "code", "name", "start_time", "duration1", "duration2",
                             "end_time", "complete"})
        row.Text(name);
    PartHeader(row, "p1_");
    PartHeader(row, "p2_");
    row.Text("spearman").Text("share_to_move").Text("rebuilt_from_journal");
    ChanceHeader(row, "p1_");
    ChanceHeader(row, "p2_");
    row.Text("p1_verdict").Text("p1_verdict_reasons").Text("p2_verdict").Text("p2_verdict_reasons");
    row.Text("duration1_s").Text("duration2_s").Text("identity");
    AnswerTimesHeader(row, "p1_");
    AnswerTimesHeader(row, "p2_");
    if (norms) {
        NormHeader(row, "p1_");
        NormHeader(row, "p2_");
    }
    row.AppendTo(csv);
    return csv;
}

// About the longest row of a two-part examination without norms, and the norms' columns: one allocation a row.
constexpr std::size_t ScoresRowSize = 2048;
// Both sizes are only estimates for reserving memory; a longer row still grows as needed.
constexpr std::size_t NormsRowSize = 1024;

// Appends one row under ScoresCsvHeader's heads. The text of `out` is moved into the row and moved
// back at the end, so fields land directly after the earlier rows without copying them. `out` must
// be empty or end with a row end.
void AppendScoresCsvRow(std::string &out, const TExamination &exam, const TJournalFile *journal,
                        const TCsvOptions &options, const TVerdictThresholds &thresholds, const TNorms *norms)
{
    TCsvRow row(options);
    row.Adopt(std::move(out));
    row.Reserve(ScoresRowSize + (norms ? NormsRowSize : 0));
    {
        // A part 1 without all its answers has no figures (and no part 2 beside it).
        const std::optional<TProfile> profile =
            exam.PartOneWhole()
                ? std::optional(BuildProfile(exam, journal, NineButtonRandomIndex12, TProfileDetail::NoDisagreements))
                : std::nullopt;
        // Without a readable stamp the sortable date stays empty, while the next column still
        // gives the date as the record has it.
        row.Text(exam.FileName).Text(exam.Stamp ? exam.Stamp->SortableText() : std::string());
        row.Text(exam.DateText).Text(exam.SubjectCode).Text(exam.SubjectName).Text(exam.StartTimeText);
        row.Text(exam.PartOne.DurationText).Text(exam.PartTwo ? std::string_view(exam.PartTwo->DurationText) : std::string_view());
        row.Text(exam.EndTimeText).Int(exam.Complete() ? 1 : 0);
        if (profile)
            PartCells(row, profile->PartOne);
        else
            EmptyCells(row, PartColumns);
        if (profile && profile->PartTwo)
            PartCells(row, *profile->PartTwo);
        else
            EmptyCells(row, PartColumns);
        // The rank correlation can be missing even when both parts were compared. It is checked
        // apart from share_to_move, which is then still written.
        if (profile && profile->Comparison && profile->Comparison->Spearman)
            row.Real(*profile->Comparison->Spearman, 4);
        else
            row.Empty();
        if (profile && profile->Comparison)
            row.Real(profile->Comparison->ShareToMove, 4);
        else
            row.Empty();
        row.Int(exam.Rebuilt ? 1 : 0);
        if (profile)
            ChanceCells(row, profile->PartOne.Triads.Chance);
        else
            EmptyCells(row, ChanceColumns);
        if (profile && profile->PartTwo)
            ChanceCells(row, profile->PartTwo->Triads.Chance);
        else
            EmptyCells(row, ChanceColumns);
        if (profile)
            VerdictCells(row, profile->PartOne, thresholds);
        else
            row.Empty().Empty();
        if (profile && profile->PartTwo)
            VerdictCells(row, *profile->PartTwo, thresholds);
        else
            row.Empty().Empty();
        // Durations and identity come from the examination itself, not from its profile, so they
        // are filled even where part 1 lacks answers and the figures are empty.
        SecondsCell(row, &exam.PartOne);
        SecondsCell(row, exam.PartTwo ? &*exam.PartTwo : nullptr);
        row.Text(ExaminationIdentity(exam));
        AnswerTimesCells(row, profile ? &profile->PartOne : nullptr);
        AnswerTimesCells(row, profile && profile->PartTwo ? &*profile->PartTwo : nullptr);
        // Must agree with the header: the norm columns are present for every row or for none. A
        // part without norm scores still fills its columns with empty cells.
        if (norms) {
            const TNormScores scores = ScoreAgainstNorms(exam, *norms);
            NormCells(row, scores.PartOne);
            NormCells(row, scores.PartTwo);
        }
    }
    out = row.Take();
}

// One row with its line end, but without byte order mark or heads, for a caller that puts the file
// together itself.
std::string ScoresCsvRow(const TExamination &exam, const TJournalFile *journal, const TCsvOptions &options,
                         const TVerdictThresholds &thresholds, const TNorms *norms)
{
    std::string row;
    AppendScoresCsvRow(row, exam, journal, options, thresholds, norms);
    return row;
}

std::string ScoresCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options,
                      const TScoresInputs &inputs)
{
    std::string csv = ScoresCsvHeader(options, inputs.Norms);
    // Journals are matched to examinations by index. The list may be shorter, even empty; an
    // examination beyond its end is handled as one without a journal.
    for (std::size_t i = 0; i < examinations.size(); ++i)
        AppendScoresCsvRow(csv, examinations[i], i < inputs.Journals.size() ? inputs.Journals[i] : nullptr, options,
                           inputs.Thresholds, inputs.Norms);
    return csv;
}

// One row for each part taken and one column for each pair of factors. Answers are shifted so that
// the middle answer 5 reads as 0.
std::string PairsCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options)
{
    std::string csv(Bom);
    TCsvRow row(options);
    row.Text("file").Text("code").Text("name").Text("part");
    // "f1_vs_f2": factors 1 and 2, never to be read as part 1's column 2.
    // The column name is appended in place: g++ 12 at -O3 takes "f" + std::to_string(i) (an insert at the
    // front of a temporary) for an overlapping copy and warns (-Wrestrict) falsely.
    ForEachPairByColumn([&](int i, int j) {
        std::string name = "f";
        name += std::to_string(i);
        name += "_vs_f";
        name += std::to_string(j);
        row.Text(name);
    });
    row.Text("rebuilt_from_journal");
    row.AppendTo(csv);

    // A pair that an examination rebuilt from its journal has no answer for
    // (both cells 0) is left empty.
    const auto partRow = [&](const TExamination &exam, int part, const TAnswerMatrix &matrix) {
        row.Text(exam.FileName).Text(exam.SubjectCode).Text(exam.SubjectName).Int(part);
        ForEachPairByColumn([&](int i, int j) {
            // Zero must be tested before the shift: a pair without an answer would otherwise show
            // as -5, while an answer of 5 rightly shows as 0. An answer of 7 shows as 2, and its
            // mirror image 3 as -2.
            if (matrix(i, j) == 0)
                row.Empty();
            else
                row.Int(matrix(i, j) - 5);
        });
        row.Int(exam.Rebuilt ? 1 : 0);
        row.AppendTo(csv);
    };
    for (const TExamination &exam : examinations) {
        partRow(exam, 1, exam.PartOne.Matrix);
        if (exam.PartTwo)
            partRow(exam, 2, exam.PartTwo->Matrix);
    }
    return csv;
}

// Reduces an examination to what the summary needs, so that a caller can go through many of them
// and keep only these entries for SummaryCsvOf.
TSummaryEntry SummaryEntryOf(const TExamination &exam)
{
    TSummaryEntry entry;
    // PartOneIdentity is set below only for complete entries or those with a whole part 1.
    // SummaryCsvOf reads it under the same conditions, so an unset one is not compared.
    entry.Identity = ExaminationIdentity(exam);
    entry.Complete = exam.Complete();
    entry.PartOneWhole = exam.PartOneWhole();
    // The identity of part 1 serves to match a record saved after part 1 with its complete state.
    if (entry.Complete || entry.PartOneWhole)
        entry.PartOneIdentity = PartOneIdentity(exam);
    // A part rebuilt from a journal that lacks some of its answers has no share to average.
    if (entry.PartOneWhole)
        entry.PartOneShares = ComputeScores(exam.PartOne.Matrix).Shares;
    if (exam.PartTwo)
        entry.PartTwoShares = ComputeScores(exam.PartTwo->Matrix).Shares;
    return entry;
}

std::string SummaryCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options)
{
    std::vector<TSummaryEntry> entries;
    entries.reserve(examinations.size());
    for (const TExamination &exam : examinations)
        entries.push_back(SummaryEntryOf(exam));
    return SummaryCsvOf(entries, options);
}

std::string SummaryCsvOf(const std::vector<TSummaryEntry> &examinations, const TCsvOptions &options)
{
    // Sums per part and factor, then mean and sample SD in two passes; a copy
    // of an examination already counted is passed over.
    std::array<std::vector<TPerFactor<double>>, 2> shares;
    // Both sets hold views of the identities in `examinations`, which must stay in place and
    // unchanged while they are used.
    std::unordered_set<std::string_view> counted;
    // A record saved after part 1 beside the complete one (IsEarlierState) is that examination again.
    std::unordered_set<std::string_view> completePartOnes;
    counted.reserve(examinations.size());
    completePartOnes.reserve(examinations.size());
    for (std::vector<TPerFactor<double>> &values : shares)
        values.reserve(examinations.size());
    // All complete examinations are gathered before any is counted, so a record of part 1 alone is
    // recognised whether it stands before or after its complete one.
    for (const TSummaryEntry &exam : examinations) {
        if (exam.Complete)
            completePartOnes.insert(exam.PartOneIdentity);
    }
    for (const TSummaryEntry &exam : examinations) {
        // Of entries with the same identity the first one counts.
        if (!counted.insert(exam.Identity).second)
            continue;
        // Without this a person with both records would enter part 1 twice and raise its n by 2
        // instead of 1.
        if (!exam.Complete && exam.PartOneWhole && completePartOnes.count(exam.PartOneIdentity))
            continue;
        // The parts are collected apart, so n of part 2 can be smaller than n of part 1.
        if (exam.PartOneShares)
            shares[0].push_back(*exam.PartOneShares);
        if (exam.PartTwoShares)
            shares[1].push_back(*exam.PartTwoShares);
    }

    std::string csv(Bom);
    TCsvRow row(options);
    row.Text("part").Text("factor").Text("n").Text("mean_share").Text("sd_share");
    row.AppendTo(csv);
    for (int part = 1; part <= 2; ++part) {
        const std::vector<TPerFactor<double>> &values = shares[static_cast<std::size_t>(part - 1)];
        const auto n = static_cast<double>(values.size());
        // Every factor's sums in one pass over the examinations, each added up
        // in the examinations' order: the same sums as a pass per factor.
        std::array<double, ProfileFactors> sums{};
        for (const TPerFactor<double> &v : values) {
            for (int factor = 0; factor < ProfileFactors; ++factor)
                sums[static_cast<std::size_t>(factor)] += v[factor];
        }
        std::array<double, ProfileFactors> means{};
        // With no values this divides zero by zero. The result is not written, because an empty
        // part gets empty cells below.
        for (int factor = 0; factor < ProfileFactors; ++factor)
            means[static_cast<std::size_t>(factor)] = sums[static_cast<std::size_t>(factor)] / n;
        std::array<double, ProfileFactors> squares{};
        for (const TPerFactor<double> &v : values) {
            for (int factor = 0; factor < ProfileFactors; ++factor) {
                const double d = v[factor] - means[static_cast<std::size_t>(factor)];
                squares[static_cast<std::size_t>(factor)] += d * d;
            }
        }
        for (int factor = 0; factor < ProfileFactors; ++factor) {
            const auto f = static_cast<std::size_t>(factor);
            // Rows are written even for a part nobody took, with n = 0, so the file has the same
            // rows for any input.
            row.Int(part).Int(factor + 1).Int(static_cast<long long>(values.size()));
            if (values.empty()) {
                row.Empty().Empty();
            } else {
                row.Real(means[f], 4);
                // A sample deviation divides by n - 1 and needs two values. For shares 0.10 and
                // 0.14 the mean is 0.12, the squares add up to 0.0008, and the deviation is
                // 0.0283.
                if (values.size() < 2)
                    row.Empty();
                else
                    row.Real(std::sqrt(squares[f] / (n - 1)), 4);
            }
            row.AppendTo(csv);
        }
    }
    return csv;
}

namespace {

void OptionalCell(TCsvRow &row, const std::optional<double> &value, int decimals)
{
    if (value)
        row.Real(*value, decimals);
    else
        row.Empty();
}

// A test's p with six significant digits (at least six places, at most 12), so that a statistics
// program gets more than 0.000000 of a small one.
void GroupPCell(TCsvRow &row, const std::optional<double> &p)
{
    if (!p) {
        row.Empty();
        return;
    }
    // The power of ten sets the places: 0.00012345 has floor(log10) = -4, giving 5 + 4 = 9 places,
    // or 0.000123450. For 0.5 the 6 places come straight from 5 + 1, and 1e-10 would need 15 but
    // is held at 12. Zero is kept away from the logarithm.
    const int places = *p > 0 ? std::clamp(5 - static_cast<int>(std::floor(std::log10(*p))), 6, 12) : 6;
    row.Real(*p, places);
}

// Writes one row per part and factor. Figures that belong to the whole part, from aij_lambda_max
// on, are repeated in each of its rows, so a reader must not add them up over factors.
void GroupRows(std::string &csv, TCsvRow &row, int number, const TGroupFigures &group)
{
    const std::optional<TGroupPart> *parts[] = {&group.PartOne, &group.PartTwo};
    for (int p = 1; p <= 2; ++p) {
        const std::optional<TGroupPart> &part = *parts[p - 1];
        for (int f = 1; f <= ProfileFactors; ++f) {
            const auto i = static_cast<std::size_t>(f - 1);
            row.Int(number).Int(p).Int(f).Int(part ? part->N : 0);
            if (!part) {
                // GroupCsv has 27 heads; group, part, factor and n are written above, which leaves
                // 23. This number must follow any change to the heads.
                EmptyCells(row, 23);
                row.AppendTo(csv);
                continue;
            }
            const TGroupShare &share = part->Shares[i];
            row.Real(share.Mean, 4);
            OptionalCell(row, share.Sd, 4);
            OptionalCell(row, share.Low, 4);
            OptionalCell(row, share.High, 4);
            row.Real(share.Rank, 1).Real(part->AipWeights[i], 6).Real(part->AijWeights[i], 6);
            // The worths and, at the end of the row, the log-likelihood are written only if the
            // model was fitted; otherwise their cells stay empty.
            OptionalCell(row, part->BradleyTerry.Fitted ? std::optional(part->BradleyTerry.Worths[i]) : std::nullopt, 6);
            row.Real(part->AijLambdaMax, 4).Real(part->AijConsistencyIndex, 4).Real(part->AijConsistencyRatio, 4);
            const TAgreement &a = part->Agreement;
            OptionalCell(row, a.U, 4);
            row.Int(a.PairsCounted).Int(a.Ties);
            OptionalCell(row, a.ChiSquare, 3);
            // Degrees of freedom and p have no mark of their own for being absent, so they follow
            // the chi-square: without it all three cells are empty.
            OptionalCell(row, a.ChiSquare ? std::optional(a.DegreesOfFreedom) : std::nullopt, 3);
            GroupPCell(row, a.ChiSquare ? std::optional(a.PValue) : std::nullopt);
            row.Int(a.PairsTested);
            const TConcordance &c = part->Concordance;
            OptionalCell(row, c.W, 4);
            // The concordance figures hang on W in the same way, since they mean nothing without
            // it.
            OptionalCell(row, c.W ? std::optional(c.ChiSquare) : std::nullopt, 3);
            OptionalCell(row, c.W ? std::optional(c.DegreesOfFreedom) : std::nullopt, 0);
            GroupPCell(row, c.W ? std::optional(c.PValue) : std::nullopt);
            OptionalCell(row, part->BradleyTerry.Fitted ? std::optional(part->BradleyTerry.LogLikelihood) : std::nullopt, 4);
            row.AppendTo(csv);
        }
    }
}

} // namespace

// Group 1 is written even when it is empty, group 2 only when it has examinations. The rows carry
// the group's number, so one file holds both.
std::string GroupCsv(const std::vector<TExamination> &first, const std::vector<TExamination> &second,
                     const TCsvOptions &options)
{
    std::string csv(Bom);
    TCsvRow row(options);
    for (const char *name : {"group", "part", "factor", "n", "mean_share", "sd_share", "ci95_low", "ci95_high",
                             "rank", "aip_weight", "aij_weight", "bt_worth", "aij_lambda_max", "aij_CI", "aij_CR",
                             "kendall_u", "u_pairs", "u_ties", "u_chi2", "u_df", "u_p", "u_pairs_tested",
                             "kendall_w", "w_chi2", "w_df", "w_p", "bt_loglik"})
        row.Text(name);
    row.AppendTo(csv);
    GroupRows(csv, row, 1, ComputeGroup(first));
    if (!second.empty())
        GroupRows(csv, row, 2, ComputeGroup(second));
    return csv;
}

// Lists the answers given, part 1 first, each pair once with the lower factor on the left. Pairs
// without an answer are left out, and the time is taken from the journal where it can be matched.
std::vector<TAnswerRow> AnswerRows(const TExamination &examination, const TJournalFile *journal)
{
    std::vector<TAnswerRow> rows;
    const auto partRows = [&](int part, const TAnswerMatrix &matrix) {
        for (int left = 1; left < ProfileFactors; ++left) {
            for (int right = left + 1; right <= ProfileFactors; ++right) {
                if (matrix(left, right) == 0)
                    continue;
                TAnswerRow row;
                row.Part = part;
                row.Pair = PairOrdinalOf(left, right);
                row.Left = left;
                row.Right = right;
                row.Score = matrix(left, right);
                if (journal) {
                    for (const TJournalEntry &answer : journal->Answers) {
                        if (answer.Part != part)
                            continue;
                        // The journal may hold the pair with its sides exchanged, and the answer
                        // then counts from the other side: with 7 in the matrix for factors 2 and
                        // 5, an entry for 5 and 2 with score 3 gives 10 - 3 = 7 and matches.
                        const bool same = answer.LeftFactor == left && answer.RightFactor == right;
                        const bool mirrored = answer.LeftFactor == right && answer.RightFactor == left;
                        if (same || mirrored) {
                            const int score = same ? answer.Score : 10 - answer.Score;
                            // The search does not stop at the first match, so the last entry for
                            // the pair decides. If its score differs from the matrix, a time found
                            // earlier is cleared again: entries 7 and then 4 against a 7 in the
                            // matrix leave no time.
                            row.Milliseconds = score == row.Score ? std::optional(answer.Milliseconds) : std::nullopt;
                        }
                    }
                }
                rows.push_back(row);
            }
        }
    };
    partRows(1, examination.PartOne.Matrix);
    if (examination.PartTwo)
        partRows(2, examination.PartTwo->Matrix);
    return rows;
}

// One row per answer, in the order of AnswerRows. The identity column holds the same value as in
// the scores file, so rows of the two can be joined by it.
std::string LongCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options,
                    const std::vector<const TJournalFile *> &journals)
{
    std::string csv(Bom);
    TCsvRow row(options);
    for (const char *name : {"file", "code", "name", "identity", "part", "pair", "left_factor", "right_factor", "answer",
                             "time_ms"})
        row.Text(name);
    row.AppendTo(csv);
    for (std::size_t i = 0; i < examinations.size(); ++i) {
        const TExamination &exam = examinations[i];
        const std::string identity = ExaminationIdentity(exam);
        for (const TAnswerRow &answer : AnswerRows(exam, i < journals.size() ? journals[i] : nullptr)) {
            row.Text(exam.FileName).Text(exam.SubjectCode).Text(exam.SubjectName).Text(identity);
            // The answer is given as it stands in the matrix, not shifted by 5 as in PairsCsv.
            row.Int(answer.Part).Int(answer.Pair).Int(answer.Left).Int(answer.Right).Int(answer.Score);
            if (answer.Milliseconds)
                row.Real(*answer.Milliseconds, 0);
            else
                row.Empty();
            row.AppendTo(csv);
        }
    }
    return csv;
}
