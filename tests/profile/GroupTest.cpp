// The group's figures against closed forms and independent computations on
// small hand-made groups; each case says what it assumes.
#include "profile/Group.h"

#include "records/RecordReader.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

using namespace ReportFixtures;

namespace {

constexpr int N = 12;

// A strict order of the twelve factors: `order[0]` first. Every pair gets
// 9 for the one earlier in the order, so row sums are 99 - 8 p at place p.
TAnswerMatrix Ordered(const std::array<int, N> &order)
{
    std::array<int, N + 1> place{};
    for (int p = 0; p < N; ++p)
        place[order[p]] = p;
    return Matrix([&](int i, int j) { return place[i] < place[j] ? 9 : 1; });
}

std::array<int, N> Identity()
{
    std::array<int, N> order{};
    std::iota(order.begin(), order.end(), 1);
    return order;
}

TExamination Read(const std::string &code, const TScoreOf &partOne, const std::optional<TScoreOf> &partTwo,
                  const std::string &file)
{
    const TRecordReadResult read = ReadRecord(file, DrivenRecord(code, "Иванов И.И.", partOne, partTwo));
    EXPECT_TRUE(read.Ok()) << read.Refusal.Message();
    return *read.Examination;
}

} // namespace

// Student's t quantiles from the printed tables (two-sided 95 %: the upper 2.5 % point).
TEST(GroupStatistics, StudentQuantileMatchesTheTables)
{
    const struct {
        double Df;
        double Tail;
        double T;
    } cases[] = {
        {1, 0.025, 12.7062}, {2, 0.025, 4.3027}, {3, 0.025, 3.1824}, {5, 0.025, 2.5706},
        {10, 0.025, 2.2281}, {30, 0.025, 2.0423}, {1e6, 0.025, 1.9600}, {4, 0.005, 4.6041},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(StudentQuantile(c.Tail, c.Df), c.T, 5e-4) << "df " << c.Df;
}

// Three subjects whose shares are known: the mean, the sample SD and the
// t interval computed here from the row sums with t(0.975, 2) = 4.3027 from
// the table; one subject leaves SD and interval undefined.
TEST(GroupShares, MeanSdAndIntervalPerFactor)
{
    const std::vector<TAnswerMatrix> three = {Uniform(5), Uniform(6), Ordered(Identity())};
    const TGroupPart part = ComputeGroupPart(three);
    ASSERT_EQ(part.N, 3);
    for (int f = 1; f <= N; ++f) {
        // Row sums: 55; 6 (12 - f) + 4 (f - 1); 99 - 8 (f - 1).
        const double shares[] = {55 / 6.6, (6.0 * (12 - f) + 4.0 * (f - 1)) / 6.6, (99.0 - 8 * (f - 1)) / 6.6};
        const double mean = (shares[0] + shares[1] + shares[2]) / 3;
        double squares = 0;
        for (const double s : shares)
            squares += (s - mean) * (s - mean);
        const double sd = std::sqrt(squares / 2);
        const TGroupShare &share = part.Shares[static_cast<std::size_t>(f - 1)];
        EXPECT_NEAR(share.Mean, mean, 1e-12);
        ASSERT_TRUE(share.Sd && share.Low && share.High);
        EXPECT_NEAR(*share.Sd, sd, 1e-12);
        EXPECT_NEAR(*share.Low, mean - 4.3027 * sd / std::sqrt(3.0), 1e-3);
        EXPECT_NEAR(*share.High, mean + 4.3027 * sd / std::sqrt(3.0), 1e-3);
        EXPECT_DOUBLE_EQ(share.Rank, f); // the means fall with the factor's number
    }

    const TGroupPart one = ComputeGroupPart({Ordered(Identity())});
    EXPECT_NEAR(one.Shares[0].Mean, 99 / 6.6, 1e-12);
    EXPECT_FALSE(one.Shares[0].Sd || one.Shares[0].Low || one.Shares[0].High);
    EXPECT_FALSE(one.Concordance.W) << "W needs two subjects";
}

// u for forced choice (no 5s): Kendall's closed forms. A group that agrees
// on every pair has u = 1, chi2 = 4/(m-2) (S - C(66) C(m,2)/2 (m-3)/(m-2))
// with S = 66 C(m,2), df = 66 m (m-1)/(m-2)^2; a group split evenly on
// every pair (m/2 each way) has the least u, -1/(m-1).
TEST(GroupAgreement, PerfectAndEvenlySplitGroups)
{
    for (const int m : {4, 6}) {
        const std::vector<TAnswerMatrix> agreeing(static_cast<std::size_t>(m), Ordered(Identity()));
        const TAgreement a = ComputeAgreement(agreeing);
        const double pairs = m * (m - 1) / 2.0;
        ASSERT_TRUE(a.U && a.ChiSquare);
        EXPECT_DOUBLE_EQ(*a.U, 1);
        EXPECT_NEAR(*a.ChiSquare, 4.0 / (m - 2) * (66 * pairs - 33 * pairs * (m - 3) / (m - 2)), 1e-9);
        EXPECT_NEAR(a.DegreesOfFreedom, 66.0 * m * (m - 1) / ((m - 2) * (m - 2)), 1e-9);
        EXPECT_LT(a.PValue, 1e-12);
        EXPECT_EQ(a.PairsTested, 66);

        std::vector<TAnswerMatrix> split;
        for (int k = 0; k < m; ++k)
            split.push_back(Uniform(k % 2 == 0 ? 7 : 3));
        const TAgreement s = ComputeAgreement(split);
        ASSERT_TRUE(s.U);
        EXPECT_NEAR(*s.U, -1.0 / (m - 1), 1e-12) << m;
        EXPECT_GT(s.PValue, 0.99);
    }
}

// Ties are dropped pair by pair: a fourth subject who answers 5 everywhere
// leaves three agreeing strict answers per pair, u = 1, and each pair's
// statistic with m_p = 3: chi2_p = 4 (3 - 0) = 12, df_p = 6. With every
// answer 5 nothing is left to test, and that is no number.
TEST(GroupAgreement, TiesAreDroppedPairByPair)
{
    std::vector<TAnswerMatrix> group(3, Ordered(Identity()));
    group.push_back(Uniform(5));
    const TAgreement a = ComputeAgreement(group);
    ASSERT_TRUE(a.U && a.ChiSquare);
    EXPECT_DOUBLE_EQ(*a.U, 1);
    EXPECT_NEAR(*a.ChiSquare, 66 * 12.0, 1e-9);
    EXPECT_NEAR(a.DegreesOfFreedom, 66 * 6.0, 1e-9);
    EXPECT_EQ(a.Ties, 66);
    EXPECT_EQ(a.Answers, 264);

    const TAgreement none = ComputeAgreement(std::vector<TAnswerMatrix>(5, Uniform(5)));
    EXPECT_FALSE(none.U);
    EXPECT_FALSE(none.ChiSquare);
    EXPECT_EQ(none.PairsTested, 0);
}

// The test's size: groups of subjects who press the nine buttons at random
// (one answer in nine a 5) agree by chance alone, so the test at alpha 0.05
// must reject about 5 % of them. 4000 seeded groups give a standard error of
// 0.35 points; the band is about three of them either way.
TEST(GroupAgreement, RandomGroupsAreRejectedAtTheNominalRate)
{
    std::mt19937 random(20261226);
    std::uniform_int_distribution<int> button(1, 9);
    for (const int m : {6, 15}) {
        constexpr int Groups = 4000;
        int rejected = 0;
        for (int g = 0; g < Groups; ++g) {
            std::vector<TAnswerMatrix> group;
            for (int k = 0; k < m; ++k)
                group.push_back(Matrix([&](int, int) { return button(random); }));
            rejected += ComputeAgreement(group).PValue < 0.05 ? 1 : 0;
        }
        const double rate = static_cast<double>(rejected) / Groups;
        EXPECT_GT(rate, 0.04) << "m = " << m;
        EXPECT_LT(rate, 0.06) << "m = " << m;
    }
}

// W with strict rankings equals ((m - 1) mean rho + 1) / m, rho Spearman's
// correlation of each two subjects (1 - 6 sum d^2 / (n (n^2 - 1))): an
// identity for untied ranks, computed here from the orders themselves.
TEST(GroupConcordance, StrictRankingsAgreeWithMeanSpearman)
{
    std::mt19937 random(7);
    std::vector<std::array<int, N>> orders;
    for (int k = 0; k < 5; ++k) {
        std::array<int, N> order = Identity();
        std::shuffle(order.begin(), order.begin() + 6 + k, random); // more alike at the top than at random
        orders.push_back(order);
    }
    std::vector<TAnswerMatrix> group;
    std::vector<std::array<int, N + 1>> places;
    for (const auto &order : orders) {
        group.push_back(Ordered(order));
        std::array<int, N + 1> place{};
        for (int p = 0; p < N; ++p)
            place[order[p]] = p;
        places.push_back(place);
    }
    double rhoSum = 0;
    int couples = 0;
    for (std::size_t a = 0; a < places.size(); ++a) {
        for (std::size_t b = a + 1; b < places.size(); ++b) {
            double d2 = 0;
            for (int f = 1; f <= N; ++f)
                d2 += std::pow(places[a][f] - places[b][f], 2);
            rhoSum += 1 - 6 * d2 / (N * (N * N - 1.0));
            ++couples;
        }
    }
    const double m = 5;
    const TConcordance c = ComputeConcordance(group);
    ASSERT_TRUE(c.W);
    EXPECT_NEAR(*c.W, ((m - 1) * rhoSum / couples + 1) / m, 1e-12);
    EXPECT_NEAR(c.ChiSquare, m * 11 * *c.W, 1e-9);
    EXPECT_DOUBLE_EQ(c.DegreesOfFreedom, 11);

    std::array<int, N> reversed = Identity();
    std::reverse(reversed.begin(), reversed.end());
    const TConcordance opposite = ComputeConcordance({Ordered(Identity()), Ordered(reversed)});
    ASSERT_TRUE(opposite.W);
    EXPECT_DOUBLE_EQ(*opposite.W, 0);
    EXPECT_DOUBLE_EQ(ComputeConcordance({Ordered(Identity()), Ordered(Identity())}).W.value_or(-1), 1);
}

// The tie correction: one subject ranks all twelve equal (T = 12^3 - 12 =
// 1716), the other strictly. By hand: S = sum (r_i - 6.5)^2 = 143, the
// denominator 2^2 1716 - 2 1716 = 3432, W = 12 143 / 3432 = 1/2 (uncorrected
// it would be 1/4). Every subject all tied: W is undefined.
TEST(GroupConcordance, TiesAreCorrectedAndAllTiedIsUndefined)
{
    const TConcordance c = ComputeConcordance({Uniform(5), Ordered(Identity())});
    ASSERT_TRUE(c.W);
    EXPECT_NEAR(*c.W, 0.5, 1e-12);
    EXPECT_EQ(c.AllTiedSubjects, 1);

    const TConcordance none = ComputeConcordance(std::vector<TAnswerMatrix>(4, Uniform(5)));
    EXPECT_FALSE(none.W);
    EXPECT_EQ(none.AllTiedSubjects, 4);
}

// Data that fit the model exactly have their worths as the maximum of the
// likelihood (the likelihood equations hold there): four subjects, factors
// 1..6 worth 3 and 7..12 worth 1, so within a class each pair splits 2:2 and
// across 3:1 for the higher. Worths 3/24 and 1/24; the log-likelihood
// 30 * 4 ln(1/2) + 36 (3 ln(3/4) + ln(1/4)).
TEST(GroupBradleyTerry, ExactFitTournamentHasItsKnownWorths)
{
    std::vector<TAnswerMatrix> group;
    for (int k = 0; k < 4; ++k) {
        group.push_back(Matrix([k](int i, int j) {
            const bool same = (i <= 6) == (j <= 6);
            if (same)
                return k < 2 ? 9 : 1;
            return k < 3 ? 9 : 1; // i < j, so i is the higher one
        }));
    }
    const TBradleyTerry fit = FitBradleyTerry(group);
    ASSERT_TRUE(fit.Fitted);
    EXPECT_TRUE(fit.Converged);
    for (int f = 0; f < N; ++f)
        EXPECT_NEAR(fit.Worths[f], f < 6 ? 3.0 / 24 : 1.0 / 24, 1e-8) << f + 1;
    EXPECT_NEAR(fit.LogLikelihood, 120 * std::log(0.5) + 36 * (3 * std::log(0.75) + std::log(0.25)), 1e-8);
}

// On data that fit no model exactly the worths must still be the maximum:
// the likelihood equations W_i = sum_j n_ij pi_i / (pi_i + pi_j) hold (W_i
// the wins, a tie half), and moving any worth a little either way lowers
// the log-likelihood, computed here from the answers.
TEST(GroupBradleyTerry, RandomGroupIsFittedAtTheMaximum)
{
    std::vector<TAnswerMatrix> group;
    for (unsigned seed = 1; seed <= 8; ++seed)
        group.push_back(Matrix(RandomPresses(seed)));
    const TBradleyTerry fit = FitBradleyTerry(group);
    ASSERT_TRUE(fit.Fitted);
    ASSERT_TRUE(fit.Converged);
    const auto wins = [&](int i, int j) {
        double w = 0;
        for (const TAnswerMatrix &m : group)
            w += m(i, j) > 5 ? 1 : m(i, j) == 5 ? 0.5 : 0;
        return w;
    };
    const auto logLikelihood = [&](const TPerFactor<double> &pi) {
        double ll = 0;
        for (int i = 1; i <= N; ++i) {
            for (int j = 1; j <= N; ++j) {
                if (i != j)
                    ll += wins(i, j) * std::log(pi[i - 1] / (pi[i - 1] + pi[j - 1]));
            }
        }
        return ll;
    };
    for (int i = 1; i <= N; ++i) {
        double won = 0;
        double expected = 0;
        for (int j = 1; j <= N; ++j) {
            if (j == i)
                continue;
            won += wins(i, j);
            expected += 8 * fit.Worths[i - 1] / (fit.Worths[i - 1] + fit.Worths[j - 1]);
        }
        EXPECT_NEAR(won, expected, 1e-6) << i;
    }
    EXPECT_NEAR(fit.LogLikelihood, logLikelihood(fit.Worths), 1e-9);
    for (int f = 0; f < N; ++f) {
        for (const double step : {0.98, 1.02}) {
            TPerFactor<double> moved = fit.Worths;
            moved[f] *= step;
            EXPECT_LT(logLikelihood(moved), fit.LogLikelihood) << f + 1 << " x " << step;
        }
    }
}

// A tie is half a win each way: answers all 5 give equal worths and a
// likelihood of 66 ln(1/2). A subject's strict order never lets the first
// factor be beaten, and a careful subject's best group of four (equal among
// themselves) is never beaten from outside: no finite fit, and the
// unbeaten factors are named.
TEST(GroupBradleyTerry, TiesAndGroupsWithoutAFiniteFit)
{
    const TBradleyTerry tied = FitBradleyTerry({Uniform(5)});
    ASSERT_TRUE(tied.Fitted);
    for (const double w : tied.Worths)
        EXPECT_NEAR(w, 1.0 / 12, 1e-12);
    EXPECT_NEAR(tied.LogLikelihood, 66 * std::log(0.5), 1e-9);

    const TBradleyTerry ordered = FitBradleyTerry({Ordered(Identity()), Uniform(6)});
    EXPECT_FALSE(ordered.Fitted);
    EXPECT_EQ(ordered.Unbeaten, std::vector<int>{1});

    const TBradleyTerry careful = FitBradleyTerry({Matrix(CarefulScore)});
    EXPECT_FALSE(careful.Fitted);
    EXPECT_EQ(careful.Unbeaten, (std::vector<int>{1, 2, 3, 4}));
}

// AIP and AIJ by hand. Subjects who rate factor 1 over each other factor
// with 6, 7 and 8 (ratios 3, 5, 7) and the rest equal are consistent; both
// aggregates give factor 1 the weight g / (g + 11), g = (3 5 7)^(1/3), and
// the geometric mean matrix is consistent: CR exactly 0. A matrix and its
// mirror (every answer reversed) average to all ones: equal AIJ weights.
// With inconsistent subjects the weights are checked against the eigen-equation.
TEST(GroupAggregates, AipAndAijByHand)
{
    std::vector<TAnswerMatrix> group;
    for (const int score : {6, 7, 8})
        group.push_back(Matrix([score](int i, int) { return i == 1 ? score : 5; }));
    const TGroupPart part = ComputeGroupPart(group);
    const double g = std::cbrt(3.0 * 5 * 7);
    EXPECT_NEAR(part.AipWeights[0], g / (g + 11), 1e-12);
    EXPECT_NEAR(part.AijWeights[0], g / (g + 11), 1e-12);
    for (int f = 1; f < N; ++f) {
        EXPECT_NEAR(part.AipWeights[f], 1 / (g + 11), 1e-12);
        EXPECT_NEAR(part.AijWeights[f], 1 / (g + 11), 1e-12);
    }
    EXPECT_EQ(part.AijConsistencyIndex, 0.0);
    EXPECT_EQ(part.AijConsistencyRatio, 0.0);
    EXPECT_FALSE(std::signbit(part.AijConsistencyRatio)) << "shown as 0, never -0";

    // Inconsistent subjects: AIJ's weights are an eigenvector of the
    // geometric mean matrix, computed here (A w = lambda_max w, row by row).
    std::vector<TAnswerMatrix> noisy;
    for (unsigned seed = 20; seed < 23; ++seed)
        noisy.push_back(Matrix(RandomPresses(seed)));
    const TGroupPart mixed = ComputeGroupPart(noisy);
    for (int i = 1; i <= N; ++i) {
        double product = 0;
        for (int j = 1; j <= N; ++j) {
            double logs = 0;
            for (const TAnswerMatrix &m : noisy)
                logs += i == j ? 0 : std::log(RatioOfScore(m(i, j)));
            product += std::exp(logs / 3) * mixed.AijWeights[static_cast<std::size_t>(j - 1)];
        }
        EXPECT_NEAR(product, mixed.AijLambdaMax * mixed.AijWeights[static_cast<std::size_t>(i - 1)], 1e-10) << i;
    }
    EXPECT_GT(mixed.AijConsistencyRatio, 0);
    EXPECT_NEAR(mixed.AijConsistencyIndex, (mixed.AijLambdaMax - 12) / 11, 1e-15);
    EXPECT_NEAR(std::accumulate(mixed.AipWeights.begin(), mixed.AipWeights.end(), 0.0), 1, 1e-12);

    const TAnswerMatrix random = Matrix(RandomPresses(3));
    const TAnswerMatrix mirror = Matrix([&](int i, int j) { return 10 - random(i, j); });
    const TGroupPart mirrored = ComputeGroupPart({random, mirror});
    for (const double w : mirrored.AijWeights)
        EXPECT_NEAR(w, 1.0 / 12, 1e-12);
    EXPECT_EQ(mirrored.AijConsistencyRatio, 0.0);
}

// The members: a copy of a record counts once, an earlier state (part 1
// saved) beside its complete record counts once, an examination with part 1
// only counts in part 1, and one code on two different examinations is
// flagged, compared on the stored codes ("+7" and "'+7" are two codes).
TEST(GroupMembers, CopiesCountOnceAndSharedCodesAreFlagged)
{
    const TExamination a = Read("+7", CarefulScore, TScoreOf(CarefulScore), "a.txt");
    TExamination copy = a;
    copy.FileName = "copy/a.txt";
    const TExamination b = Read("+7", RandomPresses(1), std::nullopt, "b.txt");
    const TExamination c = Read("'+7", RandomPresses(2), TScoreOf(RandomPresses(3)), "c.txt");
    TExamination earlier = c;
    earlier.FileName = "c-part1.txt";
    earlier.PartTwo.reset();
    earlier.EndTimeText.clear();

    const TGroupFigures group = ComputeGroup({a, copy, b, earlier, c});
    ASSERT_EQ(group.Members.size(), 3u);
    EXPECT_EQ(group.CopiesFolded, 2);
    ASSERT_TRUE(group.PartOne && group.PartTwo);
    EXPECT_EQ(group.PartOne->N, 3);
    EXPECT_EQ(group.PartTwo->N, 2);
    ASSERT_EQ(group.SharedCodes.size(), 1u);
    EXPECT_EQ(group.SharedCodes[0].Code, "+7");
    EXPECT_EQ(group.SharedCodes[0].Files, (std::vector<std::string>{"a.txt", "b.txt"}));
}
