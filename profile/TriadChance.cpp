#include "profile/TriadChance.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The vector helpers and the count of the null draws pass vectors by value;
// they are always inlined, so no call passes a 32-byte vector and its calling
// convention does not matter. GCC warns of it all the same, where it inlines.
#pragma GCC diagnostic ignored "-Wpsabi"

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

// Output number n (0, 1, ...) of SplitMix64 started at `seed`: a small
// generator whose stream is the same on every platform, and whose outputs
// can be had in any order.
std::uint64_t SplitMixOutput(std::uint64_t seed, std::uint64_t n)
{
    std::uint64_t z = seed + (n + 1) * 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// --- The shared null draws ---
//
// One fixed set of ExtendedDraws random orientations of all 66 pairs, drawn
// from one seed, serves every record: a tie pattern's draws are these
// orientations with its tied pairs left out. Leaving pairs out of uniformly
// random orientations leaves the rest uniformly random and independent, so
// each is a draw of that pattern's null. A record therefore always gets the
// same p and records with the same ties meet the same draws, and what does
// not depend on the ties (the directions, and for each draw its d over all
// 220 triples and the circular triples through each pair) is worked out once
// in a process, not once for every part.

constexpr int StepDraws = 256; // the extension goes on in steps of this many
constexpr std::uint64_t NullSeed = 0x243F6A8885A308D3ULL;

struct TTriple
{
    int Ij = 0; // the pairs' ordinals, (1,2) = 0, (1,3) = 1, ... (11,12) = 65
    int Jk = 0;
    int Ik = 0;
};

constexpr int PairOrdinal(int i, int j) // 1 <= i < j <= N
{
    return (i - 1) * (2 * N - i) / 2 + (j - i - 1);
}

const std::array<TTriple, MaxTriples> &AllTriples()
{
    static const std::array<TTriple, MaxTriples> triples = [] {
        std::array<TTriple, MaxTriples> all{};
        std::size_t t = 0;
        for (int i = 1; i <= N; ++i) {
            for (int j = i + 1; j <= N; ++j) {
                for (int k = j + 1; k <= N; ++k)
                    all[t++] = {PairOrdinal(i, j), PairOrdinal(j, k), PairOrdinal(i, k)};
            }
        }
        return all;
    }();
    return triples;
}

// Draws side by side, one byte each, 16 or 32 at a time. GCC's vector types
// give the same code on every target the project builds for (SSE2 on
// x86-64); where the processor has AVX2 the count runs 32 wide.
using TBytes = std::uint8_t __attribute__((vector_size(16)));
using TWideBytes = std::uint8_t __attribute__((vector_size(32)));


template <typename TVec>
__attribute__((always_inline)) inline TVec Load(const std::uint8_t *at)
{
    TVec v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename TVec>
__attribute__((always_inline)) inline void Store(std::uint8_t *at, const TVec &v)
{
    std::memcpy(at, &v, sizeof v);
}

// 1 where (i > j, j > k, k > i) or the reverse, from the directions of
// (i, j), (j, k) and (i, k), each 1 when the lower-numbered factor wins:
// circular exactly when ij = jk != ik.
template <typename TVec>
__attribute__((always_inline)) inline TVec Circular(const TVec &ij, const TVec &jk, const TVec &ik)
{
    return (ij ^ ik) & (jk ^ ik);
}

constexpr int BlockDraws = 64;

// The draws in two stretches, each made when first needed: the first
// SimulatedDraws, which every simulated part reads, and the rest, which only
// parts read whose first draws gave fewer than ExtensionHits hits. The
// stretches are the same whichever is made first: the directions of block b
// of 64 draws and pair e are SplitMix64's output number 66 b + e. A block's
// bytes lie together (each pair's 64 draws in a row), so that a part's count
// reads them in order.
class TNullDraws
{
public:
    struct TStretch
    {
        int From = 0;
        int Count = 0;
        // [block][pair][draw in the block]: 1 when the lower-numbered factor wins.
        std::vector<std::uint8_t> Wins;
        // The same layout: the circular triples through the pair, 0..10.
        std::vector<std::uint8_t> Through;
        std::vector<std::uint8_t> Cycles; // [draw - From]: d over all 220 triples

        static std::size_t At(int block, int pair)
        {
            return (static_cast<std::size_t>(block) * MaxPairs + static_cast<std::size_t>(pair)) * BlockDraws;
        }
        bool Wins1(int draw, int pair) const // `draw` counted from From
        {
            return Wins[At(draw / BlockDraws, pair) + static_cast<std::size_t>(draw % BlockDraws)] != 0;
        }
    };

    static const TStretch &First()
    {
        static const TStretch first = Make(0, SimulatedDraws);
        return first;
    }
    static const TStretch &Rest()
    {
        static const TStretch rest = Make(SimulatedDraws, ExtendedDraws - SimulatedDraws);
        return rest;
    }

private:
    static TStretch Make(int from, int count)
    {
        TStretch stretch;
        stretch.From = from;
        stretch.Count = count;
        const int blocks = count / BlockDraws;
        stretch.Wins.resize(TStretch::At(blocks, 0));
        stretch.Through.assign(TStretch::At(blocks, 0), 0);
        stretch.Cycles.assign(static_cast<std::size_t>(count), 0);
        for (int b = 0; b < blocks; ++b) {
            for (int e = 0; e < MaxPairs; ++e) {
                const auto output = static_cast<std::uint64_t>(from / BlockDraws + b) * MaxPairs + static_cast<std::uint64_t>(e);
                const std::uint64_t word = SplitMixOutput(NullSeed, output);
                std::uint8_t *wins = stretch.Wins.data() + TStretch::At(b, e);
                for (int l = 0; l < BlockDraws; ++l)
                    wins[l] = static_cast<std::uint8_t>((word >> l) & 1);
            }
            for (const TTriple &t : AllTriples()) {
                for (std::size_t x = 0; x < BlockDraws; x += sizeof(TBytes)) {
                    const std::size_t ij = TStretch::At(b, t.Ij) + x;
                    const std::size_t jk = TStretch::At(b, t.Jk) + x;
                    const std::size_t ik = TStretch::At(b, t.Ik) + x;
                    const TBytes c = Circular(Load<TBytes>(&stretch.Wins[ij]), Load<TBytes>(&stretch.Wins[jk]),
                                              Load<TBytes>(&stretch.Wins[ik]));
                    std::uint8_t *cycles = &stretch.Cycles[static_cast<std::size_t>(b * BlockDraws) + x];
                    Store(cycles, Load<TBytes>(cycles) + c);
                    for (const std::size_t at : {ij, jk, ik})
                        Store(&stretch.Through[at], Load<TBytes>(&stretch.Through[at]) + c);
                }
            }
        }
        return stretch;
    }
};

// A tie pattern's d in each shared draw, and whether it is at most the
// observed d. Two ways to the same number, the cheaper one taken: the
// circular triples among the strict triples, counted one by one; or the d
// over all 220 triples less the circular ones with a tied pair, which are the
// circular triples through each tied pair, less (k - 1) for each circular
// triple with k >= 2 tied pairs (it was counted k times). With few ties the
// second needs a few terms where the first needs nearly 220. Bytes wrap
// modulo 256 on the way, and the end is 0..70, so it is exact.
class TNullCount
{
public:
    // `tiesOf` holds, for each of AllTriples(), how many of its pairs are tied.
    TNullCount(const std::array<bool, MaxPairs> &tied, const std::array<std::uint8_t, MaxTriples> &tiesOf, int cycles)
        : m_limit(static_cast<std::uint8_t>(std::clamp(cycles, 0, 255)))
    {
        // Both lists at once, without a branch on the (random) ties.
        std::array<TTerm, MaxTriples> strict;
        std::size_t strictCount = 0;
        std::size_t overcountedCount = 0;
        for (std::size_t t = 0; t < MaxTriples; ++t) {
            const TTriple &triple = AllTriples()[t];
            const TTerm term{TNullDraws::TStretch::At(0, triple.Ij), TNullDraws::TStretch::At(0, triple.Jk),
                             TNullDraws::TStretch::At(0, triple.Ik), tiesOf[t] == 3};
            strict[strictCount] = term;
            strictCount += tiesOf[t] == 0 ? 1 : 0;
            m_added[overcountedCount] = term;
            overcountedCount += tiesOf[t] >= 2 ? 1 : 0;
        }
        std::size_t tiedCount = 0;
        for (int e = 0; e < MaxPairs; ++e) {
            m_subtracted[tiedCount] = TNullDraws::TStretch::At(0, e);
            tiedCount += tied[static_cast<std::size_t>(e)] ? 1 : 0;
        }
        // Each term weighed by its loads and operations.
        m_countStrict = 6 * strictCount <= 2 + 2 * tiedCount + 7 * overcountedCount;
        if (m_countStrict) {
            std::copy_n(strict.begin(), strictCount, m_added.begin());
            m_addedCount = strictCount;
            m_subtractedCount = 0;
        } else {
            m_addedCount = overcountedCount;
            m_subtractedCount = tiedCount;
        }
    }

    // How many draws of `stretch` have d at most the observed d; `flags`,
    // when given, gets 1 or 0 for each draw.
    int AtMost(const TNullDraws::TStretch &stretch, std::vector<std::uint8_t> *flags = nullptr) const
    {
        if (flags != nullptr)
            flags->assign(static_cast<std::size_t>(stretch.Count), 0);
        std::uint8_t *out = flags != nullptr ? flags->data() : nullptr;
#if defined(__GNUC__) && defined(__x86_64__)
        static const bool wide = __builtin_cpu_supports("avx2");
        if (wide)
            return WideAtMost(stretch, out);
#endif
        return Count<TBytes>(stretch, out);
    }

private:
#if defined(__GNUC__) && defined(__x86_64__)
    __attribute__((target("avx2"))) int WideAtMost(const TNullDraws::TStretch &stretch, std::uint8_t *flags) const
    {
        return Count<TWideBytes>(stretch, flags);
    }
#endif

    // Block by block, the block's vectors side by side, every term added
    // before the next block: the sums stay in registers and each row's line
    // is read once. Inlined into its caller, so that it is compiled for the
    // caller's instructions.
    template <typename TVec>
    __attribute__((always_inline)) inline int Count(const TNullDraws::TStretch &stretch, std::uint8_t *flags) const
    {
        constexpr std::size_t Width = sizeof(TVec);
        constexpr std::size_t Vectors = BlockDraws / Width;
        int hits = 0;
        const int blocks = stretch.Count / BlockDraws;
        for (int b = 0; b < blocks; ++b) {
            const std::uint8_t *wins = stretch.Wins.data() + TNullDraws::TStretch::At(b, 0);
            const std::uint8_t *through = stretch.Through.data() + TNullDraws::TStretch::At(b, 0);
            const std::size_t first = static_cast<std::size_t>(b) * BlockDraws;
            std::array<TVec, Vectors> d{};
            if (!m_countStrict) {
                for (std::size_t v = 0; v < Vectors; ++v)
                    d[v] = Load<TVec>(&stretch.Cycles[first + v * Width]);
            }
            for (std::size_t s = 0; s < m_subtractedCount; ++s) {
                const std::size_t at = m_subtracted[s];
                for (std::size_t v = 0; v < Vectors; ++v)
                    d[v] -= Load<TVec>(through + at + v * Width);
            }
            for (std::size_t a = 0; a < m_addedCount; ++a) {
                const TTerm &t = m_added[a];
                for (std::size_t v = 0; v < Vectors; ++v) {
                    const std::size_t x = v * Width;
                    TVec c = Circular(Load<TVec>(wins + t.Ij + x), Load<TVec>(wins + t.Jk + x), Load<TVec>(wins + t.Ik + x));
                    if (t.Twice)
                        c += c;
                    d[v] += c;
                }
            }
            for (std::size_t v = 0; v < Vectors; ++v) {
                const TVec atMost = (d[v] <= m_limit) & 1;
                std::uint64_t words[Width / 8];
                std::memcpy(words, &atMost, sizeof words);
                std::uint64_t sum = 0;
                for (const std::uint64_t w : words)
                    sum += w;
                // Bytes of 0 to 4: their sum lands in the top byte.
                hits += static_cast<int>((sum * 0x0101010101010101ULL) >> 56);
                if (flags != nullptr)
                    Store(flags + first + v * Width, atMost);
            }
        }
        return hits;
    }

    struct TTerm
    {
        std::size_t Ij = 0; // offsets of the pairs' rows in a block
        std::size_t Jk = 0;
        std::size_t Ik = 0;
        bool Twice = false; // a triple of three tied pairs, counted three times
    };

    std::uint8_t m_limit = 0;
    std::array<TTerm, MaxTriples> m_added;
    std::size_t m_addedCount = 0;
    std::array<std::size_t, MaxPairs> m_subtracted;
    std::size_t m_subtractedCount = 0;
    bool m_countStrict = true;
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

bool NullDrawWins(int draw, int i, int j)
{
    const TNullDraws::TStretch &stretch = draw < SimulatedDraws ? TNullDraws::First() : TNullDraws::Rest();
    return stretch.Wins1(draw - stretch.From, PairOrdinal(i, j));
}

TCycleChance TestCycles(const TAnswerMatrix &matrix, int cycles, int maxEnumeratedPairs)
{
    std::array<bool, MaxPairs> tied{};
    int strictPairs = 0;
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j) {
            const bool isTied = matrix(i, j) == 5;
            tied[static_cast<std::size_t>(PairOrdinal(i, j))] = isTied;
            strictPairs += isTied ? 0 : 1;
        }
    }
    // The pairs that lie in a strict triple: only their directions move d.
    std::array<bool, MaxPairs> inStrictTriple{};
    std::array<std::uint8_t, MaxTriples> tiesOf{};
    TCycleChance chance;
    for (std::size_t t = 0; t < MaxTriples; ++t) {
        const TTriple &triple = AllTriples()[t];
        const auto ties = static_cast<std::uint8_t>(tied[static_cast<std::size_t>(triple.Ij)] + tied[static_cast<std::size_t>(triple.Jk)]
                                                    + tied[static_cast<std::size_t>(triple.Ik)]);
        tiesOf[t] = ties;
        const bool strict = ties == 0;
        chance.StrictTriples += strict ? 1 : 0;
        for (const int e : {triple.Ij, triple.Jk, triple.Ik})
            inStrictTriple[static_cast<std::size_t>(e)] |= strict;
    }
    chance.ExpectedCycles = chance.StrictTriples / 4.0;
    if (chance.StrictTriples == 0)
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

    const int pairs = static_cast<int>(std::count(inStrictTriple.begin(), inStrictTriple.end(), true));
    if (pairs <= std::min(maxEnumeratedPairs, MaxEnumerablePairs)) {
        // Slot of each pair in a strict triple, in pair order; one more slot
        // that is always zero pads the triangles to whole groups.
        std::array<std::uint8_t, MaxPairs> slot{};
        int next = 0;
        for (int e = 0; e < MaxPairs; ++e) {
            if (inStrictTriple[static_cast<std::size_t>(e)])
                slot[static_cast<std::size_t>(e)] = static_cast<std::uint8_t>(next++);
        }
        std::vector<TTriangle> triangles;
        triangles.reserve(MaxTriples + TrianglesAGroup);
        for (std::size_t i = 0; i < MaxTriples; ++i) {
            const TTriple &t = AllTriples()[i];
            if (tiesOf[i] == 0)
                triangles.push_back({slot[static_cast<std::size_t>(t.Ij)], slot[static_cast<std::size_t>(t.Jk)],
                                     slot[static_cast<std::size_t>(t.Ik)]});
        }
        const auto zero = static_cast<std::uint8_t>(pairs);
        while (triangles.size() % TrianglesAGroup != 0)
            triangles.push_back({zero, zero, zero});
        std::vector<TLanes> directions(static_cast<std::size_t>(pairs) + 1);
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

    // The first SimulatedDraws draws; then on, StepDraws at a time, only
    // while fewer than ExtensionHits of them gave d or less.
    const TNullCount count(tied, tiesOf, cycles);
    chance.Method = cmSimulated;
    chance.Draws = SimulatedDraws;
    chance.Hits = count.AtMost(TNullDraws::First());
    if (chance.Hits < ExtensionHits) {
        std::vector<std::uint8_t> later;
        count.AtMost(TNullDraws::Rest(), &later);
        while (chance.Draws < ExtendedDraws && chance.Hits < ExtensionHits) {
            for (int i = 0; i < StepDraws; ++i)
                chance.Hits += later[static_cast<std::size_t>(chance.Draws - SimulatedDraws + i)];
            chance.Draws += StepDraws;
        }
    }
    const int hits = chance.Hits;
    const int draws = chance.Draws;
    chance.PValue = (hits + 1.0) / (draws + 1.0);
    chance.StandardError = std::sqrt(chance.PValue * (1 - chance.PValue) / draws);
    chance.UpperBound = BinomialUpperBound(hits, draws, UpperBoundConfidence);
    return chance;
}
