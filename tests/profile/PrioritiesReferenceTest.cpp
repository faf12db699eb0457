// The engine's fast paths against slow, independent computations over many
// seeded matrices: the worst pairs against the rule written out step by step,
// the printed weights and consistency figures against a power iteration in
// long double run until it stands still, and the triads against a check of
// every one of the 220 triples for transitivity.
#include "profile/Profile.h"
#include "profile/VectorPaths.h"

#include "records/TextScan.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace ReportFixtures;

namespace {

constexpr int N = 12;

// The kinds of answers the tests cover; each with its own seeded stream.
enum TAnswerKind { akButtons, akManyTies, akExtremes, akNearlyConsistent, akOneSide, akAllTies, akKinds };

const char *KindName(int kind)
{
    static const char *const names[] = {"random buttons", "many 5s", "only 1 and 9", "nearly consistent",
                                        "one side, 9s and 5s", "every answer 5"};
    return names[kind];
}

class TStream
{
public:
    explicit TStream(std::uint64_t seed)
        : m_state(seed * 0x9E3779B97F4A7C15ULL + 1)
    {
    }
    int Below(int n)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((m_state >> 33) % static_cast<std::uint64_t>(n));
    }

private:
    std::uint64_t m_state;
};

// A matrix of the kind; the scale's own rules: 1..9 above the diagonal, mirrors adding up to 10.
TAnswerMatrix SeededMatrix(int kind, std::uint64_t seed)
{
    TStream random(seed * akKinds + static_cast<std::uint64_t>(kind));
    std::array<double, N> weights{};
    for (double &w : weights)
        w = 1 + random.Below(1000);
    return Matrix([&](int i, int j) {
        switch (kind) {
        case akManyTies:
            return random.Below(10) < 6 ? 5 : random.Below(9) + 1;
        case akExtremes:
            return random.Below(2) == 0 ? 1 : 9;
        case akNearlyConsistent: {
            // The odd ratio nearest the weights' ratio, one button off now and then.
            const double ratio = weights[static_cast<std::size_t>(i - 1)] / weights[static_cast<std::size_t>(j - 1)];
            const double steps = std::clamp(std::round(((ratio >= 1 ? ratio : 1 / ratio) - 1) / 2), 0.0, 4.0);
            int score = 5 + static_cast<int>(ratio >= 1 ? steps : -steps);
            if (random.Below(8) == 0)
                score = std::clamp(score + (random.Below(2) == 0 ? 1 : -1), 1, 9);
            return score;
        }
        case akOneSide:
            return random.Below(3) == 0 ? 5 : 9;
        case akAllTies:
            return 5;
        default:
            return random.Below(9) + 1;
        }
    });
}

constexpr int SamplesPerKind = 400;

// The rule, step by step as it reads: all 66 pairs in pair order; three
// times the largest error left is found, and of the pairs within the
// tolerance of it the first in pair order is taken out.
struct TReferencePairs
{
    std::vector<std::pair<int, int>> Shown;
    int Equal = 0;
    int EqualUnshown = 0;
};

TReferencePairs WorstPairsByTheRule(const TAnswerMatrix &m, const TPerFactor<double> &w)
{
    std::vector<TDisagreement> left;
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j) {
            TDisagreement d;
            d.Row = i;
            d.Column = j;
            d.LogError = std::fabs(std::log(RatioOfScore(m(i, j)) / (w[i - 1] / w[j - 1])));
            left.push_back(d);
        }
    }
    std::vector<TDisagreement> taken;
    for (int k = 0; k < 3; ++k) {
        double largest = 0;
        for (const TDisagreement &d : left)
            largest = std::max(largest, d.LogError);
        auto first = left.begin();
        while (first->LogError < largest - DisagreementTolerance)
            ++first;
        taken.push_back(*first);
        left.erase(first);
    }
    TReferencePairs reference;
    for (const TDisagreement &d : taken) {
        if (d.LogError > DisagreementTolerance)
            reference.Shown.emplace_back(d.Row, d.Column);
    }
    if (reference.Shown.empty())
        return reference;
    const double last = taken[reference.Shown.size() - 1].LogError;
    const auto same = [last](const TDisagreement &d) { return std::fabs(d.LogError - last) <= DisagreementTolerance; };
    for (std::size_t k = 0; k < taken.size(); ++k) {
        if (same(taken[k])) {
            ++reference.Equal;
            reference.EqualUnshown += k >= reference.Shown.size() ? 1 : 0;
        }
    }
    for (const TDisagreement &d : left) {
        reference.Equal += same(d) ? 1 : 0;
        reference.EqualUnshown += same(d) ? 1 : 0;
    }
    return reference;
}

// Power iteration in long double, stopped only when no weight moves by
// 1e-18 in a step (or after 20,000 steps): the eigenvector to far more
// places than printed.
struct TConverged
{
    std::array<long double, N> Weights{};
    long double Lambda = 0;
};

TConverged LongConverged(const TAnswerMatrix &m)
{
    TConverged c;
    c.Weights.fill(1.0L / N);
    for (int step = 0; step < 20000; ++step) {
        std::array<long double, N> next{};
        long double total = 0;
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j)
                next[i] += (i == j ? 1.0L : static_cast<long double>(RatioOfScore(m(i + 1, j + 1)))) * c.Weights[j];
            total += next[i];
        }
        for (long double &x : next)
            x /= total;
        c.Lambda = total;
        long double change = 0;
        for (int i = 0; i < N; ++i)
            change = std::max(change, std::fabs(next[i] - c.Weights[i]));
        const bool still = change < 1e-18L;
        c.Weights = next;
        if (still)
            break;
    }
    return c;
}

} // namespace

TEST(PrioritiesReference, WorstPairsAreThoseTheRuleTakesInItsOrder)
{
    for (int kind = 0; kind < akKinds; ++kind) {
        SCOPED_TRACE(KindName(kind));
        for (int sample = 0; sample < SamplesPerKind; ++sample) {
            const TAnswerMatrix m = SeededMatrix(kind, static_cast<std::uint64_t>(sample));
            const TPriorities p = ComputePriorities(m);
            const TReferencePairs reference = WorstPairsByTheRule(m, p.Weights);
            ASSERT_EQ(p.WorstPairCount, static_cast<int>(reference.Shown.size())) << "sample " << sample;
            for (int k = 0; k < p.WorstPairCount; ++k) {
                ASSERT_EQ(std::make_pair(p.WorstPairs[k].Row, p.WorstPairs[k].Column), reference.Shown[k])
                    << "sample " << sample << ", place " << k;
            }
            ASSERT_EQ(p.WorstPairsEqual, reference.Equal) << "sample " << sample;
            ASSERT_EQ(p.WorstPairsEqualUnshown, reference.EqualUnshown) << "sample " << sample;
        }
    }
}

// Assumes: the figures are printed as the exports print them (weights to 6
// places, lambda_max, CI and CR to 4), and the long double iteration is the
// exact eigenvector to within far less than those places.
TEST(PrioritiesReference, PrintedFiguresAreThoseOfTheConvergedIteration)
{
    for (int kind = 0; kind < akKinds; ++kind) {
        SCOPED_TRACE(KindName(kind));
        for (int sample = 0; sample < SamplesPerKind; ++sample) {
            const TAnswerMatrix m = SeededMatrix(kind, static_cast<std::uint64_t>(sample) + 7919);
            const TPriorities p = ComputePriorities(m);
            const TConverged c = LongConverged(m);
            for (int i = 0; i < N; ++i) {
                ASSERT_EQ(FixedText(p.Weights[i], 6), FixedText(static_cast<double>(c.Weights[i]), 6))
                    << "sample " << sample << ", weight " << i + 1;
            }
            const long double ci = (c.Lambda - N) / (N - 1);
            ASSERT_EQ(FixedText(p.LambdaMax, 4), FixedText(static_cast<double>(c.Lambda), 4)) << "sample " << sample;
            ASSERT_EQ(FixedText(p.ConsistencyIndex, 4), FixedText(static_cast<double>(ci), 4)) << "sample " << sample;
            ASSERT_EQ(FixedText(p.ConsistencyRatio, 4), FixedText(static_cast<double>(ci / p.RandomIndex), 4))
                << "sample " << sample;
        }
    }
}

// Assumes: IEEE double arithmetic, each operation rounded on its own. The
// engine runs its power iteration four factors at a time (AVX2 where the
// processor has it); here it is one factor at a time, as it reads: A w summed
// over j in order, each ratio and each division by the sum on its own. The
// two must agree to the last bit, so that no processor, and no fused
// multiply-add a compiler might bring in, changes a printed figure.
TEST(PrioritiesReference, PowerIterationIsTheSameBitsAsOneFactorAtATime)
{
    for (int kind = 0; kind < akKinds; ++kind) {
        SCOPED_TRACE(KindName(kind));
        for (int sample = 0; sample < SamplesPerKind; ++sample) {
            const TAnswerMatrix m = SeededMatrix(kind, static_cast<std::uint64_t>(sample) + 104729);
            TFactorMatrix a{};
            for (int i = 0; i < N; ++i) {
                for (int j = 0; j < N; ++j)
                    a[i][j] = i == j ? 1.0 : RatioOfScore(m(i + 1, j + 1));
            }
            std::array<double, N> w;
            w.fill(1.0 / N);
            double lambda = N;
            for (int iteration = 0; iteration < 10000; ++iteration) {
                std::array<double, N> next{};
                for (int i = 0; i < N; ++i) {
                    for (int j = 0; j < N; ++j)
                        next[i] += a[i][j] * w[j];
                }
                double total = 0;
                for (const double x : next)
                    total += x;
                double low = next[0] / w[0];
                double high = low;
                for (int i = 0; i < N; ++i) {
                    low = std::min(low, next[i] / w[i]);
                    high = std::max(high, next[i] / w[i]);
                    next[i] /= total;
                }
                w = next;
                lambda = total;
                if (high - low <= 1e-12 * total)
                    break;
            }
            for (const TVectorPath path : AvailableVectorPaths()) {
                UseVectorPath(path);
                double engineLambda = 0;
                const TPerFactor<double> engine = PrincipalEigenvector(a, engineLambda);
                UseVectorPath(TVectorPath::Avx512);
                const char *which = VectorPathName(path);
                ASSERT_EQ(engineLambda, lambda) << which << ", sample " << sample;
                for (int i = 0; i < N; ++i)
                    ASSERT_EQ(engine[i], w[i]) << which << ", sample " << sample << ", weight " << i + 1;
            }
        }
    }
}

// Assumes: a triple's three relations (a beats b, b beats a, or a tie)
// are "ordered" exactly when "beats or ties" is transitive over them, which
// is what fitting a ranking with ties means; a strict triple that is not
// is a circular triad.
TEST(PrioritiesReference, TriadsAreThoseOfEveryTripleChecked)
{
    const auto atLeast = [](const TAnswerMatrix &m, int a, int b) { return m(a, b) >= 5; };
    for (int kind = 0; kind < akKinds; ++kind) {
        SCOPED_TRACE(KindName(kind));
        for (int sample = 0; sample < SamplesPerKind; ++sample) {
            const TAnswerMatrix m = SeededMatrix(kind, static_cast<std::uint64_t>(sample) + 104729);
            int cycles = 0;
            int tiedUnordered = 0;
            for (int i = 1; i <= N; ++i) {
                for (int j = i + 1; j <= N; ++j) {
                    for (int k = j + 1; k <= N; ++k) {
                        const int t[3] = {i, j, k};
                        bool transitive = true;
                        for (int a : t) {
                            for (int b : t) {
                                for (int c : t) {
                                    if (a != b && b != c && a != c && atLeast(m, a, b) && atLeast(m, b, c)
                                        && !atLeast(m, a, c))
                                        transitive = false;
                                }
                            }
                        }
                        const bool strict = m(i, j) != 5 && m(j, k) != 5 && m(i, k) != 5;
                        cycles += strict && !transitive ? 1 : 0;
                        tiedUnordered += !strict && !transitive ? 1 : 0;
                    }
                }
            }
            const TTriads triads = CountTriads(m);
            ASSERT_EQ(triads.StrictCycles, cycles) << "sample " << sample;
            ASSERT_EQ(triads.TiedUnordered, tiedUnordered) << "sample " << sample;
        }
    }
}
