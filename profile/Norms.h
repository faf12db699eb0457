#pragma once

#include "profile/Profile.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TExamination;

// Norms: a group's distribution of each factor's share (R_i / 660, in
// percent) per part, kept in a small text file, and one subject read against
// it. No norms are shipped; the examiner builds them from a norm sample.
//
// The norm file (UTF-8, LF or CR LF line ends, a byte order mark written
// first and passed over when read; fields apart by one tab; numbers with a point):
//   torvel12-norms<TAB>1                 the format and its version, first line
//   date<TAB>YYYY-MM-DD                  when the norms were built
//   n<TAB><part><TAB><N>                 for part 1 and part 2, N >= 0
//   share<TAB><part><TAB><factor><TAB><mean><TAB><sd><TAB><p0> ... <p100>
//                                        for every factor of a part with N >= 2:
//                                        sample SD (n - 1), and the 101
//                                        percentiles P0 (least) .. P100 (most),
//                                        tab apart, non-decreasing
// Lines beginning with '#' and empty lines are passed over. A part with
// N < 2 has no share lines: no subject is read against it.
// Percentile P_k is the sample's quantile with linear interpolation between
// order statistics x_(1) <= ... <= x_(N) at h = (N - 1) k / 100 + 1 (the
// usual default of statistics programs).

inline constexpr std::string_view NormFileMagic = "torvel12-norms";
inline constexpr int NormFileVersion = 1;
inline constexpr int NormPercentiles = 101; // P0..P100
// A norm file is a few kilobytes; a longer one is refused unread.
inline constexpr std::size_t NormFileSizeLimit = 1 << 20;
// Fewer subjects than this in a part give norms that say little: the text
// says so beside them (the README explains why).
inline constexpr int NormAdvisedMinimum = 100;

struct TFactorNorm
{
    double Mean = 0;
    double Sd = 0;
    std::array<double, NormPercentiles> Percentiles{};
};

struct TPartNorms
{
    int N = 0;
    std::optional<TPerFactor<TFactorNorm>> Factors; // empty when N < 2
};

struct TNorms
{
    std::string Date; // YYYY-MM-DD
    std::array<TPartNorms, 2> Parts; // part 1, part 2
};

// The norms of a group: DistinctExaminations, each part counting the
// examinations that have it (as the group's figures do). `date` is written
// as given (YYYY-MM-DD).
TNorms BuildNorms(const std::vector<TExamination> &examinations, std::string date);

// The percentile P_k of `values` (any order) as above; 0 for none.
double SamplePercentile(std::vector<double> values, double k);

std::string NormFileText(const TNorms &norms);

struct TNormsReadResult
{
    std::optional<TNorms> Norms;
    std::string Refusal; // Russian, "строка N: ..." where a line is at fault
    bool Ok() const { return Norms.has_value(); }
};
// Reads a norm file's bytes; refuses with the reason anything that is not
// exactly the format above: another first line or version, a missing or
// repeated line, a number that does not parse or is not finite, N < 0, a
// negative SD, percentiles out of order or a mean outside P0..P100, share
// lines for a part of N < 2 or missing for one of N >= 2, a file above
// NormFileSizeLimit, bytes that are not UTF-8.
TNormsReadResult ReadNormFile(std::string_view bytes);

// One factor's share read against its norm.
struct TNormScore
{
    double Share = 0;
    std::optional<double> Z;   // (share - mean) / SD; empty when SD = 0
    std::optional<int> Sten;   // clamp(floor(2 z + 6), 1, 10): sten = 2 z + 5.5 rounded half up
    // Percentile rank 0..100: where the share falls on the norm's percentile
    // curve P0..P100, linearly between neighbouring percentiles; in the
    // middle of a run of equal percentiles; 0 below P0, 100 above P100.
    double PercentileRank = 0;
};

struct TPartNormScores
{
    int NormN = 0;
    TPerFactor<TNormScore> Factors{};
};

struct TNormScores
{
    std::optional<TPartNormScores> PartOne; // empty when the norms have no part 1 shares
    std::optional<TPartNormScores> PartTwo; // empty without the subject's part 2 or its norms
};

TNormScore ScoreAgainst(double share, const TFactorNorm &norm);
// The examination against the norms; nothing for a part 1 without all its answers.
TNormScores ScoreAgainstNorms(const TExamination &examination, const TNorms &norms);

// The percentile rank of `value` on a non-decreasing percentile curve, as above.
double PercentileRankOf(double value, const std::array<double, NormPercentiles> &percentiles);
