#include "profile/Profile.h"
#include "profile/TriadChance.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

using namespace ReportFixtures;

namespace {

constexpr int N = 12;

// The null worked out by brute force: every orientation of the strict pairs
// of a tie pattern, d counted triple by triple.
struct TEnumeratedNull
{
    int StrictTriples = 0;
    std::vector<double> AtMost; // P(d <= k), k = 0 .. StrictTriples
    double Mean = 0;
    double Variance = 0;
};

TEnumeratedNull EnumerateNull(const TAnswerMatrix &m)
{
    std::vector<std::pair<int, int>> pairs;
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j) {
            if (m(i, j) != 5)
                pairs.emplace_back(i, j);
        }
    }
    const auto indexOf = [&pairs](int i, int j) {
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            if (pairs[p] == std::pair{i, j})
                return static_cast<int>(p);
        }
        return -1;
    };
    std::vector<std::array<int, 3>> triples;
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j) {
            for (int k = j + 1; k <= N; ++k) {
                const int ij = indexOf(i, j);
                const int jk = indexOf(j, k);
                const int ik = indexOf(i, k);
                if (ij >= 0 && jk >= 0 && ik >= 0)
                    triples.push_back({ij, jk, ik});
            }
        }
    }
    TEnumeratedNull null;
    null.StrictTriples = static_cast<int>(triples.size());
    std::vector<double> count(triples.size() + 1, 0);
    const std::uint64_t orientations = std::uint64_t{1} << pairs.size();
    for (std::uint64_t o = 0; o < orientations; ++o) {
        // Bit p set: the lower-numbered factor of pair p wins.
        int d = 0;
        for (const auto &[ij, jk, ik] : triples) {
            const bool a = ((o >> ij) & 1) != 0;
            const bool b = ((o >> jk) & 1) != 0;
            const bool c = ((o >> ik) & 1) != 0;
            d += (a && b && !c) || (!a && !b && c) ? 1 : 0;
        }
        count[static_cast<std::size_t>(d)] += 1;
    }
    double cumulative = 0;
    double squares = 0;
    for (std::size_t d = 0; d < count.size(); ++d) {
        const double chance = count[d] / static_cast<double>(orientations);
        cumulative += chance;
        null.AtMost.push_back(cumulative);
        null.Mean += static_cast<double>(d) * chance;
        squares += static_cast<double>(d * d) * chance;
    }
    null.Variance = squares - null.Mean * null.Mean;
    return null;
}

// The strict pairs of a pattern, all answered 6 (the row factor wins); every
// other pair 5.
TAnswerMatrix Pattern(const std::function<bool(int, int)> &strict)
{
    return Matrix([&strict](int i, int j) { return strict(i, j) ? 6 : 5; });
}

bool Within(int i, int j, int first, int last)
{
    return i >= first && j <= last;
}

// The number of tournaments on n factors with each d, by score multisets:
// the factors are added one at a time; the new one meets every earlier one,
// and how many of each earlier score beat it decides the new scores. Each
// count fits 64 bits for n <= 12 (the largest is below 2^63).
std::vector<std::uint64_t> TournamentCounts(int n)
{
    std::array<std::array<std::uint64_t, N + 1>, N + 1> binomial{};
    for (std::size_t a = 0; a <= N; ++a) {
        binomial[a][0] = 1;
        for (std::size_t b = 1; b <= a; ++b)
            binomial[a][b] = binomial[a - 1][b - 1] + binomial[a - 1][b];
    }
    // Key: how many factors have each score, four bits a score.
    std::unordered_map<std::uint64_t, std::uint64_t> states{{0, 1}};
    std::vector<std::uint64_t> cycles(static_cast<std::size_t>(n * (n - 1) * (n - 2) / 6) + 1, 0);
    for (int m = 0; m < n; ++m) {
        std::unordered_map<std::uint64_t, std::uint64_t> next;
        const int triples = (m + 1) * m * (m - 1) / 6;
        for (const auto &[key, tournaments] : states) {
            std::array<std::size_t, N> count{};
            std::array<std::size_t, N> beaters{};
            for (int v = 0; v < m; ++v)
                count[static_cast<std::size_t>(v)] = (key >> (4 * v)) & 0xF;
            for (;;) {
                std::uint64_t grown = 0;
                std::size_t beaten = 0;
                std::size_t transitive = 0;
                std::uint64_t ways = tournaments;
                for (std::size_t v = 0; v < static_cast<std::size_t>(m); ++v) {
                    const std::size_t stay = count[v] - beaters[v];
                    ways *= binomial[count[v]][beaters[v]];
                    grown += stay << (4 * v);
                    grown += beaters[v] << (4 * (v + 1));
                    transitive += stay * (v * (v - 1) / 2) + beaters[v] * ((v + 1) * v / 2);
                    beaten += stay;
                }
                grown += std::uint64_t{1} << (4 * beaten);
                transitive += beaten * (beaten - 1) / 2;
                if (m + 1 < n)
                    next[grown] += ways;
                else
                    cycles[static_cast<std::size_t>(triples) - transitive] += ways;
                std::size_t v = 0;
                while (v < static_cast<std::size_t>(m) && beaters[v] == count[v])
                    beaters[v++] = 0;
                if (v == static_cast<std::size_t>(m))
                    break;
                ++beaters[v];
            }
        }
        states.swap(next);
    }
    return cycles;
}

// Every tournament on n factors, d counted triple by triple.
std::vector<std::uint64_t> TournamentCountsByBruteForce(int n)
{
    const int pairs = n * (n - 1) / 2;
    std::vector<std::uint64_t> cycles(static_cast<std::size_t>(n * (n - 1) * (n - 2) / 6) + 1, 0);
    std::vector<std::vector<int>> index(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n)));
    int p = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j)
            index[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = p++;
    }
    for (std::uint64_t o = 0; o < (std::uint64_t{1} << pairs); ++o) {
        const auto wins = [&](int i, int j) { return ((o >> index[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) & 1) != 0; };
        std::size_t d = 0;
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                for (int k = j + 1; k < n; ++k)
                    d += wins(i, j) == wins(j, k) && wins(i, k) != wins(i, j) ? 1 : 0;
            }
        }
        ++cycles[d];
    }
    return cycles;
}

// P(Bin(draws, u) <= hits), each term from lgamma.
double BinomialAtMost(int hits, int draws, double u)
{
    double sum = 0;
    for (int j = 0; j <= hits; ++j) {
        sum += std::exp(std::lgamma(draws + 1.0) - std::lgamma(j + 1.0) - std::lgamma(draws - j + 1.0)
                        + j * std::log(u) + (draws - j) * std::log1p(-u));
    }
    return sum;
}

TAnswerMatrix RandomPresses(std::mt19937 &random)
{
    std::uniform_int_distribution<int> button(1, 9);
    return Matrix([&](int, int) { return button(random); });
}

} // namespace

// Assumes: the null keeps the tied pairs and orients each strict pair either
// way with chance 1/2, independently; enumerating every orientation is that
// distribution exactly. Patterns of 16 pairs or fewer in strict triples are
// enumerated by the engine too (same p to the last bit); larger ones are
// simulated, and the simulation is held to its own standard error.
TEST(TriadChance, AgreesWithTheEnumeratedNullOnHandMadeTiePatterns)
{
    struct TCase
    {
        const char *What;
        std::function<bool(int, int)> Strict;
        TChanceMethod Method;
    };
    const std::vector<TCase> cases{
        {"one strict triple", [](int i, int j) { return Within(i, j, 1, 3); }, cmEnumerated},
        {"four factors, all strict", [](int i, int j) { return Within(i, j, 1, 4); }, cmEnumerated},
        {"six factors, all strict", [](int i, int j) { return Within(i, j, 1, 6); }, cmEnumerated},
        {"two fours sharing factor 4", [](int i, int j) { return Within(i, j, 1, 4) || Within(i, j, 4, 7); },
         cmEnumerated},
        {"five factors and a path outside every triple",
         [](int i, int j) { return Within(i, j, 1, 5) || (i == 6 && j == 7) || (i == 7 && j == 8); }, cmEnumerated},
        {"three disjoint fours", [](int i, int j) { return (i - 1) / 4 == (j - 1) / 4; }, cmSimulated},
        {"six factors and a triple apart",
         [](int i, int j) { return Within(i, j, 1, 6) || Within(i, j, 8, 10); }, cmSimulated},
        {"a ring of nine: each factor with the next two",
         [](int i, int j) { return j <= 9 && (j - i <= 2 || j - i >= 7); }, cmSimulated},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const TAnswerMatrix m = Pattern(c.Strict);
        const TEnumeratedNull null = EnumerateNull(m);
        ASSERT_GT(null.StrictTriples, 0);
        EXPECT_DOUBLE_EQ(null.Mean, null.StrictTriples / 4.0);
        EXPECT_NEAR(null.Variance, 3 * null.StrictTriples / 16.0, 1e-9);
        for (const int d : {0, 1, null.StrictTriples / 4, null.StrictTriples / 2, null.StrictTriples}) {
            SCOPED_TRACE(d);
            const double exact = null.AtMost[static_cast<std::size_t>(d)];
            const TCycleChance chance = TestCycles(m, d);
            EXPECT_EQ(chance.StrictTriples, null.StrictTriples);
            EXPECT_DOUBLE_EQ(chance.ExpectedCycles, null.Mean);
            EXPECT_EQ(chance.Method, c.Method);
            if (c.Method == cmEnumerated) {
                EXPECT_DOUBLE_EQ(chance.PValue, exact);
                EXPECT_DOUBLE_EQ(chance.UpperBound, exact);
                EXPECT_EQ(chance.Draws, 0);
            }
            // The simulation on every pattern, enumerable or not.
            const TCycleChance simulated = TestCycles(m, d, 0);
            ASSERT_EQ(simulated.Method, cmSimulated);
            EXPECT_GE(simulated.Draws, SimulatedDraws);
            const double error = std::sqrt(exact * (1 - exact) / simulated.Draws);
            EXPECT_NEAR(simulated.PValue, exact, 4.5 * error + 2.0 / simulated.Draws);
            EXPECT_NEAR(simulated.StandardError, error, 0.1 * error + 1e-4);
            EXPECT_GE(simulated.UpperBound, exact);
        }
    }
}

// Assumes: without ties the null is the uniform tournament on 12 factors.
// The score-sequence count is checked against every tournament for n <= 7,
// then against the engine's table for n = 12, whose sum is 2^66, whose
// d = 0 entry is 12! (the transitive tournaments), and whose mean and
// variance are 55 and 3 * 220 / 16 = 41.25.
TEST(TriadChance, WithoutTiesTheExactTournamentDistribution)
{
    for (int n = 3; n <= 7; ++n)
        EXPECT_EQ(TournamentCounts(n), TournamentCountsByBruteForce(n)) << n;

    std::vector<std::uint64_t> counts = TournamentCounts(N);
    while (counts.back() == 0)
        counts.pop_back();
    ASSERT_EQ(counts.size(), TournamentCycleCounts.size());
    for (std::size_t d = 0; d < counts.size(); ++d)
        EXPECT_EQ(counts[d], TournamentCycleCounts[d]) << d;
    EXPECT_EQ(TournamentCycleCounts[0], 479001600u);
    // The sum in two halves of 33 bits, without overflow.
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    long double mean = 0;
    long double squares = 0;
    for (std::size_t d = 0; d < counts.size(); ++d) {
        high += counts[d] >> 33;
        low += counts[d] & ((std::uint64_t{1} << 33) - 1);
        const long double chance = std::ldexp(static_cast<long double>(counts[d]), -66);
        mean += static_cast<long double>(d) * chance;
        squares += static_cast<long double>(d * d) * chance;
    }
    high += low >> 33;
    EXPECT_EQ(low & ((std::uint64_t{1} << 33) - 1), 0u);
    EXPECT_EQ(high, std::uint64_t{1} << 33);
    EXPECT_NEAR(static_cast<double>(mean), 55, 1e-12);
    EXPECT_NEAR(static_cast<double>(squares - mean * mean), 41.25, 1e-9);

    // A tie-free matrix takes its p from the table; Kendall's chi-square
    // approximation stays within 0.01 of it at every d, and above it in the
    // far tail (conservative there).
    double atMost = 0;
    for (int d = 0; d <= MaxCircularTriads; ++d) {
        atMost += std::ldexp(static_cast<double>(counts[static_cast<std::size_t>(d)]), -66);
        const TCycleChance chance = TestCycles(Matrix([](int i, int j) { return (i * j) % 2 == 0 ? 7 : 2; }), d);
        ASSERT_EQ(chance.Method, cmTournament);
        EXPECT_NEAR(chance.PValue, atMost, 1e-15 + 1e-13 * atMost) << d;
        const double kendall = ChiSquareUpperTail(75.125 - d, 20.625);
        EXPECT_NEAR(kendall, atMost, 0.01) << d;
        if (d <= 30) {
            EXPECT_GT(kendall, atMost) << d;
        }
    }
    EXPECT_EQ(TestCycles(Matrix([](int, int) { return 9; }), 0).StrictTriples, 220);

    // Factor 12 tied with every other: the null is the tournament on eleven
    // factors, 165 strict triples, simulated (with its early stops) and held
    // to the exact count within its standard error.
    const std::vector<std::uint64_t> eleven = TournamentCounts(11);
    const TAnswerMatrix tiedTwelfth = Matrix([](int i, int j) { return j == 12 ? 5 : ((i + j) % 3 == 0 ? 3 : 8); });
    for (const int d : {10, 25, 30, 35, 41, 45, 50, 55}) {
        SCOPED_TRACE(d);
        double exact = 0;
        for (int k = 0; k <= d; ++k)
            exact += std::ldexp(static_cast<double>(eleven[static_cast<std::size_t>(k)]), -55);
        const TCycleChance chance = TestCycles(tiedTwelfth, d);
        ASSERT_EQ(chance.Method, cmSimulated);
        EXPECT_EQ(chance.StrictTriples, 165);
        EXPECT_NEAR(chance.PValue, exact, 4.5 * std::sqrt(exact * (1 - exact) / chance.Draws) + 2.0 / chance.Draws);
    }
}

// Assumes nothing of the null: with no triple of three strict pairs, d is 0
// whatever the answers, so there is no test, and p is not to be read.
TEST(TriadChance, NoStrictTripleGivesNoTest)
{
    const std::vector<std::pair<const char *, TAnswerMatrix>> cases{
        {"every answer 5", Uniform(5)},
        {"factor 1 strict with all, the rest tied", Pattern([](int i, int) { return i == 1; })},
        {"two strict pairs", Pattern([](int i, int j) { return i == 1 && j <= 3; })},
    };
    for (const auto &[what, m] : cases) {
        SCOPED_TRACE(what);
        const TTriads t = CountTriads(m);
        EXPECT_EQ(t.Chance.Method, cmNone);
        EXPECT_EQ(t.Chance.StrictTriples, 0);
        EXPECT_EQ(t.Chance.ExpectedCycles, 0);
        EXPECT_EQ(t.PValue, 1);
        EXPECT_EQ(t.StrictCycles, 0);
    }
}

// Assumes: random presses of the nine buttons are the null itself (a pair
// is 5 with chance 1/9, otherwise either way with chance 1/2), so p is
// uniform but for the steps of d's distribution, which only make small p
// rarer: the share under alpha is at most alpha, and near it. 3000 seeded
// subjects: the share's standard error is 0.4 % at 5 % and 0.18 % at 1 %.
TEST(TriadChance, RandomPressesAreSignificantAsOftenAsChanceAllows)
{
    std::mt19937 random(1963);
    constexpr int Subjects = 3000;
    int under5 = 0;
    int under1 = 0;
    double expected = 0;
    double observed = 0;
    for (int s = 0; s < Subjects; ++s) {
        const TTriads t = CountTriads(RandomPresses(random));
        ASSERT_NE(t.Chance.Method, cmNone);
        under5 += t.PValue < 0.05 ? 1 : 0;
        under1 += t.PValue < 0.01 ? 1 : 0;
        expected += t.Chance.ExpectedCycles;
        observed += t.StrictCycles;
    }
    EXPECT_NEAR(under5 / static_cast<double>(Subjects), 0.05, 0.015);
    EXPECT_NEAR(under1 / static_cast<double>(Subjects), 0.01, 0.0065);
    // E[d] = 220 (8/9)^3 / 4 = 38.6 for random presses, not 55.
    EXPECT_NEAR(expected / Subjects, 220 * std::pow(8.0 / 9, 3) / 4, 0.15);
    EXPECT_NEAR(observed / Subjects, expected / Subjects, 0.3);
}

// The same record always gets the same p, and two records with the same
// ties meet the same draws: p then grows with d and does not depend on the
// directions themselves.
TEST(TriadChance, OneSetOfDrawsForEveryRecord)
{
    std::mt19937 random(7);
    const TAnswerMatrix m = RandomPresses(random);
    const TTriads t = CountTriads(m);
    ASSERT_EQ(t.Chance.Method, cmSimulated);
    EXPECT_EQ(CountTriads(m).PValue, t.PValue);
    TAnswerMatrix mirrored = m; // every strict answer turned round: same ties, same d
    for (int i = 1; i <= N; ++i) {
        for (int j = 1; j <= N; ++j)
            mirrored(i, j) = static_cast<std::uint8_t>(i == j ? 0 : 10 - m(i, j));
    }
    EXPECT_EQ(CountTriads(mirrored).PValue, t.PValue);
    double previous = 0;
    for (int d = 0; d <= MaxCircularTriads; ++d) {
        const TCycleChance chance = TestCycles(m, d);
        EXPECT_GE(chance.PValue, previous) << d;
        previous = chance.PValue;
    }
    EXPECT_GT(previous, 0.999);
}

// Assumes nothing of how the engine counts: d of every draw of the shared
// set is counted here triple by triple from the draw's directions
// (NullDrawWins), with the record's tied pairs left out, and hits and draws
// follow the stated rule (SimulatedDraws, then on in steps of 256 while
// fewer than ExtensionHits). The engine's hits must be these exactly, on tie
// patterns from none tied to most, where it takes either of its two ways of
// counting, and for d that stop at once, extend a little and extend to the end.
TEST(TriadChance, SimulationCountsEachDrawsCyclesExactly)
{
    std::mt19937 random(2024);
    struct TCase
    {
        const char *What;
        double TieChance;
    };
    for (const TCase &c : {TCase{"one pair tied", -1}, TCase{"random presses", 1.0 / 9}, TCase{"a third tied", 1.0 / 3},
                           TCase{"half tied", 0.5}, TCase{"two thirds tied", 2.0 / 3}}) {
        SCOPED_TRACE(c.What);
        std::bernoulli_distribution tie(std::max(c.TieChance, 0.0));
        std::bernoulli_distribution way(0.5);
        const TAnswerMatrix m = Matrix([&](int i, int j) {
            if (c.TieChance < 0 ? (i == 2 && j == 7) : tie(random))
                return 5;
            return way(random) ? 7 : 3;
        });
        std::vector<std::array<int, 3>> strictTriples;
        for (int i = 1; i <= N; ++i) {
            for (int j = i + 1; j <= N; ++j) {
                for (int k = j + 1; k <= N; ++k) {
                    if (m(i, j) != 5 && m(j, k) != 5 && m(i, k) != 5)
                        strictTriples.push_back({i, j, k});
                }
            }
        }
        std::vector<int> cyclesOfDraw(ExtendedDraws, 0);
        for (int draw = 0; draw < ExtendedDraws; ++draw) {
            for (const auto &[i, j, k] : strictTriples) {
                const bool ij = NullDrawWins(draw, i, j);
                const bool jk = NullDrawWins(draw, j, k);
                const bool ki = !NullDrawWins(draw, i, k);
                cyclesOfDraw[static_cast<std::size_t>(draw)] += (ij == jk && jk == ki) ? 1 : 0;
            }
        }
        const int strict = static_cast<int>(strictTriples.size());
        // The largest d with fewer than ExtensionHits hits in the first
        // draws: the extension then stops part way, at a step's end.
        int extendsPartWay = -1;
        for (int d = 0, first = 0; d <= strict; ++d) {
            first += static_cast<int>(std::count(cyclesOfDraw.begin(), cyclesOfDraw.begin() + SimulatedDraws, d));
            if (first < ExtensionHits)
                extendsPartWay = d;
        }
        for (const int d : {0, strict / 8, strict / 5, strict / 4, strict / 2, extendsPartWay}) {
            if (d < 0)
                continue; // even d = 0 has that many hits
            SCOPED_TRACE(d);
            int draws = 0;
            int hits = 0;
            while (draws < ExtendedDraws && (draws < SimulatedDraws || hits < ExtensionHits)) {
                const int step = draws < SimulatedDraws ? SimulatedDraws : 256;
                for (int draw = draws; draw < draws + step; ++draw)
                    hits += cyclesOfDraw[static_cast<std::size_t>(draw)] <= d ? 1 : 0;
                draws += step;
            }
            const TCycleChance chance = TestCycles(m, d, 0);
            ASSERT_EQ(chance.Method, cmSimulated);
            EXPECT_EQ(chance.StrictTriples, strict);
            EXPECT_EQ(chance.Draws, draws);
            EXPECT_EQ(chance.Hits, hits);
            EXPECT_DOUBLE_EQ(chance.PValue, (hits + 1.0) / (draws + 1.0));
        }
    }
}

// A careful subject with a few ties: no draw as consistent, so the draws go
// on to ExtendedDraws and the bound is below 0.0001, as "p < 0,0001" needs.
// The bound is the exact binomial (Clopper-Pearson) one: at it, hits or
// fewer have chance 1 %.
TEST(TriadChance, SmallPIsBoundedHonestly)
{
    const TAnswerMatrix careful = Matrix([](int i, int j) { return (i + j) % 11 == 0 ? 5 : 8; });
    const TTriads t = CountTriads(careful);
    ASSERT_EQ(t.StrictCycles, 0);
    ASSERT_EQ(t.Chance.Method, cmSimulated);
    EXPECT_EQ(t.Chance.Draws, ExtendedDraws);
    EXPECT_EQ(t.Chance.Hits, 0);
    EXPECT_DOUBLE_EQ(t.PValue, 1.0 / (ExtendedDraws + 1));
    EXPECT_LT(t.Chance.UpperBound, 1e-4);
    EXPECT_NEAR(t.Chance.UpperBound, 1 - std::pow(0.01, 1.0 / ExtendedDraws), 1e-15);

    struct TCase
    {
        int Hits;
        int Draws;
        double Tolerance; // relative
    };
    for (const TCase c : {TCase{1, 10240, 1e-9}, TCase{7, 65536, 1e-9}, TCase{100, 10240, 1e-9},
                          TCase{101, 65536, 0.03}, TCase{5000, 10240, 0.03}}) {
        SCOPED_TRACE(c.Hits);
        const double bound = BinomialUpperBound(c.Hits, c.Draws, 0.99);
        EXPECT_GT(bound, static_cast<double>(c.Hits) / c.Draws);
        // The exact bound by bisection of the binomial tail from lgamma.
        double low = static_cast<double>(c.Hits) / c.Draws;
        double high = 1;
        for (int i = 0; i < 100; ++i) {
            const double mid = (low + high) / 2;
            (BinomialAtMost(c.Hits, c.Draws, mid) > 0.01 ? low : high) = mid;
        }
        EXPECT_NEAR(bound, high, c.Tolerance * high);
    }
    EXPECT_EQ(BinomialUpperBound(10, 10, 0.99), 1);
}
