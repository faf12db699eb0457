/*
 * Checks the scores, ranks, triads, priorities, flags, times and part comparisons of a profile
 * against values worked out by hand, closed formulas and slow direct computations. Fixture
 * matrices are filled from a function of the pair (i, j) with i < j, the mirror answer being 10
 * minus the score, and go either to one engine function or, inside an examination, through
 * BuildProfile. The helpers at the top recompute circular triads and the principal eigenvalue from
 * the matrix by methods that do not call the engine's own counts or iteration. The tests share no
 * state, and those that draw random answers here seed their own generator, so they can run in any
 * order.
 */
#include "profile/Profile.h"

#include "records/RecordReader.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <random>

using namespace ReportFixtures;

namespace {

// The expected numbers below are worked out for twelve factors: 66 pairs, 220 triples, and a grand
// total of 660 because the two answers of a pair add up to 10.
constexpr int N = 12;

// Factor i beats every higher-numbered factor with `score` (> 5).
TScoreOf Linear(int score)
{
    // The pair can be ignored because the function is asked with the lower number first. A score
    // of 9 gives row 1 a 9 against every other factor, and the mirrors give row 12 a 1 against
    // each.
    return [score](int, int) { return score; };
}

// Kendall's count of circular triads from the number of wins a_i of each
// factor, valid when no pair is tied: d = C(n,3) - sum C(a_i, 2).
int TriadsFromWins(const TAnswerMatrix &m)
{
    // A strict triple that is not circular has exactly one factor beating the other two, and
    // C(a_i, 2) counts the triples in which factor i is that one. What is left of the 220 is
    // circular. In a linear order the wins are 11, 10, ..., 0, the sum is 220 and d is 0.
    int d = N * (N - 1) * (N - 2) / 6;
    for (int i = 1; i <= N; ++i) {
        int wins = 0;
        for (int j = 1; j <= N; ++j)
            wins += (i != j && m(i, j) > 5) ? 1 : 0;
        d -= wins * (wins - 1) / 2;
    }
    return d;
}

using TSquare = std::array<std::array<double, N>, N>;

// Builds the reciprocal matrix A from the answers, with zero-based indices. The diagonal is 1 by
// definition and is not read from the answers.
TSquare Ratios(const TAnswerMatrix &m)
{
    TSquare a{};
    for (int i = 1; i <= N; ++i) {
        for (int j = 1; j <= N; ++j)
            a[i - 1][j - 1] = i == j ? 1 : RatioOfScore(m(i, j));
    }
    return a;
}

// det(A - lambda I) by Gaussian elimination with partial pivoting.
double CharacteristicValue(TSquare a, double lambda)
{
    // The matrix is passed by value because both the shift by lambda and the elimination overwrite
    // it; the caller evaluates the same matrix at many lambdas.
    for (int i = 0; i < N; ++i)
        a[i][i] -= lambda;
    double det = 1;
    for (int c = 0; c < N; ++c) {
        int pivot = c;
        for (int r = c + 1; r < N; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        }
        // The pivot is the largest entry left in the column, so a zero here means the whole rest
        // of the column is zero and the determinant is 0. Returning now also avoids dividing by
        // that zero below.
        if (a[pivot][c] == 0)
            return 0;
        if (pivot != c) {
            std::swap(a[pivot], a[c]);
            // Each exchange of two rows changes the sign of the determinant. The root search goes
            // by the sign alone, so losing this would put roots where there are none.
            det = -det;
        }
        det *= a[c][c];
        for (int r = c + 1; r < N; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < N; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    return det;
}

// The largest real root of det(A - lambda I): scanned down from the largest
// row sum (a bound of the spectral radius), then bisected.
double LargestCharacteristicRoot(const TSquare &a)
{
    double high = 0;
    for (const auto &row : a)
        high = std::max(high, std::accumulate(row.begin(), row.end(), 0.0));
    // When all row sums are equal the largest root is the row sum itself, as for all answers 5,
    // where both are 12. The small margin keeps the starting point strictly above the root, so
    // that its sign is that of the region beyond it.
    high += 1e-9;
    const double highSign = std::signbit(CharacteristicValue(a, high));
    double low = high;
    constexpr double Step = 1e-3;
    // A positive reciprocal matrix has its largest eigenvalue at n or above, so the sign must
    // change before the scan gets down to 11. On leaving the loop the root lies between low and
    // high, one step of 0.001 apart.
    while (low > N - 1 && std::signbit(CharacteristicValue(a, low)) == highSign) {
        high = low;
        low -= Step;
    }
    // Keeps the sign of the far region at high and the other sign at low. 200 halvings are far
    // more than a double can resolve, so the bracket ends at neighbouring values or at one value.
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        (std::signbit(CharacteristicValue(a, mid)) == highSign ? high : low) = mid;
    }
    return (low + high) / 2;
}

} // namespace

TEST(ProfileScores, AllAnswersEqual)
{
    TExamination exam;
    exam.PartOne = {"0:10:00", Uniform(5), 600};
    // Two identical parts, so that the comparison has nothing to move.
    exam.PartTwo = exam.PartOne;
    const TProfile profile = BuildProfile(exam);
    const TPartProfile &p = profile.PartOne;
    for (int i = 0; i < N; ++i) {
        // Eleven answers of 5 make 55, a twelfth of 660. All twelve factors share the ranks 1 to
        // 12, whose mean is 6.5.
        EXPECT_EQ(p.Scores.RowSums[i], 55);
        EXPECT_DOUBLE_EQ(p.Scores.Shares[i], 100.0 / 12);
        EXPECT_DOUBLE_EQ(p.Scores.Ranks[i], 6.5);
        EXPECT_NEAR(p.Priorities.Weights[i], 1.0 / 12, 1e-15);
    }
    EXPECT_EQ(p.Triads.StrictCycles, 0);
    EXPECT_EQ(p.Triads.TiedUnordered, 0);
    EXPECT_DOUBLE_EQ(p.Triads.Zeta, 1);
    EXPECT_NEAR(p.Priorities.LambdaMax, 12, 1e-12);
    EXPECT_NEAR(p.Priorities.ConsistencyIndex, 0, 1e-12);
    EXPECT_TRUE(p.Flags.AllEqual);
    EXPECT_FALSE(p.Flags.OneSideOnly);
    ASSERT_TRUE(profile.Comparison.has_value());
    // Ranks that are all equal have no variance, so a rank correlation does not exist; the result
    // must be empty rather than 0 or a division by zero.
    EXPECT_FALSE(profile.Comparison->Spearman.has_value());
    EXPECT_DOUBLE_EQ(profile.Comparison->ShareToMove, 0);
}

TEST(ProfileScores, PerfectlyTransitiveSet)
{
    const TAnswerMatrix m = Matrix(Linear(9));
    const TScores s = ComputeScores(m);
    int total = 0;
    for (int i = 1; i <= N; ++i) {
        // 9 against each of the 12 - i factors after it, 1 against the i - 1 before.
        EXPECT_EQ(s.RowSums[i - 1], 9 * (N - i) + (i - 1));
        EXPECT_DOUBLE_EQ(s.Ranks[i - 1], i);
        total += s.RowSums[i - 1];
    }
    // 9 times 66 plus 1 times 66 is 660, the same total as for any other set of answers. The first
    // share is therefore 99 / 660, or 15 percent.
    EXPECT_EQ(total, ProfileTotal);
    EXPECT_EQ(s.RowSums[0], 99);
    EXPECT_EQ(s.RowSums[11], 11);
    EXPECT_DOUBLE_EQ(s.Shares[0], 15);
    const TTriads t = CountTriads(m);
    EXPECT_EQ(t.StrictCycles, 0);
    EXPECT_DOUBLE_EQ(t.Zeta, 1);
    EXPECT_DOUBLE_EQ(t.DegreesOfFreedom, 20.625);
    // With twelve factors chi-square is 55 - d - 0.5 + 20.625, which is 75.125 at d = 0. Each
    // circular triad takes exactly 1 from it, so a more consistent set has a larger chi-square and
    // a smaller p.
    EXPECT_DOUBLE_EQ(t.ChiSquare, 75.125);
    EXPECT_LT(t.PValue, 1e-6);
}

TEST(ProfileScores, MeanRanksOfTies)
{
    // The highest value has rank 1, and equal values share the mean of the places they fill: 80
    // and 70 take 1 and 2, the two 60s share 3 and 4 as 3.5, the three 50s share 5 to 7 as 6, and
    // the four 40s share 8 to 11 as 9.5. Halves are exact in a double, so plain equality will do.
    const TPerFactor<double> ranks = MeanRanks({60, 60, 70, 50, 50, 50, 40, 40, 40, 40, 80, 20});
    const TPerFactor<double> expected{3.5, 3.5, 2, 6, 6, 6, 9.5, 9.5, 9.5, 9.5, 1, 12};
    EXPECT_EQ(ranks, expected);
}

TEST(ProfileTriads, CountsKnownCyclesAndTies)
{
    struct TCase
    {
        const char *What;
        TAnswerMatrix Matrix;
        int Strict;
        int Tied;
    };
    // Flipping (1, 3) in a linear order makes exactly the cycle 1 > 2 > 3 > 1.
    const TAnswerMatrix oneCycle = Matrix([](int i, int j) { return i == 1 && j == 3 ? 4 : 6; });
    // 1 = 2 and 2 = 3 but 1 > 3 fits no order; every other triple does.
    const TAnswerMatrix oneTied = Matrix([](int i, int j) { return (i == 1 && j == 2) || (i == 2 && j == 3) ? 5 : 6; });
    // Three blocks of four with block 1 > 2 > 3 > 1: a cycle for each choice of one factor per block.
    const TAnswerMatrix blocks = Matrix([](int i, int j) {
        const int bi = (i - 1) / 4;
        const int bj = (j - 1) / 4;
        return bi == bj ? 5 : (bi == 0 && bj == 2 ? 4 : 6);
    });
    // A regular tournament: i beats the five after it, cyclically; 70 is the most there can be.
    const TAnswerMatrix regular = Matrix([](int i, int j) { return j - i <= 5 ? 6 : 4; });
    const std::vector<TCase> cases{
        {"one cycle", oneCycle, 1, 0},
        {"one tied triple", oneTied, 0, 1},
        {"blocks", blocks, 64, 0},
        {"regular", regular, 70, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TTriads t = CountTriads(c.Matrix);
        EXPECT_EQ(t.StrictCycles, c.Strict);
        EXPECT_EQ(t.TiedUnordered, c.Tied);
        EXPECT_DOUBLE_EQ(t.Zeta, 1 - c.Strict / 70.0);
        EXPECT_DOUBLE_EQ(t.ChiSquare, 75.125 - c.Strict);
    }
    // Only these two matrices have no tied pair, which the wins formula needs. In the first,
    // factors 1, 2 and 3 win ten times each instead of 11, 10 and 9, so the sum of C(a_i, 2) drops
    // from 220 to 219.
    EXPECT_EQ(TriadsFromWins(oneCycle), 1);
    EXPECT_EQ(TriadsFromWins(regular), 70);
}

TEST(ProfileTriads, DirectCountAgreesWithTheWinsFormulaOnRandomTournaments)
{
    std::mt19937 random(12);
    std::uniform_int_distribution<int> side(0, 1);
    std::uniform_int_distribution<int> strength(1, 4);
    for (int sample = 0; sample < 200; ++sample) {
        // Adding or taking away 1 to 4 can never give 5, so no pair is tied and the formula holds
        // for every sample.
        const TAnswerMatrix m = Matrix([&](int, int) { return 5 + (side(random) != 0 ? 1 : -1) * strength(random); });
        ASSERT_EQ(CountTriads(m).StrictCycles, TriadsFromWins(m));
    }
}

// The chance distribution of d that the chi-square approximation stands for:
// mean 55 and variance 2 df = 41.25 for random answers without ties, and
// P(d <= k) as the p-value gives it.
TEST(ProfileTriads, ChanceDistributionMatchesTheApproximation)
{
    std::mt19937 random(1940);
    std::uniform_int_distribution<int> side(0, 1);
    constexpr int Samples = 20000;
    // Indexed by d itself, from 0 to the maximum inclusive; at() throws if a count should ever
    // fall outside that range.
    std::array<int, MaxCircularTriads + 1> counts{};
    std::array<double, MaxCircularTriads + 1> pValueOf{};
    double sum = 0;
    double squares = 0;
    for (int sample = 0; sample < Samples; ++sample) {
        const TTriads t = CountTriads(Matrix([&](int, int) { return side(random) != 0 ? 7 : 3; }));
        const int d = t.StrictCycles;
        ++counts.at(static_cast<std::size_t>(d));
        // Samples with the same d overwrite one another here: without ties, the test takes the
        // p-value to depend on d alone.
        pValueOf.at(static_cast<std::size_t>(d)) = t.PValue;
        sum += d;
        squares += static_cast<double>(d) * d;
    }
    const double mean = sum / Samples;
    const double variance = squares / Samples - mean * mean;
    // The tolerances leave room for sampling error: over 20,000 samples the mean has a standard
    // error of about 0.045 and a proportion one of at most about 0.0035. They are needed despite
    // the fixed seed, because the standard leaves the distribution's algorithm to the library.
    EXPECT_NEAR(mean, ChanceCircularTriads, 0.2);
    EXPECT_NEAR(variance, 2 * 20.625, 1.5);

    for (const std::size_t k : {40u, 45u, 50u, 55u}) {
        int atMost = 0;
        for (std::size_t d = 0; d <= k; ++d)
            atMost += counts[d];
        // A p-value was recorded only for values of d that came up; without this check a k never
        // drawn would be compared with the initial 0.
        ASSERT_GT(counts[k], 0) << k;
        EXPECT_NEAR(pValueOf[k], static_cast<double>(atMost) / Samples, 0.01) << k;
    }
}

TEST(ProfileTriads, ChiSquareUpperTail)
{
    struct TCase
    {
        double X;
        double Df;
        double Expected;
    };
    // Even degrees of freedom have a finite sum and odd ones a form with erfc, which give exact
    // expected values; the rows expecting 0.05 use the usual 5 percent critical points. At x = 0
    // the tail is the whole distribution, also for fractional degrees.
    const std::vector<TCase> cases{
        {2, 2, std::exp(-1.0)},
        {3, 4, std::exp(-1.5) * 2.5},           // e^(-x/2) (1 + x/2)
        {3.841458820694124, 1, 0.05},
        {0.5, 1, std::erfc(0.5)},
        {18.307038053275146, 10, 0.05},
        {32.670573340917308, 21, 0.05},
        {100, 3, std::erfc(std::sqrt(50.0)) + std::sqrt(200 / std::numbers::pi) * std::exp(-50.0)},
        {0, 20.625, 1},
    };
    for (const TCase &c : cases)
        EXPECT_NEAR(ChiSquareUpperTail(c.X, c.Df), c.Expected, 1e-9 * c.Expected) << c.X << " " << c.Df;
}

TEST(ProfilePriorities, ScaleReading)
{
    // Indexed by score, so entry 0 only fills the place before score 1 and is not read.
    const std::array<double, 10> ratios{0, 1.0 / 9, 1.0 / 7, 1.0 / 5, 1.0 / 3, 1, 3, 5, 7, 9};
    for (int score = 1; score <= 9; ++score) {
        EXPECT_DOUBLE_EQ(RatioOfScore(score), ratios[score]);
        // Scores that add up to 10 must give reciprocal ratios, which is what makes the comparison
        // matrix reciprocal.
        EXPECT_DOUBLE_EQ(RatioOfScore(score) * RatioOfScore(10 - score), 1);
    }
}

TEST(ProfilePriorities, ConsistentMatrixGivesItsWeightsExactly)
{
    // Weights 9, 3, 1 by blocks of four: every ratio is on the scale (1, 3, 9).
    const std::array<double, 3> level{9, 3, 1};
    const auto block = [](int f) { return (f - 1) / 4; };
    const TAnswerMatrix m = Matrix([&](int i, int j) {
        // The blocks come in falling order of weight, so for i < j the ratio is exactly 1, 3 or 9,
        // and comparing doubles with == is sound.
        const double r = level[block(i)] / level[block(j)];
        return r == 1 ? 5 : (r == 3 ? 6 : 9);
    });
    const TPriorities p = ComputePriorities(m);
    for (int f = 1; f <= N; ++f)
        EXPECT_NEAR(p.Weights[f - 1], level[block(f)] / 52, 1e-14) << f;
    EXPECT_NEAR(p.LambdaMax, 12, 1e-12);
    EXPECT_NEAR(p.ConsistencyRatio, 0, 1e-12);
    EXPECT_NEAR(p.WorstPairs[0].LogError, 0, 1e-12);
}

// A 3 x 3 example blown up to 12: each of its three items becomes four equal
// factors, so A is B (x) J4, lambda_max(A) = 4 lambda_max(B), and the weights
// are B's, a quarter each. For 3 x 3, lambda_max = 1 + t + 1/t with
// t = (a c / b)^(1/3), and the weights are the rows' geometric means.
TEST(ProfilePriorities, KnownThreeByThreeEmbeddedInTwelve)
{
    struct TCase
    {
        int ScoreAB;
        int ScoreBC;
        int ScoreAC;
    };
    // The first case is mildly inconsistent: ratios 3, 3 and 5 give t = 1.216 and lambda_max =
    // 12.15. The second is a cycle: A beats B, B beats C and C beats A, ratios 3, 3 and 1/3 give t
    // = 3 and lambda_max = 4 x 4.333 = 17.33.
    for (const TCase c : {TCase{6, 6, 7}, TCase{6, 6, 4}, TCase{9, 7, 6}}) {
        const auto block = [](int f) { return (f - 1) / 4; };
        // The zeros below the diagonal are not used: with i < j the row's block is never after the
        // column's.
        const std::array<std::array<int, 3>, 3> score{{{5, c.ScoreAB, c.ScoreAC}, {0, 5, c.ScoreBC}, {0, 0, 5}}};
        const TAnswerMatrix m = Matrix([&](int i, int j) {
            return score[static_cast<std::size_t>(block(i))][static_cast<std::size_t>(block(j))];
        });
        const double a = RatioOfScore(c.ScoreAB);
        const double b = RatioOfScore(c.ScoreAC);
        const double cc = RatioOfScore(c.ScoreBC);
        const double t = std::cbrt(a * cc / b);
        const double lambda = 4 * (1 + t + 1 / t);
        // The rows are (1, a, b), (1/a, 1, cc) and (1/b, 1/cc, 1), where b belongs to the pair AC
        // and cc to BC.
        std::array<double, 3> w{std::cbrt(a * b), std::cbrt(cc / a), std::cbrt(1 / (b * cc))};
        const double sum = w[0] + w[1] + w[2];

        const TPriorities p = ComputePriorities(m);
        EXPECT_NEAR(p.LambdaMax, lambda, 1e-11);
        EXPECT_NEAR(p.ConsistencyIndex, (lambda - 12) / 11, 1e-11);
        EXPECT_NEAR(p.ConsistencyRatio, (lambda - 12) / 11 / NineButtonRandomIndex12, 1e-11);
        for (int f = 1; f <= N; ++f)
            EXPECT_NEAR(p.Weights[f - 1], w[static_cast<std::size_t>(block(f))] / sum / 4, 1e-13);
    }
}

TEST(ProfilePriorities, RandomMatricesAgreeWithTheCharacteristicEquation)
{
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> button(1, 9);
    // Each sample may need many thousands of determinants, since the scan goes down in steps of
    // 0.001 from a row sum that can be as high as 100.
    for (int sample = 0; sample < 10; ++sample) {
        SCOPED_TRACE(sample);
        const TAnswerMatrix m = Matrix([&](int, int) { return button(random); });
        const TPriorities p = ComputePriorities(m);
        const TSquare a = Ratios(m);
        // A positive matrix has exactly one positive eigenvector: the principal one.
        double residual = 0;
        for (int i = 0; i < N; ++i) {
            ASSERT_GT(p.Weights[i], 0);
            double row = 0;
            for (int j = 0; j < N; ++j)
                row += a[i][j] * p.Weights[j];
            residual = std::max(residual, std::fabs(row - p.LambdaMax * p.Weights[i]));
        }
        EXPECT_LT(residual, 1e-12);
        EXPECT_NEAR(std::accumulate(p.Weights.begin(), p.Weights.end(), 0.0), 1, 1e-14);
        EXPECT_NEAR(p.LambdaMax, LargestCharacteristicRoot(a), 1e-8);
    }
}

TEST(ProfilePriorities, WorstPairsAreTheOnesAgainstTheOrder)
{
    // A linear order with one reversed pair, (1, 3), answered 2 against it.
    const TAnswerMatrix m = Matrix([](int i, int j) { return i == 1 && j == 3 ? 2 : 6; });
    const TPriorities p = ComputePriorities(m);
    EXPECT_EQ(p.WorstPairs[0].Row, 1);
    EXPECT_EQ(p.WorstPairs[0].Column, 3);
    EXPECT_EQ(p.WorstPairs[0].Score, 2);
    EXPECT_DOUBLE_EQ(p.WorstPairs[0].Ratio, 1.0 / 7);
    EXPECT_NEAR(p.WorstPairs[0].LogError, std::fabs(std::log(p.WorstPairs[0].Ratio / (p.Weights[0] / p.Weights[2]))),
                1e-15);
    EXPECT_GE(p.WorstPairs[0].LogError, p.WorstPairs[1].LogError);
    EXPECT_GE(p.WorstPairs[1].LogError, p.WorstPairs[2].LogError);
}

// The random index of this questionnaire's nine buttons, by the same seeded
// simulation that gave the constant (there over 3 x 10^6 matrices).
TEST(ProfilePriorities, NineButtonRandomIndexIsReproduced)
{
    const double measured = MeasureRandomIndex(20000, 7);
    EXPECT_NEAR(measured, NineButtonRandomIndex12, 0.01);
    EXPECT_GT(measured, SaatyRandomIndex12 + 0.1);
    // Equal arguments must give equal figures, so the simulation may not carry random state over
    // from one call to the next.
    EXPECT_DOUBLE_EQ(MeasureRandomIndex(100, 3), MeasureRandomIndex(100, 3));
}

TEST(ProfileFlags, AnswerPatterns)
{
    struct TCase
    {
        const char *What;
        TScoreOf Score;
        std::optional<int> Duration;
        bool AllEqual;
        bool OneSide;
        bool Most;
        bool Fast;
    };
    // Pair ordinals in the order shown: (1,2) is 1, (11,12) is 66.
    const std::vector<TCase> cases{
        {"all nine", Linear(9), 600, true, true, true, false},
        {"left side, mixed", [](int i, int j) { return 6 + (i + j) % 4; }, 600, false, true, false, false},
        {"right side with ties", [](int i, int) { return i % 2 == 0 ? 5 : 2; }, 600, false, true, true, false},
        {"both sides", [](int i, int) { return i % 2 == 0 ? 7 : 3; }, 600, false, false, true, false},
        {"34 of one button", [](int i, int j) { return PairOrdinalOf(i, j) <= 34 ? 5 : (i + j) % 9 + 1; },
         std::nullopt, false, false, true, false},
        {"33 of one button", [](int i, int j) { return PairOrdinalOf(i, j) <= 33 ? 5 : (j % 2 == 0 ? 1 : 9); }, 66,
         false, false, false, false},
        {"65 seconds", [](int i, int j) { return (i * j) % 9 + 1; }, 65, false, false, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TPatternFlags f = DetectPatterns(Matrix(c.Score), c.Duration);
        EXPECT_EQ(f.AllEqual, c.AllEqual);
        EXPECT_EQ(f.OneSideOnly, c.OneSide);
        EXPECT_EQ(f.OneButtonForMost, c.Most) << f.DominantScore << " x " << f.DominantCount;
        EXPECT_EQ(f.TooFast, c.Fast);
    }
    const TPatternFlags fives = DetectPatterns(Uniform(5), std::nullopt);
    EXPECT_EQ(fives.DominantScore, 5);
    EXPECT_EQ(fives.DominantCount, 66);
    // With nothing but ties there is no side to favour, so this flag stays off although all
    // answers are equal.
    EXPECT_FALSE(fives.OneSideOnly);
}

TEST(ProfileTimes, FromTheJournal)
{
    TJournalFile journal;
    // The first field is the part and the last the time in milliseconds. The times are out of
    // order on purpose for the median, which for an even count is the mean of the two middle
    // values, here 999 and 1200.
    for (const double ms : {1200.0, 400.0, 3000.0, 999.0})
        journal.Answers.push_back({1, 1, 1, 2, 5, ms});
    for (const double ms : {5000.0, 700.0, 1000.0})
        journal.Answers.push_back({2, 1, 1, 2, 5, ms});
    const std::optional<TAnswerTimes> one = ComputeAnswerTimes(journal, 1);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->Count, 4);
    EXPECT_DOUBLE_EQ(one->MedianMs, (999.0 + 1200.0) / 2);
    EXPECT_DOUBLE_EQ(one->FastestMs, 400);
    EXPECT_EQ(one->UnderOneSecond, 2);
    const std::optional<TAnswerTimes> two = ComputeAnswerTimes(journal, 2);
    ASSERT_TRUE(two.has_value());
    EXPECT_DOUBLE_EQ(two->MedianMs, 1000);
    // Only 700 counts: an answer of exactly 1000 ms is not under a second.
    EXPECT_EQ(two->UnderOneSecond, 1);
    // A part with no answers in the journal gives no times at all, rather than zeros.
    EXPECT_FALSE(ComputeAnswerTimes(TJournalFile{}, 1).has_value());
}

TEST(ProfileComparison, DifferencesAndSpearman)
{
    const TScores importance = ComputeScores(Matrix(Linear(7)));
    const TScores reversed = ComputeScores(Matrix([](int, int) { return 3; }));
    const TPartComparison opposite = CompareParts(importance, reversed);
    ASSERT_TRUE(opposite.Spearman.has_value());
    EXPECT_NEAR(*opposite.Spearman, -1, 1e-15);
    EXPECT_NEAR(CompareParts(importance, importance).Spearman.value(), 1, 1e-15);

    // Without ties rho = 1 - 6 sum d^2 / (n (n^2 - 1)).
    const TScores shuffled = ComputeScores(Matrix([](int i, int j) { return i == 1 && j == 3 ? 2 : (j == 12 ? 4 : 7); }));
    const TPartComparison c = CompareParts(importance, shuffled);
    double d2 = 0;
    double moved = 0;
    for (int i = 0; i < N; ++i) {
        // Differences are the second part minus the first, so a factor that moves up has a
        // negative rank difference.
        EXPECT_DOUBLE_EQ(c.ShareDifferences[i], shuffled.Shares[i] - importance.Shares[i]);
        EXPECT_DOUBLE_EQ(c.RankDifferences[i], shuffled.Ranks[i] - importance.Ranks[i]);
        d2 += c.RankDifferences[i] * c.RankDifferences[i];
        moved += std::fabs(c.ShareDifferences[i]);
    }
    for (const double rank : shuffled.Ranks)
        ASSERT_EQ(rank, std::floor(rank)) << "the case must have no ties";
    EXPECT_NEAR(*c.Spearman, 1 - 6 * d2 / (N * (N * N - 1.0)), 1e-14);
    // Both parts' shares add up to 100, so what some factors gain others lose; half the sum of the
    // absolute differences is the share that has to move.
    EXPECT_NEAR(c.ShareToMove, moved / 2, 1e-14);
    EXPECT_NEAR(std::accumulate(c.ShareDifferences.begin(), c.ShareDifferences.end(), 0.0), 0, 1e-12);
}

TEST(ProfileComparison, IncompleteExaminationHasPartOneOnly)
{
    TExamination exam;
    exam.PartOne = {"0:00:30", Matrix(Linear(6)), 30};
    TJournalFile journal;
    journal.Answers.push_back({1, 1, 1, 2, 6, 800});
    // The journal is passed by pointer and may be left out, as the other calls of BuildProfile
    // here do. It supplies the answer times only; the too-fast flag comes from the part's 30
    // seconds.
    const TProfile profile = BuildProfile(exam, &journal);
    EXPECT_FALSE(profile.PartTwo.has_value());
    EXPECT_FALSE(profile.Comparison.has_value());
    EXPECT_TRUE(profile.PartOne.Flags.TooFast);
    ASSERT_TRUE(profile.PartOne.Times.has_value());
    EXPECT_EQ(profile.PartOne.Times->UnderOneSecond, 1);
}

// A subject who pressed at random, 12 s a part, with the ties random presses
// bring (one answer in nine is 5) and the d such answers give on average:
// Kendall's forced-choice test reads that d against 55 and calls it
// consistent; with the ties kept, p is near the middle.
TEST(ProfileTriads, RandomTwelveSecondSubjectDoesNotLookConsistent)
{
    std::mt19937 random(12);
    std::uniform_int_distribution<int> button(1, 9);
    TAnswerMatrix answers;
    // Draws until a set has the average number of cycles for its own ties and would still look
    // consistent, at under 0.01, to the test that ignores ties. There is no limit on the draws, so
    // a changed seed or condition must still be one that can be met.
    for (;;) {
        answers = Matrix([&](int, int) { return button(random); });
        const TTriads t = CountTriads(answers);
        if (t.StrictCycles == std::lround(t.Chance.ExpectedCycles)
            && ChiSquareUpperTail(t.ChiSquare, t.DegreesOfFreedom) < 0.01)
            break;
    }
    TExamination exam;
    exam.PartOne = {"0:00:12", answers, 12};
    exam.PartTwo = exam.PartOne;
    const TProfile profile = BuildProfile(exam);
    for (const TPartProfile *part : {&profile.PartOne, &*profile.PartTwo}) {
        EXPECT_TRUE(part->Flags.TooFast);
        EXPECT_GT(part->Triads.PValue, 0.3);
        // Ties leave fewer triples that can be circular: about (8/9)^3 of 220, or 154.5, are
        // strict, and a quarter of these, about 38.6, are circular by chance, well below the 55 of
        // forced choices.
        EXPECT_LT(part->Triads.Chance.ExpectedCycles, 50);
    }
}

// Disagreements are listed only where an answer differs from the weights,
// equal ones in pair order, and equals are counted at the cut.
TEST(ProfilePriorities, DisagreementsOnlyWhereTheyDifferAndEqualsCounted)
{
    struct TCase
    {
        const char *What;
        TAnswerMatrix Matrix;
        // Count is the number of places filled, Equal the number of all pairs whose error matches
        // that of the last place, and Unshown those of them that got no place. Shown may list only
        // the first few places.
        int Count;
        int Equal;
        int Unshown;
        std::vector<std::pair<int, int>> Shown;
    };
    const std::array<double, 3> level{9, 3, 1};
    const auto block = [](int f) { return (f - 1) / 4; };
    const TAnswerMatrix consistent = Matrix([&](int i, int j) {
        const double r = level[static_cast<std::size_t>(block(i))] / level[static_cast<std::size_t>(block(j))];
        return r == 1 ? 5 : (r == 3 ? 6 : 9);
    });
    // 1 > 2 > 3 > 1 among ties: the three pairs of the cycle are alike.
    const TAnswerMatrix three = Matrix([](int i, int j) {
        return (i == 1 && j == 2) || (i == 2 && j == 3) ? 6 : (i == 1 && j == 3 ? 4 : 5);
    });
    // 1 > 2 > 3 > 4 > 1, (1,3) and (2,4) tied: four alike, three places.
    const TAnswerMatrix four = Matrix([](int i, int j) {
        if ((i == 1 && j == 2) || (i == 2 && j == 3) || (i == 3 && j == 4))
            return 6;
        return i == 1 && j == 4 ? 4 : 5;
    });
    // A linear order with every ratio 3 is not consistent in itself, so other pairs fill places
    // two and three; the error in the last place is matched by no other pair, hence Equal is 1.
    const TAnswerMatrix reversed = Matrix([](int i, int j) { return i == 1 && j == 3 ? 2 : 6; });
    const std::vector<TCase> cases{
        {"consistent", consistent, 0, 0, 0, {}},
        {"every answer 5", Uniform(5), 0, 0, 0, {}},
        {"a cycle of three", three, 3, 3, 0, {{1, 2}, {1, 3}, {2, 3}}},
        {"a cycle of four", four, 3, 4, 1, {{1, 2}, {1, 4}, {2, 3}}},
        {"one reversed pair", reversed, 3, 1, 0, {{1, 3}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TPriorities p = ComputePriorities(c.Matrix);
        EXPECT_EQ(p.WorstPairCount, c.Count);
        EXPECT_EQ(p.WorstPairsEqual, c.Equal);
        EXPECT_EQ(p.WorstPairsEqualUnshown, c.Unshown);
        for (std::size_t k = 0; k < c.Shown.size(); ++k) {
            EXPECT_EQ(p.WorstPairs[k].Row, c.Shown[k].first) << k;
            EXPECT_EQ(p.WorstPairs[k].Column, c.Shown[k].second) << k;
        }
        for (int k = 0; k < p.WorstPairCount; ++k)
            EXPECT_GT(p.WorstPairs[static_cast<std::size_t>(k)].LogError, DisagreementTolerance);
        // Independently: the pairs whose |ln(answer ratio / weight ratio)| is
        // above the tolerance, at most three of them shown.
        int differing = 0;
        for (int i = 1; i <= N; ++i) {
            for (int j = i + 1; j <= N; ++j) {
                // Uses the engine's own weights, so this checks which answers are held to differ
                // and how many are listed, not the weights themselves.
                const double error = std::fabs(std::log(RatioOfScore(c.Matrix(i, j)) / (p.Weights[i - 1] / p.Weights[j - 1])));
                differing += error > DisagreementTolerance ? 1 : 0;
            }
        }
        EXPECT_EQ(p.WorstPairCount, std::min(differing, 3));
    }
}
