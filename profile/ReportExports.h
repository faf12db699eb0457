#pragma once

#include "profile/Verdict.h"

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
// Bradley-Terry log-likelihood, repeated on the part's rows. Empty where a
// figure is undefined (n = 1, no strict answers, no finite fit) and every
// figure of a part without members (n 0).
std::string GroupCsv(const std::vector<TExamination> &first, const std::vector<TExamination> &second,
                     const TCsvOptions &options = {});
