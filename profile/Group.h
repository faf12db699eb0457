#pragma once

#include "profile/Profile.h"

#include <optional>
#include <string>
#include <vector>

struct TExamination;

// The figures of a group of examinations, per part: the examiner reads one
// subject against the others, whether the group agrees, and what the group
// as a whole prefers. No Qt, no clock.
//
// A part counts an examination that has it: part 1 every examination whose
// part 1 has all its answers, part 2 every complete one; n is per part.
// Copies of one record (the same ExaminationIdentity) count once, and so does
// a record saved after part 1 beside its complete state (IsEarlierState).
//
// A pair's answer is read as a preference (score above 5: the row factor;
// below: the column factor); 5, the middle button, is a tie. How each figure
// treats a tie is said at the figure.

// The examinations a group counts: `examinations` in their order without
// copies of one already taken and without an earlier state of a complete
// record among them. Parts 1 without all their answers are kept here (they
// are members) but count in no part.
std::vector<TExamination> DistinctExaminations(const std::vector<TExamination> &examinations);

// One factor's share (R_i / 660, in percent) over the group.
struct TGroupShare
{
    double Mean = 0;
    // Sample SD (n - 1); empty for n = 1.
    std::optional<double> Sd;
    // The 95 % interval of the mean, mean -+ t(0.975, n - 1) SD / sqrt(n);
    // empty for n = 1. Equal ends when every subject gave the same share.
    std::optional<double> Low;
    std::optional<double> High;
    double Rank = 0; // of the mean shares, 1 = highest, ties share their mean rank
};

// Kendall's coefficient of agreement u over the pair preferences. A tie is
// dropped pair by pair: each pair counts its own number of strict answers
// m_p, a_p of them for the row factor. Over the pairs with m_p >= 2,
//   u = 2 S / sum C(m_p, 2) - 1,  S = sum over pairs of C(a_p, 2) + C(m_p - a_p, 2),
// 1 when every strict answer of every pair agrees. The chi-square test sums
// Kendall's statistic of each pair with m_p >= 3,
//   chi2_p = 4 / (m_p - 2) * (S_p - C(m_p, 2) (m_p - 3) / (2 (m_p - 2))),
//   df_p = m_p (m_p - 1) / (m_p - 2)^2,
// over those pairs, both summed; p is its upper tail. Undefined (no u or no
// test) when no pair has enough strict answers, said in words.
struct TAgreement
{
    std::optional<double> U;
    int PairsCounted = 0;   // pairs in u: m_p >= 2
    std::optional<double> ChiSquare;
    double DegreesOfFreedom = 0;
    double PValue = 1;
    int PairsTested = 0;    // pairs in the test: m_p >= 3
    int Ties = 0;           // answers 5 dropped, over the group
    int Answers = 0;        // answers of the part, over the group (66 n)
};
// The fewest strict answers a pair needs to enter the chi-square test
// (Kendall's statistic divides by m_p - 2).
inline constexpr int AgreementMinimumStrict = 3;

// Kendall's coefficient of concordance W over the subjects' rankings of the
// twelve factors by row sum (mean ranks for equal sums), tie-corrected:
//   W = 12 S / (m^2 (n^3 - n) - m sum_j T_j),  S = sum_i (R_i - m (n + 1) / 2)^2,
// R_i the factor's rank sum, T_j = sum (t^3 - t) over subject j's groups of
// equal sums, n = 12, m subjects; chi2 = m (n - 1) W with n - 1 df (Friedman).
// Undefined for m < 2 and when every subject ranks every factor equal (every
// row sum 55, e.g. every answer 5): the denominator is 0.
struct TConcordance
{
    std::optional<double> W;
    double ChiSquare = 0;
    double DegreesOfFreedom = ProfileFactors - 1;
    double PValue = 1;
    int AllTiedSubjects = 0; // subjects whose twelve row sums are all equal
};

// Bradley-Terry worths pi_i (P(i preferred to j) = pi_i / (pi_i + pi_j)) from
// the group's preferences. A tie counts half a win for each factor of the
// pair. Fitted by the MM (Zermelo) iteration
//   pi_i <- W_i / sum_j n_ij / (pi_i + pi_j), then scaled to sum 1,
// with the log-likelihood sum over ordered pairs w_ij ln(pi_i / (pi_i + pi_j)).
// A finite maximum exists only when the graph "i beat j at least once" (a tie
// is half a win both ways) is strongly connected (Ford 1957); otherwise no
// worths are given, and the factors that no path leads back from are named.
struct TBradleyTerry
{
    bool Fitted = false;
    TPerFactor<double> Worths{};    // sum 1, when Fitted
    double LogLikelihood = 0;       // when Fitted
    int Iterations = 0;
    bool Converged = false;         // largest relative change below 1e-10
    // When not Fitted: the factors (1..12) of the strongly connected part of
    // the graph that beats all others and is never beaten back, the reason
    // the maximum is at infinity.
    std::vector<int> Unbeaten;
};

// The group's figures of one part.
struct TGroupPart
{
    int N = 0;                       // examinations counted in this part
    TPerFactor<TGroupShare> Shares{};
    // AIP: the geometric mean over the subjects of each factor's eigenvector
    // weight, renormalised to sum 1.
    TPerFactor<double> AipWeights{};
    // AIJ: the element-wise geometric mean of the subjects' ratio matrices
    // (RatioOfScore), its principal eigenvector (sum 1), lambda_max, CI =
    // (lambda_max - 12) / 11 and CR = CI / RI. A CI within 1e-12 of 0 is 0.
    TPerFactor<double> AijWeights{};
    double AijLambdaMax = ProfileFactors;
    double AijConsistencyIndex = 0;
    double AijConsistencyRatio = 0;
    double RandomIndex = 0;
    TAgreement Agreement;
    TConcordance Concordance;
    TBradleyTerry BradleyTerry;
};

// A subject code that two different examinations of the group have, compared
// on the stored codes byte for byte (never on CSV cells): flagged, not merged.
struct TSharedGroupCode
{
    std::string Code;
    std::vector<std::string> Files; // the examinations' record files, in group order
};

struct TGroupFigures
{
    std::vector<TExamination> Members;      // DistinctExaminations of the input
    int CopiesFolded = 0;                   // input examinations that were copies or earlier states
    int WithoutFigures = 0;                 // members whose part 1 lacks answers: in no part
    std::optional<TGroupPart> PartOne;      // empty when no member counts in part 1
    std::optional<TGroupPart> PartTwo;      // empty when no member has part 2
    std::vector<TSharedGroupCode> SharedCodes;
};

TGroupFigures ComputeGroup(const std::vector<TExamination> &examinations,
                           double randomIndex = NineButtonRandomIndex12);

// The figures of one part from its answer matrices alone (each complete).
TGroupPart ComputeGroupPart(const std::vector<TAnswerMatrix> &matrices,
                            double randomIndex = NineButtonRandomIndex12);

// Each figure on its own, for the tests and the norms.
TAgreement ComputeAgreement(const std::vector<TAnswerMatrix> &matrices);
TConcordance ComputeConcordance(const std::vector<TAnswerMatrix> &matrices);
TBradleyTerry FitBradleyTerry(const std::vector<TAnswerMatrix> &matrices);

// Student's t: the upper quantile t with P(T > t) = tail for df > 0 degrees
// of freedom (by bisection on the incomplete beta function).
double StudentQuantile(double tail, double degreesOfFreedom);

// A figure within this of 0 is 0: a consistent matrix gives a CI near 1e-16
// of either sign, and is shown as 0, not -4e-16.
inline constexpr double ZeroTolerance = 1e-12;
