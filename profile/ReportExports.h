#pragma once

#include "profile/Verdict.h"

#include <string>
#include <string_view>
#include <vector>

struct TExamination;

// The examiner's CSV exports as bytes.
// Every CSV starts with a UTF-8 byte order mark, ends each row with CR LF and
// quotes fields by the usual rules (a field holding the separator, a quote, a
// CR or an LF is put in double quotes, quotes doubled). A text field that
// begins with =, +, -, @, tab or CR gets a leading apostrophe, so that no
// spreadsheet takes it for a formula. Numbers are written with a point (or
// the chosen decimal mark), never guarded.

struct TCsvOptions
{
    char Separator = ',';     // ',' or ';'
    char DecimalMark = '.';   // '.' or ','; must differ from Separator
};

// One field, quoted and guarded as above.
std::string CsvTextField(std::string_view text, const TCsvOptions &options);

// One row per examination: file, sortable date-time, date, code, name, start
// time, both durations, end time, complete (1/0), the 12 row sums and the 12
// shares of each part, then per part d, tied triples, zeta, chi-square,
// p, lambda_max, CI, CR and the flags, then the comparison figures (Spearman,
// share to move), and last per part the verdict and its reasons in words
// (p1_verdict, p1_verdict_reasons, p2_verdict, p2_verdict_reasons). Part 2's
// cells are empty for an incomplete examination.
// `thresholds`: the lines of the verdict columns.
std::string ScoresCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options = {},
                      const TVerdictThresholds &thresholds = {});

// One row per examination and part: file, code, name, part, then the 66
// answers as columns p1_2, p1_3, p2_3, p1_4, ... (pair (i, j), i < j, ordered
// by j, then i), each M[i][j] - 5: -4..4, positive when factor i is preferred.
std::string PairsCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options = {});

// One row per part and factor: part, factor, N, mean share, SD of the share
// (sample SD, n - 1; empty for N < 2). Part 2 counts complete examinations.
std::string SummaryCsv(const std::vector<TExamination> &examinations, const TCsvOptions &options = {});
