#pragma once

#include "profile/Profile.h"

#include <string>
#include <optional>
#include <vector>

// Whether a part's answers can carry a profile: one verdict per part, with
// the reasons in words and the thresholds they were judged by. The checks:
// answers too fast for the pairs to have been read, the chance test of d
// with the subject's own ties (TTriads::Chance), the consistency ratio CR,
// every answer on one side of the scale or on one button.

enum TVerdictLevel {
    vlInterpret, // «можно интерпретировать»
    vlCaution,   // «с осторожностью»
    vlReject,    // «не интерпретировать»
};

// The lines the checks draw. The defaults and their sources are in the README.
struct TVerdictThresholds
{
    // A part whose d is not smaller than random answers with the same ties
    // give (p >= MaxPValue) cannot be told from random: not to be interpreted.
    double MaxPValue = 0.05;
    // CR above this (CR is read against this scale's own random index, so
    // 0.10 keeps its meaning: a tenth of the inconsistency of random presses
    // of these nine buttons): with caution.
    double MaxConsistencyRatio = 0.10;
    // A part faster than this on average per pair (its duration / 66) was not
    // read: not to be interpreted. 0 turns the check off.
    double MinSecondsPerPair = 1.0;
    // More pairs than this answered with one button: with caution.
    int MaxSameButtonPairs = ProfilePairs / 2;
};

// Where each threshold may lie; outside, a threshold is refused.
inline constexpr double MinPValueLine = 0.0001;
inline constexpr double MaxPValueLine = 1.0;
inline constexpr double MinConsistencyLine = 0.01;
inline constexpr double MaxConsistencyLine = 1.0;
inline constexpr double MaxSecondsPerPairLine = 60.0;
inline constexpr int MinSameButtonLine = 1;
inline constexpr int MaxSameButtonLine = ProfilePairs;

// Empty when every threshold lies in its range; else what is wrong, in Russian.
std::string ThresholdsProblem(const TVerdictThresholds &thresholds);

// The checks, each a reason of its own.
enum TVerdictCheck {
    vcTooFast,      // under MinSecondsPerPair on average
    vcAllEqual,     // every answer the same button
    vcOneSide,      // never the other side of the scale: the order of the pairs, not a preference
    vcNoChanceTest, // every triple holds a tie: d cannot tell consistent answers from random ones
    vcChance,       // p >= MaxPValue: d no smaller than random answers give
    vcConsistency,  // CR > MaxConsistencyRatio
    vcOneButton,    // one button for more than MaxSameButtonPairs pairs
    vcPassed,       // none of the above: the figures that passed
};

struct TVerdictReason
{
    TVerdictCheck Check = vcPassed;
    TVerdictLevel Level = vlInterpret; // what this reason alone makes of the part
};

struct TVerdict
{
    TVerdictLevel Level = vlInterpret; // the worst of the reasons'
    // The checks the part failed, in the order of TVerdictCheck; when it
    // failed none, the one reason vcPassed.
    std::vector<TVerdictReason> Reasons;
    TVerdictThresholds Thresholds;     // the lines it was judged by
};

TVerdict JudgePart(const TPartProfile &part, const TVerdictThresholds &thresholds = {});

// The mean seconds per pair of a part, when its duration is known.
std::optional<double> SecondsPerPair(const TPartProfile &part);

// Whether the part's answers lean to the left factor of the pairs (factor i
// of the pair (i, j), i < j): sum over the pairs of (j - i)(M[i][j] - 5)
// above 0. For a part with every answer on one side it tells which side.
bool LeftFactorFavoured(const TPartProfile &part);

TVerdictLevel WorseLevel(TVerdictLevel a, TVerdictLevel b);
// The examination's verdict for the list: the worse of the parts taken.
TVerdictLevel ExaminationLevel(const TProfile &profile, const TVerdictThresholds &thresholds = {});
