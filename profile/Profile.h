#pragma once

#include "survey/SurveyState.h"
#include "profile/TriadChance.h"

#include <array>
#include <optional>
#include <vector>

struct TExamination;
struct TJournalFile;

// The figures of a motivation profile, computed from the answer matrices.
// Every matrix handed in is complete: diagonal 0, every other cell 1..9,
// mirror cells adding up to 10 (as ReadRecord guarantees).

inline constexpr int ProfileFactors = TAnswerMatrix::Size;  // 12
inline constexpr int ProfilePairs = 66;
inline constexpr int ProfileTotal = 660;                     // sum of all row sums
inline constexpr double EqualShare = 100.0 / ProfileFactors; // 8.33 %

template <typename T>
using TPerFactor = std::array<T, ProfileFactors>;  // index factor - 1

// A matrix over the factors, [row - 1][column - 1].
using TFactorMatrix = std::array<std::array<double, ProfileFactors>, ProfileFactors>;

// The principal eigenvector of a positive matrix whose entries lie within
// 1/9..9 (a subject's ratio matrix, or a geometric mean of such), normalised
// to sum 1, by power iteration; its eigenvalue in `lambda`. It stops when the
// eigenvalue's bracket is within 1e-12 of it, which leaves every printed
// figure as the exact eigenvector's (the argument beside its definition).
TPerFactor<double> PrincipalEigenvector(const TFactorMatrix &a, double &lambda);

// Scores of one part.
struct TScores
{
    TPerFactor<int> RowSums{};      // R_i = sum over j of M[i][j], 11..99
    TPerFactor<double> Shares{};    // R_i / 660 in percent
    TPerFactor<double> Ranks{};     // 1 = highest R_i; ties share their mean rank
};
TScores ComputeScores(const TAnswerMatrix &matrix);

// Mean ranks of values, 1 = highest; tied values share the mean of their ranks.
TPerFactor<double> MeanRanks(const TPerFactor<double> &values);

// Circular triads, reading each pair as a preference: score above 5, the row
// factor wins; below 5, the column factor; 5, a tie.
struct TTriads
{
    int StrictCycles = 0;   // d: triples i > j > k > i, all three pairs strict
    int TiedUnordered = 0;  // triples with a tie whose three relations fit no order
    double Zeta = 1;        // coefficient of consistence 1 - d / 70
    // The chance test of d with the subject's own ties kept (TriadChance.h):
    // T, the expected d T / 4, how p was found and how precisely.
    TCycleChance Chance;
    // Chance.PValue: the chance that random answers with the same pairs tied
    // give d this small or smaller. 1 and no test when Chance.Method is
    // cmNone (every triple has a tie): say so rather than show it.
    double PValue = 1;
    // Kendall's chi-square approximation for forced choice (no ties), kept
    // for reference: chi2 = 8/(n-4) * (C(n,3)/4 - d - 1/2) + df with
    // df = n(n-1)(n-2)/(n-4)^2 = 20.625, n = 12. It assumes every pair
    // strict; with ties it reads d against the wrong expectation. Not p.
    double ChiSquare = 0;
    double DegreesOfFreedom = 0;
};
inline constexpr int MaxCircularTriads = 70; // (n^3 - 4n) / 24 for n = 12
// C(12,3) / 4: the expected d when no pair is tied. With ties it is
// TTriads::Chance.ExpectedCycles.
inline constexpr int ChanceCircularTriads = 55;
TTriads CountTriads(const TAnswerMatrix &matrix);

// Upper tail of the chi-square distribution, P(X >= x), any df > 0.
double ChiSquareUpperTail(double x, double degreesOfFreedom);

// The multiplicative reading of the nine-button scale: score 5 -> 1, 6 -> 3,
// 7 -> 5, 8 -> 7, 9 -> 9, and 4, 3, 2, 1 -> 1/3, 1/5, 1/7, 1/9.
double RatioOfScore(int score);

// A random index: the mean consistency index of random reciprocal 12 x 12
// matrices. Saaty's published value for n = 12; and the value measured for
// random presses of this questionnaire's nine buttons (odd ratios only), by
// the seeded simulation MeasureRandomIndex. The nine-button value is the
// default, since it is what random answers on this scale give.
inline constexpr double SaatyRandomIndex12 = 1.48;
extern const double NineButtonRandomIndex12;

struct TDisagreement
{
    int Row = 0;            // the pair (Row, Column), Row < Column
    int Column = 0;
    int Score = 0;          // the answer, M[Row][Column]
    double Ratio = 0;       // RatioOfScore(Score)
    double WeightRatio = 0; // w_Row / w_Column
    double LogError = 0;    // |ln(Ratio / WeightRatio)|
};

// Two deviations closer than this are the same: the weights come from an
// iteration, and a consistent matrix leaves LogError near 1e-13, not 0.
inline constexpr double DisagreementTolerance = 1e-9;

struct TPriorities
{
    TPerFactor<double> Weights{}; // principal eigenvector, sum 1
    double LambdaMax = 0;
    double ConsistencyIndex = 0;  // (lambda_max - 12) / 11
    double RandomIndex = 0;       // the index used
    double ConsistencyRatio = 0;  // CI / RI
    // The pairs in order of LogError, largest first; among deviations equal
    // within DisagreementTolerance the pair that comes first in pair order
    // ((1,2), (1,3), ..., (11,12)) comes first.
    std::array<TDisagreement, 3> WorstPairs{};
    // How many of WorstPairs to show, 0..3: those whose LogError is above
    // DisagreementTolerance. 0 for a consistent matrix (CI = 0), where no
    // answer differs from its weights; the entries from here on are not to
    // be shown.
    int WorstPairCount = 0;
    // The pairs, shown or not, whose LogError equals (within the tolerance)
    // that of the last one shown, WorstPairs[WorstPairCount - 1]: 1 when it
    // stands alone, 0 when none is shown. Above 1, several pairs differ
    // equally and pair order picked the ones shown.
    int WorstPairsEqual = 0;
    // Of those, the ones not shown: as far from the weights as the last one
    // shown, but left out of the list.
    int WorstPairsEqualUnshown = 0;
};
// How much of a part's figures a caller needs: the exports that print no
// disagreement pairs (the CSV rows, the .sav files) leave their search out;
// WorstPairs and the counts beside them are then empty.
enum class TProfileDetail
{
    Full,
    NoDisagreements
};
TPriorities ComputePriorities(const TAnswerMatrix &matrix, double randomIndex = NineButtonRandomIndex12,
                              TProfileDetail detail = TProfileDetail::Full);

// Mean consistency index of `samples` matrices whose 66 answers are drawn
// uniformly from the nine buttons, with a fixed seed.
double MeasureRandomIndex(int samples, unsigned seed);

// Answer patterns worth a look.
struct TPatternFlags
{
    bool AllEqual = false;       // the same score for all 66 pairs
    bool OneSideOnly = false;    // never a score above 5, or never one below, and not all 5
    int DominantScore = 0;       // the most used score (the lowest of equals)
    int DominantCount = 0;
    bool OneButtonForMost = false; // DominantCount > 33
    std::optional<int> DurationSeconds;
    bool TooFast = false;        // duration known and under FastPartSeconds
};
inline constexpr int FastPartSeconds = ProfilePairs; // under one second a pair
TPatternFlags DetectPatterns(const TAnswerMatrix &matrix, std::optional<int> durationSeconds);

// Per-answer times of one part, from an answer journal.
struct TAnswerTimes
{
    int Count = 0;
    double MedianMs = 0;
    double FastestMs = 0;
    int UnderOneSecond = 0;
};
// Empty when the journal holds no answer of the part.
std::optional<TAnswerTimes> ComputeAnswerTimes(const TJournalFile &journal, int part);

struct TPartProfile
{
    TScores Scores;
    TTriads Triads;
    TPriorities Priorities;
    TPatternFlags Flags;
    std::optional<TAnswerTimes> Times;
};

// The two parts side by side: part 2 (presence) minus part 1 (importance).
struct TPartComparison
{
    TPerFactor<double> ShareDifferences{}; // percentage points
    TPerFactor<double> RankDifferences{};
    std::optional<double> Spearman;        // empty when a profile has all ranks tied
    double ShareToMove = 0;                // half the sum of |share differences|, pp
};
TPartComparison CompareParts(const TScores &partOne, const TScores &partTwo);

struct TProfile
{
    TPartProfile PartOne;
    std::optional<TPartProfile> PartTwo;       // with the examination's part 2
    std::optional<TPartComparison> Comparison; // likewise
};
// journal: the examination's answer journal, or null.
TProfile BuildProfile(const TExamination &examination, const TJournalFile *journal = nullptr,
                      double randomIndex = NineButtonRandomIndex12, TProfileDetail detail = TProfileDetail::Full);
