#include "profile/Verdict.h"

#include <algorithm>

namespace {

// Whether the part's answers never go to the other side of the scale.
bool OneSideOnly(const TPartProfile &part)
{
    return part.Flags.OneSideOnly && !part.Flags.AllEqual;
}

} // namespace

std::string ThresholdsProblem(const TVerdictThresholds &t)
{
    // Written with a point: these are the command line's and the settings' values.
    if (!(t.MaxPValue >= MinPValueLine && t.MaxPValue <= MaxPValueLine))
        return "порог p должен быть от 0.0001 до 1";
    if (!(t.MaxConsistencyRatio >= MinConsistencyLine && t.MaxConsistencyRatio <= MaxConsistencyLine))
        return "порог CR должен быть от 0.01 до 1";
    if (!(t.MinSecondsPerPair >= 0 && t.MinSecondsPerPair <= MaxSecondsPerPairLine))
        return "порог времени на пару должен быть от 0 до 60 секунд";
    if (t.MaxSameButtonPairs < MinSameButtonLine || t.MaxSameButtonPairs > MaxSameButtonLine)
        return "порог числа пар с одной кнопкой должен быть от 1 до 66";
    return {};
}

std::optional<double> SecondsPerPair(const TPartProfile &part)
{
    if (!part.Flags.DurationSeconds)
        return std::nullopt;
    return static_cast<double>(*part.Flags.DurationSeconds) / ProfilePairs;
}

bool LeftFactorFavoured(const TPartProfile &part)
{
    // Sum over factors of -i (R_i - 55) is the sum over pairs i < j of
    // (j - i)(M[i][j] - 5), as M[j][i] - 5 = -(M[i][j] - 5).
    long long lean = 0;
    for (int i = 1; i <= ProfileFactors; ++i)
        lean -= static_cast<long long>(i) * (part.Scores.RowSums[static_cast<std::size_t>(i - 1)] - 55);
    return lean > 0;
}

TVerdict JudgePart(const TPartProfile &part, const TVerdictThresholds &thresholds)
{
    TVerdict verdict;
    verdict.Thresholds = thresholds;
    const auto fail = [&verdict](TVerdictCheck check, TVerdictLevel level) {
        verdict.Reasons.push_back({check, level});
        verdict.Level = WorseLevel(verdict.Level, level);
    };
    const TPatternFlags &flags = part.Flags;
    const std::optional<double> perPair = SecondsPerPair(part);
    if (perPair && *perPair < thresholds.MinSecondsPerPair)
        fail(vcTooFast, vlReject);
    if (flags.AllEqual)
        fail(vcAllEqual, vlReject);
    // Every answer for the left factor (or every one for the right) orders
    // the factors by their place in the pairs: d = 0 and p as small as it
    // gets, so the chance test alone would pass it.
    if (OneSideOnly(part))
        fail(vcOneSide, vlReject);
    // All answers equal leave no triple without a tie either: said once, above.
    if (part.Triads.Chance.Method == cmNone) {
        if (!flags.AllEqual)
            fail(vcNoChanceTest, vlCaution);
    } else if (part.Triads.Chance.PValue >= thresholds.MaxPValue) {
        fail(vcChance, vlReject);
    }
    if (part.Priorities.ConsistencyRatio > thresholds.MaxConsistencyRatio)
        fail(vcConsistency, vlCaution);
    if (!flags.AllEqual && flags.DominantCount > thresholds.MaxSameButtonPairs)
        fail(vcOneButton, vlCaution);
    if (verdict.Reasons.empty())
        verdict.Reasons.push_back({vcPassed, vlInterpret});
    return verdict;
}

TVerdictLevel WorseLevel(TVerdictLevel a, TVerdictLevel b)
{
    return std::max(a, b);
}

TVerdictLevel ExaminationLevel(const TProfile &profile, const TVerdictThresholds &thresholds)
{
    TVerdictLevel level = JudgePart(profile.PartOne, thresholds).Level;
    if (profile.PartTwo)
        level = WorseLevel(level, JudgePart(*profile.PartTwo, thresholds).Level);
    return level;
}
