#pragma once

#include "survey/SurveyState.h"

#include <array>
#include <cstdint>

// The chance test of the number d of circular triads on a scale with ties.
//
// The null hypothesis is a subject who answers at random but ties the same
// pairs: every pair answered 5 stays tied, every other pair's direction is
// drawn afresh, either way with chance 1/2, independently of the others. Only
// a triple whose three pairs are all strict can be circular, and each such
// triple is circular with chance 1/4 (two of its eight orientations go round),
// so under the null E[d] = T / 4 exactly, T being the number of such triples.
// Two of them share at most one pair, and their cyclic events are independent
// even then, so Var[d] = 3 T / 16.
//
// p = P(d under the null <= the observed d), worked out by the first of these
// that applies:
//  - T = 0 (every triple has a tied pair; every answer 5, for one): no p.
//    d is 0 for every answer the null allows, so it tells nothing.
//  - no pair tied: the exact distribution of d over all 2^66 tournaments of
//    the twelve factors, from their score sequences (Kendall's
//    d = C(12,3) - sum of C(wins, 2)).
//  - at most MaxEnumeratedPairs pairs lie in a strict triple: every
//    orientation of those pairs is counted (the others cannot change d).
//  - otherwise a simulation over SimulatedDraws null draws: one fixed, seeded
//    set of random orientations of all 66 pairs, the same for every record,
//    each with the record's tied pairs left out. So a record always gets the
//    same p, and two records with the same tied pairs are judged by the same
//    draws. When fewer than ExtensionHits draws reach d or less, the
//    simulation goes on, 256 draws at a time, up to
//    ExtendedDraws, so that a p below 0.0001 can be told as such.

enum TChanceMethod
{
    cmNone,        // no p: T = 0
    cmTournament,  // exact, no ties
    cmEnumerated,  // exact, every orientation of the pairs in strict triples
    cmSimulated    // estimated from seeded random draws
};

inline constexpr int MaxEnumeratedPairs = 16;
inline constexpr int SimulatedDraws = 10240;
inline constexpr int ExtendedDraws = 65536;
inline constexpr int ExtensionHits = 100;
inline constexpr double UpperBoundConfidence = 0.99;

struct TCycleChance
{
    int StrictTriples = 0;        // T: triples whose three pairs are all strict (none answered 5), 0..220
    double ExpectedCycles = 0;    // E[d] under the null, T / 4 exactly
    TChanceMethod Method = cmNone;
    // The chance P(d_null <= d). Exact for cmTournament and cmEnumerated;
    // for cmSimulated (Hits + 1) / (Draws + 1), the Monte Carlo p-value that
    // never calls chance answers significant more often than it should. 1
    // with cmNone, where it is no test: show no p then.
    double PValue = 1;
    int Draws = 0;                // simulated null draws; 0 when exact
    int Hits = 0;                 // of them, draws with d at most the observed d
    double StandardError = 0;     // of PValue: sqrt(p (1 - p) / Draws); 0 when exact
    // A bound the true p is below with 99 % confidence: PValue itself when
    // exact; for cmSimulated the one-sided Clopper-Pearson bound from Hits of
    // Draws (exact binomial) when Hits <= 100, the Wilson score bound above
    // that (within 3 % of it there). "p < 0,0001" may be printed when this
    // is below 0.0001: with no hit in ExtendedDraws draws it is 7.0e-5.
    double UpperBound = 1;
};

// d of `matrix` (as CountTriads gives it, `cycles`) tested against the null.
// `maxEnumeratedPairs` moves the line between enumeration and simulation (the
// tests move it to check one against the other); more than 24 pairs are
// never enumerated.
TCycleChance TestCycles(const TAnswerMatrix &matrix, int cycles, int maxEnumeratedPairs = MaxEnumeratedPairs);

// The number of tournaments on the 12 factors (every pair strict, 2^66 in
// all) with d = 0, 1, ..., 70 circular triads: P(d = k) under the null
// without ties is TournamentCycleCounts[k] / 2^66.
inline constexpr int MaxCircularTriads12 = 70;
extern const std::array<std::uint64_t, MaxCircularTriads12 + 1> TournamentCycleCounts;

// The one-sided upper Clopper-Pearson bound of a binomial chance from `hits`
// successes in `draws` trials at `confidence`; above 100 hits, the Wilson
// score bound in its place.
double BinomialUpperBound(int hits, int draws, double confidence);

// Whether factor i beats factor j (1 <= i < j <= 12) in null draw `draw`
// (0 <= draw < ExtendedDraws) of the set the simulation uses, so that a test
// can count that set's d by hand.
bool NullDrawWins(int draw, int i, int j);
