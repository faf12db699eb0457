#pragma once

#include "profile/Profile.h"
#include "profile/Verdict.h"

#include <optional>

#include <string>
#include <string_view>
#include <vector>

struct TExamination;

// The examiner's CSV exports as bytes.
// Every CSV starts with a UTF-8 byte order mark, ends each row with CR LF and
// quotes fields by the usual rules (a field holding the separator, a quote, a
// CR or an LF is put in double quotes, quotes doubled). With the formula
// guard on (the default, for spreadsheets), a text field that begins with
// =, +, -, @, tab or CR gets a leading apostrophe, so that no spreadsheet
// takes it for a formula; statistics programs want it off, so that a code
// "+7" stays "+7". Numbers are written with a point (or the chosen decimal
// mark), never guarded.

struct TJournalFile;
struct TNorms;

struct TCsvOptions
{
    char Separator = ',';     // ',' or ';'
    char DecimalMark = '.';   // '.' or ','; must differ from Separator
    bool FormulaGuard = true;
};

// One field, quoted and guarded as above.
std::string CsvTextField(std::string_view text, const TCsvOptions &options);
// The same appended to `out`.
void AppendCsvTextField(std::string &out, std::string_view text, const TCsvOptions &options);

// What the scores CSV reads beside the records.
struct TScoresInputs
{
    std::vector<const TJournalFile *> Journals; // beside the examinations: each one's answer journal (null or missing: none)
    TVerdictThresholds Thresholds;              // the lines of the verdict columns
    const TNorms *Norms = nullptr;              // with norms: their columns at the end of each row
};

// One row per examination: file, sortable date-time, date, code, name, start
// time, both durations, end time, complete (1/0), the 12 row sums and the 12
// shares of each part, then per part d, tied triples, zeta, chi-square,
// p, lambda_max, CI, CR and the flags, then the comparison figures (Spearman,
// share to move), then the rebuilt flag (rebuilt_from_journal) and per part
// the chance test's expected d, method and draws, then per part the verdict
// and its reasons in words (p1_verdict, p1_verdict_reasons, p2_verdict,
// p2_verdict_reasons, by `inputs.Thresholds`), then both durations in
// seconds, the examination's identity (ExaminationIdentity: equal in copies
// of one record) and per part the answer journal's times (answers timed,
// median and fastest in ms, answers under 1 s). Part 2's cells are empty for
// an incomplete examination, every figure's for a part 1 without all its
// answers, a duration's seconds when its text is not hours, minutes and
// seconds, the times without a journal. With `inputs.Norms`, then per part
// and factor the share read against them (Norms.h): p1_z1..p1_z12,
// p1_sten1..12, p1_pr1..12, the same for p2_; empty where a part or its
// norms are missing, a z and sten where the norm's SD is 0.
std::string ScoresCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options = {},
                      const TScoresInputs &inputs = {});
// The same in pieces, for a writer that builds the rows on several threads:
// the header row (after the byte order mark), and one examination's row with
// its answer journal (or null), each with the norms' columns where norms are
// given. ScoresCsv is the header and the rows in order.
std::string ScoresCsvHeader(const TCsvOptions &options = {}, const TNorms *norms = nullptr);
std::string ScoresCsvRow(const TExamination &examination, const TJournalFile *journal, const TCsvOptions &options,
                         const TVerdictThresholds &thresholds, const TNorms *norms = nullptr);
// The same row appended to `out`.
void AppendScoresCsvRow(std::string &out, const TExamination &examination, const TJournalFile *journal,
                        const TCsvOptions &options, const TVerdictThresholds &thresholds, const TNorms *norms = nullptr);

// One row per examination and part: file, code, name, part, then the 66
// answers as columns f1_vs_f2, f1_vs_f3, f2_vs_f3, f1_vs_f4, ... (pair (i, j),
// i < j, ordered by j, then i), each M[i][j] - 5: -4..4, positive when factor
// i is preferred.
std::string PairsCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options = {});

// One row per part and factor: part, factor, N, mean share, SD of the share
// (sample SD, n - 1; empty for N < 2). Part 2 counts complete examinations.
// Copies of one record (the same ExaminationIdentity) count once, and so
// does a record saved after part 1 beside its complete state (IsEarlierState).
std::string SummaryCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options = {});

// The group's figures (Group.h), one row per group, part and factor: group
// (1, and 2 for `second` when it is not empty), part, factor, n, then the
// factor's mean share, SD, 95 % interval, rank of the mean, AIP and AIJ
// weights and Bradley-Terry worth (sum 1), then the part's AIJ lambda_max,
// CI and CR, Kendall's u with its pairs, ties dropped, chi-square, df, p and
// pairs tested, Kendall's W with its chi-square, df and p, and the
// Bradley-Terry log-likelihood, repeated on the part's rows; a p with six
// significant digits (at least six places, at most 12). Empty where a
// figure is undefined (n = 1, no strict answers, no finite fit) and every
// figure of a part without members (n 0).
std::string GroupCsv(const std::vector<TExamination> &first, const std::vector<TExamination> &second,
                     const TCsvOptions &options = {});

// One answer of the long layout: the pairs of a part in the order the
// questionnaire shows them (factor 1 against 2, 3, ... 12, then 2 against 3,
// ...), the left factor the matrix row.
struct TAnswerRow
{
    int Part = 0;        // 1 or 2
    int Pair = 0;        // 1..66, PairOrdinalOf(Left, Right)
    int Left = 0;        // 1..12
    int Right = 0;       // 1..12
    int Score = 0;       // 1..9, the left factor's cell: 9 = «Абсолютно» for the left factor, 5 a tie
    std::optional<double> Milliseconds; // from the journal; empty without one
};

// The answers of an examination, part 1 and then part 2 where it has one. A
// pair without an answer (rebuilt from a journal that lacks it) has no row.
// The time is the journal's last answer to that pair in that part, taken
// only when it is the answer the record holds (the same score, for either
// side shown on the left): a journal that disagrees times nothing.
std::vector<TAnswerRow> AnswerRows(const TExamination &examination, const TJournalFile *journal);

// The long layout: one row per answer (AnswerRows) of each examination:
// file, code, name, identity, part, pair, left_factor, right_factor,
// answer (1..9), time_ms (empty without a journal's time). `journals` is
// beside `examinations` (null or missing: none).
std::string LongCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options = {},
                    const std::vector<const TJournalFile *> &journals = {});
// The same from what it takes of each examination, which a writer may work
// out on several threads: SummaryCsv(examinations) is SummaryCsvOf their
// SummaryEntryOf, in order.
struct TSummaryEntry
{
    std::string Identity;        // ExaminationIdentity
    std::string PartOneIdentity; // PartOneIdentity, of a complete examination or a whole part 1
    bool Complete = false;
    bool PartOneWhole = false;
    std::optional<TPerFactor<double>> PartOneShares; // of a whole part 1
    std::optional<TPerFactor<double>> PartTwoShares;
};
TSummaryEntry SummaryEntryOf(const TExamination &examination);
std::string SummaryCsvOf(const std::vector<TSummaryEntry> &examinations, const TCsvOptions &options = {});
