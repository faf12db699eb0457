#include "profile/Profile.h"

#include "profile/VectorPaths.h"
#include "records/RecordReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <numeric>

// The power iteration's vectors stay inside always inlined code: no call
// passes one, so their calling convention does not matter. GCC warns of it
// all the same, where it inlines.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr int N = ProfileFactors;

// Preference of the pair (i, j): +1 when i wins, -1 when j wins, 0 a tie.
int Preference(const TAnswerMatrix &matrix, int i, int j)
{
    const int score = matrix(i, j);
    return score > 5 ? 1 : (score < 5 ? -1 : 0);
}

// Whether three pairwise relations fit some order of the three factors, ties
// allowed: some ranking of them (each 0, 1 or 2, equal ranks for a tie)
// gives exactly these relations.
constexpr bool FitsAnOrder(int ij, int jk, int ik)
{
    const auto relation = [](int a, int b) { return a < b ? 1 : (a > b ? -1 : 0); };
    for (int ri = 0; ri < 3; ++ri) {
        for (int rj = 0; rj < 3; ++rj) {
            for (int rk = 0; rk < 3; ++rk) {
                if (relation(ri, rj) == ij && relation(rj, rk) == jk && relation(ri, rk) == ik)
                    return true;
            }
        }
    }
    return false;
}

// What a triple (i, j, k), i < j < k, is, by its three relations.
enum TTripleKind : std::uint8_t { tkOrdered, tkStrictCycle, tkTiedUnordered };

// Each of the 27 relation triples, at (ij + 1) * 9 + (jk + 1) * 3 + (ik + 1),
// worked out once: a triple is then one look-up, not a search of orders.
constexpr std::array<TTripleKind, 27> TripleKinds = [] {
    std::array<TTripleKind, 27> kinds{};
    for (int ij = -1; ij <= 1; ++ij) {
        for (int jk = -1; jk <= 1; ++jk) {
            for (int ik = -1; ik <= 1; ++ik) {
                const int code = (ij + 1) * 9 + (jk + 1) * 3 + (ik + 1);
                TTripleKind &kind = kinds[static_cast<std::size_t>(code)];
                if (ij != 0 && jk != 0 && ik != 0)
                    // Strict: a cycle when i beats j and j beats k but k beats i, or the reverse.
                    kind = ij == jk && ik == -ij ? tkStrictCycle : tkOrdered;
                else
                    kind = FitsAnOrder(ij, jk, ik) ? tkOrdered : tkTiedUnordered;
            }
        }
    }
    return kinds;
}();

// Regularized upper incomplete gamma Q(a, x): the series of P for x < a + 1,
// the continued fraction of Q (modified Lentz) beyond.
double UpperGammaQ(double a, double x)
{
    constexpr int MaxTerms = 1000;
    constexpr double Epsilon = 1e-16;
    if (x <= 0)
        return 1;
    const double front = std::exp(-x + a * std::log(x) - std::lgamma(a));
    if (x < a + 1) {
        double term = 1 / a;
        double sum = term;
        for (int n = 1; n < MaxTerms; ++n) {
            term *= x / (a + n);
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * Epsilon)
                break;
        }
        return std::clamp(1 - sum * front, 0.0, 1.0);
    }
    constexpr double Tiny = 1e-300;
    double b = x + 1 - a;
    double c = 1 / Tiny;
    double d = 1 / b;
    double h = d;
    for (int n = 1; n < MaxTerms; ++n) {
        const double an = -n * (n - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < Tiny)
            d = Tiny;
        c = b + an / c;
        if (std::fabs(c) < Tiny)
            c = Tiny;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1) < Epsilon)
            break;
    }
    return std::clamp(front * h, 0.0, 1.0);
}

using TRatioMatrix = TFactorMatrix;

TRatioMatrix RatioMatrix(const TAnswerMatrix &matrix)
{
    TRatioMatrix a{};
    for (int i = 1; i <= N; ++i) {
        for (int j = 1; j <= N; ++j)
            a[i - 1][j - 1] = i == j ? 1.0 : RatioOfScore(matrix(i, j));
    }
    return a;
}

} // namespace

// Principal eigenvector by power iteration, normalised to sum 1; a positive
// matrix has one positive eigenvector, and the iteration converges to it.
//
// When to stop. For a positive w, the ratios r_i = (A w)_i / w_i bracket the
// principal eigenvalue (Collatz-Wielandt): min r_i <= lambda <= max r_i. So
// with gap = max r_i - min r_i, the estimate sum(A w) (which lies in the
// bracket, w summing to 1) is within gap of lambda. For w itself: in Hilbert's
// projective metric d(x, y) = ln max(x_i / y_i) - ln min(x_i / y_i), a positive
// matrix contracts by tau = tanh(D / 4), D the largest ln(a_ij a_kl / (a_il a_kj))
// (Birkhoff); with every entry within 1/9..9, D <= ln 9^4 and tau <= 0.9755.
// d(w, A w) = ln(max r_i / min r_i), so w is within d(w, A w) / (1 - tau), about
// 41 * gap / lambda, of the eigenvector in that metric, which bounds each
// weight's relative error. Stopping at gap <= 1e-12 * lambda thus leaves
// lambda wrong by at most 1e-12 of itself, under 1.1e-10 as lambda <= 12 * 9
// (printed: 4 places; CI and CR, divided by 11 and by RI, too), each weight
// by a relative 4.1e-11 (printed: 6 places),
// and each LogError by 8.2e-11, below DisagreementTolerance (1e-9), which
// takes rounding out of the choice of the worst pairs. A printed figure can
// then differ from the exact one's only when that lies within about 1e-10 of
// a rounding boundary. The rule also ends the iteration once rounding alone
// moves w: an absolute change of 1e-15, the rule before, may never come.
namespace {

// The iteration four factors at a time, in GCC's vector types (AVX2 where
// the processor has it, else two SSE2 halves). A is read by columns, each
// (A w)_i still summed over j = 0..11 in that order with separate products
// and sums, and sum(A w) added up factor by factor in order: every number is
// the same to the last bit as in a loop over one factor at a time.
using TQuad = double __attribute__((vector_size(32)));
constexpr int Quads = N / 4;

__attribute__((always_inline)) inline TPerFactor<double> Iterate(const TFactorMatrix &a, double &lambda)
{
    constexpr int MaxIterations = 10000;
    constexpr double RelativeGap = 1e-12;
    std::array<std::array<TQuad, Quads>, N> columns;
    for (int j = 0; j < N; ++j) {
        for (int q = 0; q < Quads; ++q)
            columns[j][q] = TQuad{a[4 * q][j], a[4 * q + 1][j], a[4 * q + 2][j], a[4 * q + 3][j]};
    }
    std::array<TQuad, Quads> w;
    for (TQuad &quad : w)
        quad = TQuad{} + 1.0 / N;
    lambda = N;
    for (int iteration = 0; iteration < MaxIterations; ++iteration) {
        std::array<TQuad, Quads> next{};
        for (int j = 0; j < N; ++j) {
            const TQuad wj = TQuad{} + w[j / 4][j % 4];
            for (int q = 0; q < Quads; ++q)
                next[q] += columns[j][q] * wj;
        }
        // With w summing to 1, the sum of A w is lambda once w is the eigenvector.
        double total = 0;
        for (int i = 0; i < N; ++i)
            total += next[i / 4][i % 4];
        TQuad low = next[0] / w[0];
        TQuad high = low;
        for (int q = 0; q < Quads; ++q) {
            const TQuad ratio = next[q] / w[q];
            low = ratio < low ? ratio : low;
            high = ratio > high ? ratio : high;
            next[q] /= total;
        }
        w = next;
        lambda = total;
        const double gap = std::max({high[0], high[1], high[2], high[3]}) - std::min({low[0], low[1], low[2], low[3]});
        if (gap <= RelativeGap * total)
            break;
    }
    TPerFactor<double> weights;
    for (int i = 0; i < N; ++i)
        weights[i] = w[i / 4][i % 4];
    return weights;
}

#if defined(__GNUC__) && defined(__x86_64__)
// AVX2 without FMA: four factors at a time, and no product fused into a sum.
__attribute__((target("avx2"))) TPerFactor<double> IterateWide(const TFactorMatrix &a, double &lambda)
{
    return Iterate(a, lambda);
}
#endif

} // namespace

TPerFactor<double> PrincipalEigenvector(const TFactorMatrix &a, double &lambda)
{
#if defined(__GNUC__) && defined(__x86_64__)
    if (WidestVectors() >= TVectorPath::Avx2)
        return IterateWide(a, lambda);
#endif
    return Iterate(a, lambda);
}

// MeasureRandomIndex over 3 x 1,000,000 matrices (seeds 1, 2, 3) gave 1.63503,
// 1.63472 and 1.63502.
const double NineButtonRandomIndex12 = 1.635;

TPerFactor<double> MeanRanks(const TPerFactor<double> &values)
{
    TPerFactor<double> ranks{};
    for (int i = 0; i < N; ++i) {
        int higher = 0;
        int equal = 0;
        for (int j = 0; j < N; ++j) {
            higher += values[j] > values[i] ? 1 : 0;
            equal += values[j] == values[i] ? 1 : 0;
        }
        // Ranks higher + 1 .. higher + equal, and their mean.
        ranks[i] = higher + (equal + 1) / 2.0;
    }
    return ranks;
}

TScores ComputeScores(const TAnswerMatrix &matrix)
{
    TScores scores;
    TPerFactor<double> sums{};
    for (int i = 1; i <= N; ++i) {
        int sum = 0;
        for (int j = 1; j <= N; ++j)
            sum += matrix(i, j);
        scores.RowSums[i - 1] = sum;
        scores.Shares[i - 1] = sum * 100.0 / ProfileTotal;
        sums[i - 1] = sum;
    }
    scores.Ranks = MeanRanks(sums);
    return scores;
}

double ChiSquareUpperTail(double x, double degreesOfFreedom)
{
    return UpperGammaQ(degreesOfFreedom / 2, x / 2);
}

TTriads CountTriads(const TAnswerMatrix &matrix)
{
    TTriads triads;
    // Each pair's relation once, as (relation + 1) in the table's three places;
    // then each of the 220 triples once.
    std::array<std::array<int, N + 1>, N + 1> place{};
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j)
            place[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = Preference(matrix, i, j) + 1;
    }
    std::array<int, 3> counts{};
    for (int i = 1; i <= N; ++i) {
        const auto &from = place[static_cast<std::size_t>(i)];
        for (int j = i + 1; j <= N; ++j) {
            const int ij = from[static_cast<std::size_t>(j)] * 9;
            const auto &middle = place[static_cast<std::size_t>(j)];
            for (int k = j + 1; k <= N; ++k) {
                const int code = ij + middle[static_cast<std::size_t>(k)] * 3 + from[static_cast<std::size_t>(k)];
                ++counts[TripleKinds[static_cast<std::size_t>(code)]];
            }
        }
    }
    triads.StrictCycles = counts[tkStrictCycle];
    triads.TiedUnordered = counts[tkTiedUnordered];
    constexpr double n = N;
    constexpr double triples = n * (n - 1) * (n - 2) / 6; // 220
    triads.Zeta = 1.0 - static_cast<double>(triads.StrictCycles) / MaxCircularTriads;
    triads.DegreesOfFreedom = n * (n - 1) * (n - 2) / ((n - 4) * (n - 4));
    // P(d <= observed) is read at d + 1/2 of the continuous approximation.
    triads.ChiSquare = 8.0 / (n - 4) * (triples / 4 - triads.StrictCycles - 0.5) + triads.DegreesOfFreedom;
    triads.Chance = TestCycles(matrix, triads.StrictCycles);
    triads.PValue = triads.Chance.PValue;
    return triads;
}

double RatioOfScore(int score)
{
    const int steps = score - 5;
    return steps >= 0 ? 2.0 * steps + 1 : 1.0 / (-2.0 * steps + 1);
}

TPriorities ComputePriorities(const TAnswerMatrix &matrix, double randomIndex, TProfileDetail detail)
{
    const TRatioMatrix a = RatioMatrix(matrix);
    TPriorities priorities;
    priorities.Weights = PrincipalEigenvector(a, priorities.LambdaMax);
    priorities.ConsistencyIndex = (priorities.LambdaMax - N) / (N - 1);
    priorities.RandomIndex = randomIndex;
    priorities.ConsistencyRatio = priorities.ConsistencyIndex / randomIndex;
    if (detail == TProfileDetail::NoDisagreements)
        return priorities;

    std::array<TDisagreement, ProfilePairs> pairs;
    std::size_t at = 0;
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j) {
            TDisagreement &pair = pairs[at++];
            pair.Row = i;
            pair.Column = j;
            pair.Score = matrix(i, j);
            pair.Ratio = a[i - 1][j - 1];
            pair.WeightRatio = priorities.Weights[i - 1] / priorities.Weights[j - 1];
            pair.LogError = std::fabs(std::log(pair.Ratio / pair.WeightRatio));
        }
    }
    // Largest error first, each time the first in pair order of those within
    // the tolerance of the largest left: rounding must not pick among equals.
    // Three passes over the pairs, the ones taken marked, none moved.
    std::array<bool, ProfilePairs> taken{};
    for (TDisagreement &worst : priorities.WorstPairs) {
        double largest = -1;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            if (!taken[k])
                largest = std::max(largest, pairs[k].LogError);
        }
        const double cut = largest - DisagreementTolerance;
        std::size_t first = 0;
        while (taken[first] || pairs[first].LogError < cut)
            ++first;
        worst = pairs[first];
        taken[first] = true;
    }
    for (const TDisagreement &worst : priorities.WorstPairs)
        priorities.WorstPairCount += worst.LogError > DisagreementTolerance ? 1 : 0;
    if (priorities.WorstPairCount > 0) {
        const double last = priorities.WorstPairs[static_cast<std::size_t>(priorities.WorstPairCount - 1)].LogError;
        const auto same = [last](const TDisagreement &x) { return std::fabs(x.LogError - last) <= DisagreementTolerance; };
        for (int k = 0; k < priorities.WorstPairCount; ++k)
            priorities.WorstPairsEqual += same(priorities.WorstPairs[static_cast<std::size_t>(k)]) ? 1 : 0;
        // Pairs not shown: the rest of the array and those never taken.
        int untaken = 0;
        for (std::size_t k = 0; k < pairs.size(); ++k)
            untaken += !taken[k] && same(pairs[k]) ? 1 : 0;
        priorities.WorstPairsEqualUnshown =
            untaken
            + static_cast<int>(std::count_if(priorities.WorstPairs.begin() + priorities.WorstPairCount,
                                             priorities.WorstPairs.end(), same));
        priorities.WorstPairsEqual += priorities.WorstPairsEqualUnshown;
    }
    return priorities;
}

double MeasureRandomIndex(int samples, unsigned seed)
{
    // A 64-bit linear congruential generator (Knuth's MMIX constants): the
    // same sequence on every platform and library.
    std::uint64_t state = seed;
    const auto button = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % 9) + 1;
    };
    double total = 0;
    for (int sample = 0; sample < samples; ++sample) {
        TAnswerMatrix matrix;
        for (int i = 1; i <= N; ++i) {
            for (int j = i + 1; j <= N; ++j) {
                const int score = button();
                matrix(i, j) = static_cast<std::uint8_t>(score);
                matrix(j, i) = static_cast<std::uint8_t>(10 - score);
            }
        }
        double lambda = 0;
        PrincipalEigenvector(RatioMatrix(matrix), lambda);
        total += (lambda - N) / (N - 1);
    }
    return samples > 0 ? total / samples : 0;
}

TPatternFlags DetectPatterns(const TAnswerMatrix &matrix, std::optional<int> durationSeconds)
{
    std::array<int, 10> counts{};
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j)
            ++counts[matrix(i, j)];
    }
    TPatternFlags flags;
    for (int score = 1; score <= 9; ++score) {
        if (counts[score] > flags.DominantCount) {
            flags.DominantCount = counts[score];
            flags.DominantScore = score;
        }
    }
    flags.AllEqual = flags.DominantCount == ProfilePairs;
    const int below = counts[1] + counts[2] + counts[3] + counts[4];
    const int above = counts[6] + counts[7] + counts[8] + counts[9];
    flags.OneSideOnly = (below == 0 || above == 0) && counts[5] != ProfilePairs;
    flags.OneButtonForMost = flags.DominantCount * 2 > ProfilePairs;
    flags.DurationSeconds = durationSeconds;
    flags.TooFast = durationSeconds.has_value() && *durationSeconds < FastPartSeconds;
    return flags;
}

std::optional<TAnswerTimes> ComputeAnswerTimes(const TJournalFile &journal, int part)
{
    std::vector<double> times;
    for (const TJournalEntry &answer : journal.Answers) {
        if (answer.Part == part)
            times.push_back(answer.Milliseconds);
    }
    if (times.empty())
        return std::nullopt;
    std::sort(times.begin(), times.end());
    TAnswerTimes stats;
    stats.Count = static_cast<int>(times.size());
    const std::size_t middle = times.size() / 2;
    stats.MedianMs = times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    stats.FastestMs = times.front();
    stats.UnderOneSecond = static_cast<int>(std::count_if(times.begin(), times.end(), [](double t) { return t < 1000; }));
    return stats;
}

TPartComparison CompareParts(const TScores &partOne, const TScores &partTwo)
{
    TPartComparison comparison;
    double moved = 0;
    for (int i = 0; i < N; ++i) {
        comparison.ShareDifferences[i] = partTwo.Shares[i] - partOne.Shares[i];
        comparison.RankDifferences[i] = partTwo.Ranks[i] - partOne.Ranks[i];
        moved += std::fabs(comparison.ShareDifferences[i]);
    }
    comparison.ShareToMove = moved / 2;

    // Spearman's rho: Pearson's correlation of the two sets of mean ranks,
    // which stays exact with ties.
    const double mean = (N + 1) / 2.0;
    double sxy = 0;
    double sxx = 0;
    double syy = 0;
    for (int i = 0; i < N; ++i) {
        const double x = partOne.Ranks[i] - mean;
        const double y = partTwo.Ranks[i] - mean;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    if (sxx > 0 && syy > 0)
        comparison.Spearman = sxy / std::sqrt(sxx * syy);
    return comparison;
}

namespace {

TPartProfile PartProfile(const TRecordedPart &part, int number, const TJournalFile *journal, double randomIndex,
                         TProfileDetail detail)
{
    TPartProfile profile;
    profile.Scores = ComputeScores(part.Matrix);
    profile.Triads = CountTriads(part.Matrix);
    profile.Priorities = ComputePriorities(part.Matrix, randomIndex, detail);
    profile.Flags = DetectPatterns(part.Matrix, part.DurationSeconds);
    if (journal != nullptr)
        profile.Times = ComputeAnswerTimes(*journal, number);
    return profile;
}

} // namespace

TProfile BuildProfile(const TExamination &examination, const TJournalFile *journal, double randomIndex,
                      TProfileDetail detail)
{
    TProfile profile;
    profile.PartOne = PartProfile(examination.PartOne, 1, journal, randomIndex, detail);
    if (examination.PartTwo) {
        profile.PartTwo = PartProfile(*examination.PartTwo, 2, journal, randomIndex, detail);
        profile.Comparison = CompareParts(profile.PartOne.Scores, profile.PartTwo->Scores);
    }
    return profile;
}
