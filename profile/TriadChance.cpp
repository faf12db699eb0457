#include "profile/TriadChance.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int N = TAnswerMatrix::Size;
constexpr int MaxTriples = N * (N - 1) * (N - 2) / 6; // 220
constexpr int MaxPairs = N * (N - 1) / 2;            // 66

// --- Bit-sliced counting: 256 orientations at a time ---

constexpr int LaneWords = 4; // 4 x 64 orientations a block
constexpr int BlockLanes = LaneWords * 64;

struct TLanes
{
    std::array<std::uint64_t, LaneWords> W{};
};

inline TLanes operator^(const TLanes &a, const TLanes &b)
{
    TLanes r;
    for (int l = 0; l < LaneWords; ++l)
        r.W[static_cast<std::size_t>(l)] = a.W[static_cast<std::size_t>(l)] ^ b.W[static_cast<std::size_t>(l)];
    return r;
}

inline TLanes operator&(const TLanes &a, const TLanes &b)
{
    TLanes r;
    for (int l = 0; l < LaneWords; ++l)
        r.W[static_cast<std::size_t>(l)] = a.W[static_cast<std::size_t>(l)] & b.W[static_cast<std::size_t>(l)];
    return r;
}

inline TLanes operator|(const TLanes &a, const TLanes &b)
{
    TLanes r;
    for (int l = 0; l < LaneWords; ++l)
        r.W[static_cast<std::size_t>(l)] = a.W[static_cast<std::size_t>(l)] | b.W[static_cast<std::size_t>(l)];
    return r;
}

inline TLanes operator~(const TLanes &a)
{
    TLanes r;
    for (int l = 0; l < LaneWords; ++l)
        r.W[static_cast<std::size_t>(l)] = ~a.W[static_cast<std::size_t>(l)];
    return r;
}

inline bool AllSet(const TLanes &a)
{
    std::uint64_t all = ~std::uint64_t{0};
    for (const std::uint64_t w : a.W)
        all &= w;
    return all == ~std::uint64_t{0};
}

inline int CountSet(const TLanes &a)
{
    int count = 0;
    for (const std::uint64_t w : a.W)
        count += std::popcount(w);
    return count;
}

// Carry-save adder: a + b + c = 2 high + low, lane by lane.
inline void CarrySave(TLanes &high, TLanes &low, const TLanes &a, const TLanes &b, const TLanes &c)
{
    const TLanes u = a ^ b;
    high = (a & b) | (u & c);
    low = u ^ c;
}

// A strict triple (i, j, k), i < j < k, by the slots of its pairs' direction
// words: the bit is set when the lower-numbered factor wins.
struct TTriangle
{
    std::uint8_t Ij = 0;
    std::uint8_t Jk = 0;
    std::uint8_t Ik = 0;
};

// d of a lane counted in binary: Ones, Twos, Fours, then the eights in High.
struct TCounter
{
    TLanes Ones;
    TLanes Twos;
    TLanes Fours;
    std::array<TLanes, 4> High; // 8, 16, 32, 64: d <= 70 in any orientation
};

// The lanes whose count is above `limit`, 0 <= limit < 128.
TLanes Above(const TCounter &count, int limit)
{
    const std::array<const TLanes *, 7> bits{&count.Ones, &count.Twos, &count.Fours, &count.High[0],
                                             &count.High[1], &count.High[2], &count.High[3]};
    TLanes above;
    TLanes equal = ~TLanes{};
    for (int b = 6; b >= 0; --b) {
        const TLanes &bit = *bits[static_cast<std::size_t>(b)];
        if (((limit >> b) & 1) != 0) {
            equal = equal & bit;
        } else {
            above = above | (equal & bit);
            equal = equal & ~bit;
        }
    }
    return above;
}

constexpr int TrianglesAGroup = 8;
constexpr int GroupsBetweenChecks = 8;

// The lanes of one block whose d is at most `cycles`. `directions` holds one
// TLanes per pair slot; `triangles` is padded to whole groups with triangles
// of the always-zero slot, which are never circular.
TLanes CyclesAtMost(const std::vector<TTriangle> &triangles, const std::vector<TLanes> &directions, int cycles)
{
    TCounter count;
    const auto circular = [&directions](const TTriangle &t) {
        const TLanes &ik = directions[t.Ik];
        // (i > j, j > k, k > i) or the reverse: ij = jk != ik.
        return (directions[t.Ij] ^ ik) & (directions[t.Jk] ^ ik);
    };
    const std::size_t groups = triangles.size() / TrianglesAGroup;
    for (std::size_t g = 0; g < groups; ++g) {
        const TTriangle *t = &triangles[g * TrianglesAGroup];
        TLanes twosA;
        TLanes twosB;
        TLanes foursA;
        TLanes foursB;
        TLanes eights;
        CarrySave(twosA, count.Ones, count.Ones, circular(t[0]), circular(t[1]));
        CarrySave(twosB, count.Ones, count.Ones, circular(t[2]), circular(t[3]));
        CarrySave(foursA, count.Twos, count.Twos, twosA, twosB);
        CarrySave(twosA, count.Ones, count.Ones, circular(t[4]), circular(t[5]));
        CarrySave(twosB, count.Ones, count.Ones, circular(t[6]), circular(t[7]));
        CarrySave(foursB, count.Twos, count.Twos, twosA, twosB);
        CarrySave(eights, count.Fours, count.Fours, foursA, foursB);
        for (TLanes &bit : count.High) {
            const TLanes carry = bit & eights;
            bit = bit ^ eights;
            eights = carry;
        }
        // Every lane decided: above `cycles` already, or unable to get there
        // with the triangles left.
        if ((g + 1) % GroupsBetweenChecks == 0 && g + 1 < groups) {
            const int left = static_cast<int>((groups - g - 1) * TrianglesAGroup);
            TLanes decided = Above(count, cycles);
            if (cycles - left >= 0)
                decided = decided | ~Above(count, cycles - left);
            if (AllSet(decided))
                break;
        }
    }
    return ~Above(count, cycles);
}

// SplitMix64: a small generator whose stream is the same on every platform.
class TSplitMix
{
public:
    explicit TSplitMix(std::uint64_t seed)
        : m_state(seed)
    {
    }
    std::uint64_t Next()
    {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t m_state;
};

// The one-sided Wilson score bound, for many hits, where it is within a few
// per cent of the exact bound and much cheaper.
double WilsonUpperBound(int hits, int draws, double z)
{
    const double n = draws;
    const double p = hits / n;
    const double z2 = z * z;
    const double centre = p + z2 / (2 * n);
    const double spread = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    return std::min(1.0, (centre + spread) / (1 + z2 / n));
}

// The standard normal quantile of the confidence levels used here.
double NormalQuantile(double confidence)
{
    // Bisection of the normal tail, erfc, to full precision.
    double low = 0;
    double high = 10;
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        (0.5 * std::erfc(mid / std::sqrt(2.0)) > 1 - confidence ? low : high) = mid;
    }
    return (low + high) / 2;
}

constexpr int ExactBoundHits = 100;
constexpr int MaxEnumerablePairs = 24; // 2^16 blocks

} // namespace

// Worked out from the score sequences of the 12-factor tournaments: for
// each, how many tournaments have it (the first factor's wins chosen, then
// the next one's among the rest, ...), and its d by Kendall's formula
// d = C(12,3) - sum of C(wins, 2). The tests repeat the count.
const std::array<std::uint64_t, MaxCircularTriads12 + 1> TournamentCycleCounts{
    479001600ULL, 1596672000ULL, 5801241600ULL, 14724864000ULL,
    40721049600ULL, 85709352960ULL, 204640128000ULL, 400360181760ULL,
    842020945920ULL, 1528313149440ULL, 3097907011584ULL, 5233401169920ULL,
    9971344373760ULL, 16505139087360ULL, 29828126085120ULL, 47203953020928ULL,
    84059736330240ULL, 126587522856960ULL, 217089666984960ULL, 327371913031680ULL,
    536643117609984ULL, 775746372741120ULL, 1276587573719040ULL, 1790488924139520ULL,
    2830113753477120ULL, 3961183160309760ULL, 6082037553715200ULL, 8265311149455360ULL,
    12710450000793600ULL, 16652981209835520ULL, 24895524576215040ULL, 32916561191219200ULL,
    47515116650158080ULL, 60739021938862080ULL, 88542507693911040ULL, 110078645548658688ULL,
    155013592766376960ULL, 193249237617469440ULL, 265172189660928000ULL, 321728146392576000ULL,
    441767560702550016ULL, 517445192195205120ULL, 691561814195957760ULL, 818381864569927680ULL,
    1054322514806077440ULL, 1201189644854876160ULL, 1559253660551516160ULL, 1723918819022991360ULL,
    2154947713305784320ULL, 2375584363820574720ULL, 2871484749198996480ULL, 3057162356305981440ULL,
    3668637125820902400ULL, 3734878139357460480ULL, 4303206938768855040ULL, 4353560555064053760ULL,
    4751611216505303040ULL, 4535762587100743680ULL, 4867818571338455040ULL, 4372981348020848640ULL,
    4353332193797013504ULL, 3722157323755960320ULL, 3385582925854187520ULL, 2614002126011781120ULL,
    2156851216393251840ULL, 1411179599516037120ULL, 948769392293775360ULL, 491689930126940160ULL,
    223034454091975680ULL, 59990536950220800ULL, 9307700611292160ULL
};

double BinomialUpperBound(int hits, int draws, double confidence)
{
    if (draws <= 0 || hits >= draws)
        return 1;
    const double alpha = 1 - confidence;
    const double n = draws;
    if (hits == 0)
        return 1 - std::pow(alpha, 1 / n);
    if (hits > ExactBoundHits) {
        static const double usual = NormalQuantile(UpperBoundConfidence);
        return WilsonUpperBound(hits, draws, confidence == UpperBoundConfidence ? usual : NormalQuantile(confidence));
    }
    // P(Bin(n, u) <= hits) falls as u grows; find where it is alpha.
    const auto atMost = [&](double u) {
        double term = std::exp(n * std::log1p(-u)); // P(0 hits)
        double sum = term;
        for (int j = 0; j < hits; ++j) {
            term *= (n - j) / (j + 1) * u / (1 - u);
            sum += term;
        }
        return sum;
    };
    double low = static_cast<double>(hits) / n;
    double high = 1;
    for (int i = 0; i < 100 && high - low > 1e-15; ++i) {
        const double mid = (low + high) / 2;
        (atMost(mid) > alpha ? low : high) = mid;
    }
    return high;
}

TCycleChance TestCycles(const TAnswerMatrix &matrix, int cycles, int maxEnumeratedPairs)
{
    // Slot of each strict pair that lies in a strict triple, in pair order.
    std::array<std::array<bool, N + 1>, N + 1> strict{};
    int strictPairs = 0;
    std::uint64_t patternLow = 0;
    std::uint64_t patternHigh = 0;
    int ordinal = 0;
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j, ++ordinal) {
            const bool s = matrix(i, j) != 5;
            strict[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = s;
            strictPairs += s ? 1 : 0;
            if (s)
                (ordinal < 64 ? patternLow : patternHigh) |= std::uint64_t{1} << (ordinal % 64);
        }
    }
    const auto isStrict = [&strict](int a, int b) {
        return strict[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
    };
    std::array<std::array<int, N + 1>, N + 1> slot{};
    for (auto &row : slot)
        row.fill(-1);
    std::vector<std::array<int, 3>> triples;
    triples.reserve(MaxTriples);
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j) {
            for (int k = j + 1; k <= N; ++k) {
                if (isStrict(i, j) && isStrict(j, k) && isStrict(i, k)) {
                    triples.push_back({i, j, k});
                    slot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 0;
                    slot[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] = 0;
                    slot[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = 0;
                }
            }
        }
    }
    TCycleChance chance;
    chance.StrictTriples = static_cast<int>(triples.size());
    chance.ExpectedCycles = chance.StrictTriples / 4.0;
    if (triples.empty())
        return chance;

    if (strictPairs == MaxPairs) {
        double p = 0;
        for (int d = 0; d <= cycles && d <= MaxCircularTriads12; ++d)
            p += std::ldexp(static_cast<double>(TournamentCycleCounts[static_cast<std::size_t>(d)]), -MaxPairs);
        chance.Method = cmTournament;
        chance.PValue = std::min(p, 1.0);
        chance.UpperBound = chance.PValue;
        return chance;
    }

    int pairs = 0;
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j) {
            int &s = slot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            if (s == 0)
                s = pairs++;
        }
    }
    const int zeroSlot = pairs;
    std::vector<TTriangle> triangles;
    triangles.reserve(MaxTriples + TrianglesAGroup);
    const auto slotOf = [&slot](int a, int b) {
        return static_cast<std::uint8_t>(slot[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]);
    };
    for (const auto &[i, j, k] : triples)
        triangles.push_back({slotOf(i, j), slotOf(j, k), slotOf(i, k)});
    const auto zero = static_cast<std::uint8_t>(zeroSlot);
    while (triangles.size() % TrianglesAGroup != 0)
        triangles.push_back({zero, zero, zero});
    std::vector<TLanes> directions(static_cast<std::size_t>(pairs) + 1);

    if (pairs <= std::min(maxEnumeratedPairs, MaxEnumerablePairs)) {
        // Slots 0..5 vary within a word, 6 and 7 across a block's words, the
        // rest with the block's number: every orientation exactly once (each
        // 2^(8 - pairs) times when fewer than eight pairs).
        constexpr std::array<std::uint64_t, 6> WithinWord{0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL,
                                                         0xF0F0F0F0F0F0F0F0ULL, 0xFF00FF00FF00FF00ULL,
                                                         0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};
        const int blocks = 1 << std::max(0, pairs - 8);
        int hits = 0;
        for (int block = 0; block < blocks; ++block) {
            for (int s = 0; s < pairs; ++s) {
                TLanes &lanes = directions[static_cast<std::size_t>(s)];
                for (int l = 0; l < LaneWords; ++l) {
                    std::uint64_t w = 0;
                    if (s < 6)
                        w = WithinWord[static_cast<std::size_t>(s)];
                    else if (s < 8)
                        w = ((l >> (s - 6)) & 1) != 0 ? ~std::uint64_t{0} : 0;
                    else
                        w = ((block >> (s - 8)) & 1) != 0 ? ~std::uint64_t{0} : 0;
                    lanes.W[static_cast<std::size_t>(l)] = w;
                }
            }
            hits += CountSet(CyclesAtMost(triangles, directions, cycles));
        }
        chance.Method = cmEnumerated;
        chance.PValue = static_cast<double>(hits) / (static_cast<double>(blocks) * BlockLanes);
        chance.UpperBound = chance.PValue;
        return chance;
    }

    // The seed is the tie pattern's, so the draws depend on nothing else.
    TSplitMix random(patternLow * 0x9E3779B97F4A7C15ULL ^ patternHigh * 0xC2B2AE3D27D4EB4FULL ^ 0x243F6A8885A308D3ULL);
    int draws = 0;
    int hits = 0;
    while (draws < ExtendedDraws && (draws < SimulatedDraws || hits < ExtensionHits)) {
        for (int s = 0; s < pairs; ++s) {
            for (std::uint64_t &w : directions[static_cast<std::size_t>(s)].W)
                w = random.Next();
        }
        hits += CountSet(CyclesAtMost(triangles, directions, cycles));
        draws += BlockLanes;
    }
    chance.Method = cmSimulated;
    chance.Draws = draws;
    chance.Hits = hits;
    chance.PValue = (hits + 1.0) / (draws + 1.0);
    chance.StandardError = std::sqrt(chance.PValue * (1 - chance.PValue) / draws);
    chance.UpperBound = BinomialUpperBound(hits, draws, UpperBoundConfidence);
    return chance;
}
