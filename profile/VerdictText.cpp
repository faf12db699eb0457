/*
 * Turns a part's verdict into Russian wording. Each reason becomes a phrase: a pattern with
 * numbered places and the figures that fill them, in a full form and a brief one. PartVerdicts
 * judges the parts and gathers both forms, while AppendVerdictReasons writes the full form
 * straight into a string with the caller's number format. The figures come from the part and the
 * thresholds from the verdict itself, so both must belong to the same judgement.
 */
#include "profile/ProfileText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

// The verdict's words: what each check found, with its figure and its line.

namespace {

TFigure Number(double value, int decimals, std::string unit = {})
{
    return {value, decimals, fsPlain, std::move(unit)};
}

// The places a threshold needs to be written as it was set (at least
// `least`, at most four): 0.05 as "0,05", 1 as "1", 1.5 as "1,5".
int PlacesOf(double value, int least)
{
    // 10^places exactly, as std::pow gives them, without a call each row.
    static constexpr std::array<double, 4> Scales{1, 10, 100, 1000};
    const auto scale = [](int places) {
        return places >= 0 && places < 4 ? Scales[static_cast<std::size_t>(places)] : std::pow(10.0, places);
    };
    int places = least;
    // Adds places until the scaled value is whole: 1.5 with least 0 gives 1.5, not whole, then 15,
    // so one place. The tolerance absorbs binary rounding, as 0.07 * 100 comes out slightly above
    // 7 and would otherwise ask for more places.
    while (places < 4 && std::fabs(std::round(value * scale(places)) - value * scale(places)) > 1e-6)
        ++places;
    return places;
}

// A threshold as a figure, with enough places that the reader sees the value the part was really
// judged by.
TFigure Line(double value, int least, std::string unit = {})
{
    return Number(value, PlacesOf(value, least), std::move(unit));
}

// p as the test can tell it: "< 0,0001" when even its upper bound is below.
std::string PText(const TCycleChance &chance)
{
    if (chance.UpperBound < 0.0001)
        return "p < " + FigureText(Number(0.0001, 4));
    // p goes into the pattern as ready text, so it takes no numbered place and the figures beside
    // it still start at %1.
    return "p = " + FigureText(Number(chance.PValue, 4));
}

// CR is never below 0; the power iteration can leave it at -1e-16.
double Ratio(const TPartProfile &part)
{
    return std::max(0.0, part.Priorities.ConsistencyRatio);
}

// The figures fill the places by position, the first one %1, so a changed pattern needs its list
// changed in step.
TPhrase ReasonPhrase(const TPartProfile &part, const TVerdict &verdict, const TVerdictReason &reason)
{
    const TVerdictThresholds &t = verdict.Thresholds;
    const TPatternFlags &flags = part.Flags;
    const TTriads &triads = part.Triads;
    switch (reason.Check) {
    case vcTooFast:
        // JudgePart gives this reason only when the duration is known, so the zeros stand in only
        // for a reason made elsewhere. Two places keep a near miss readable: 0.96 against a
        // threshold of 1 would show as 1.0 with one place.
        return {"слишком быстро: в среднем %1 на пару (часть за %2), порог %3 на пару",
                {Number(SecondsPerPair(part).value_or(0), 2, " с"), Number(flags.DurationSeconds.value_or(0), 0, " с"),
                 Line(t.MinSecondsPerPair, 0, " с")}};
    case vcAllEqual:
        return {"все %1 ответов одинаковы (балл %2)", {Number(ProfilePairs, 0), Number(flags.DominantScore, 0)}};
    case vcOneSide:
        // Answers that lean to the left factor mean that none favoured the right one, so the side
        // named is the opposite of the one favoured.
        return {std::string("ни одного ответа в пользу ") + (LeftFactorFavoured(part) ? "правого" : "левого")
                    + " фактора пары: профиль повторяет порядок показа пар, а не предпочтения",
                {}};
    case vcNoChanceTest:
        return {"проверка на случайность невозможна: в каждой тройке факторов есть ответ 5 (равенство)", {}};
    case vcChance:
        // The cycle count is whole; the expected one is a mean over random answers and needs its
        // decimals.
        return {"ответы не отличить от случайных: " + PText(triads.Chance)
                    + " не ниже порога %1 (d = %2, у случайных ответов с теми же равенствами в среднем %3)",
                {Line(t.MaxPValue, 2), Number(triads.StrictCycles, 0), Number(triads.Chance.ExpectedCycles, 2)}};
    case vcConsistency:
        // CR has one place more than the threshold's usual two, so 0.104 over 0.10 does not read
        // as 0.10 over 0.10.
        return {"CR = %1 выше порога %2 (RI этой шкалы %3): веса согласованы слабо",
                {Number(Ratio(part), 3), Line(t.MaxConsistencyRatio, 2),
                 Number(part.Priorities.RandomIndex, 3)}};
    case vcOneButton:
        return {"одна кнопка в большинстве пар: балл %1 в %2 из %3 пар, порог %4",
                {Number(flags.DominantScore, 0), Number(flags.DominantCount, 0), Number(ProfilePairs, 0),
                 Number(t.MaxSameButtonPairs, 0)}};
    case vcPassed:
        break;
    }
    // JudgePart gives vcPassed only when no check fired, so p is below its threshold here: a part
    // without a chance test would carry vcNoChanceTest or vcAllEqual instead.
    TPhrase passed{PText(triads.Chance) + " ниже порога %1, CR = %2 не выше %3",
                   {Line(t.MaxPValue, 2), Number(Ratio(part), 3), Line(t.MaxConsistencyRatio, 2)}};
    if (const std::optional<double> perPair = SecondsPerPair(part)) {
        // The place and its figure are added together: this is the fourth figure, hence %4.
        // Without a known duration the phrase ends after CR.
        passed.Pattern += ", в среднем %4 на пару";
        passed.Figures.push_back(Number(*perPair, 1, " с"));
    }
    return passed;
}

// The same in a few words, for a line of the window; the figure and its line kept.
TPhrase BriefPhrase(const TPartProfile &part, const TVerdict &verdict, const TVerdictReason &reason)
{
    const TVerdictThresholds &t = verdict.Thresholds;
    const TPatternFlags &flags = part.Flags;
    const TTriads &triads = part.Triads;
    // The places are numbered afresh for these shorter patterns and do not match those in
    // ReasonPhrase.
    switch (reason.Check) {
    case vcTooFast:
        return {"быстро: %1 на пару, порог %2", {Number(SecondsPerPair(part).value_or(0), 2, " с"), Line(t.MinSecondsPerPair, 0, " с")}};
    case vcAllEqual:
        return {"все ответы - балл %1", {Number(flags.DominantScore, 0)}};
    case vcOneSide:
        return {"все ответы по одну сторону шкалы", {}};
    case vcNoChanceTest:
        return {"на случайность не проверить: в каждой тройке равенство", {}};
    case vcChance:
        return {"как случайные: " + PText(triads.Chance) + ", порог %1", {Line(t.MaxPValue, 2)}};
    case vcConsistency:
        return {"CR = %1, порог %2", {Number(Ratio(part), 3), Line(t.MaxConsistencyRatio, 2)}};
    case vcOneButton:
        return {"балл %1 в %2 из %3 пар, порог %4",
                {Number(flags.DominantScore, 0), Number(flags.DominantCount, 0), Number(ProfilePairs, 0),
                 Number(t.MaxSameButtonPairs, 0)}};
    case vcPassed:
        break;
    }
    // A part that passed shows its p and CR alone, without the thresholds or the time.
    return {PText(triads.Chance) + ", CR = %1", {Number(Ratio(part), 3)}};
}

} // namespace

std::vector<TPhrase> VerdictBriefPhrases(const TPartProfile &part, const TVerdict &verdict)
{
    std::vector<TPhrase> phrases;
    for (const TVerdictReason &reason : verdict.Reasons)
        phrases.push_back(BriefPhrase(part, verdict, reason));
    return phrases;
}

// The view points at string literals, so it stays valid for the whole run. A value outside the
// enum reads as the strictest level.
std::string_view VerdictLevelText(TVerdictLevel level)
{
    switch (level) {
    case vlInterpret:
        return "можно интерпретировать";
    case vlCaution:
        return "с осторожностью";
    case vlReject:
        break;
    }
    return "не интерпретировать";
}

// Keeps the order of verdict.Reasons, as VerdictBriefPhrases does, so the same index in both lists
// is the same reason.
std::vector<TPhrase> VerdictPhrases(const TPartProfile &part, const TVerdict &verdict)
{
    std::vector<TPhrase> phrases;
    for (const TVerdictReason &reason : verdict.Reasons)
        phrases.push_back(ReasonPhrase(part, verdict, reason));
    return phrases;
}

void AppendVerdictReasons(std::string &out, const TPartProfile &part, const TVerdict &verdict, const TNumberFormat &format)
{
    // Separators are judged from where this call began: text already in the string gets no "; "
    // after it, only the second reason and later ones do.
    const std::size_t start = out.size();
    for (const TVerdictReason &reason : verdict.Reasons) {
        if (out.size() > start)
            out += "; ";
        AppendPhraseText(out, ReasonPhrase(part, verdict, reason), format);
    }
}

std::string VerdictReasonsText(const TPartProfile &part, const TVerdict &verdict, const TNumberFormat &format)
{
    std::string text;
    AppendVerdictReasons(text, part, verdict, format);
    return text;
}

// With the default thresholds the figures are 0.05, 0.10, 1 second, 33 and 66.
TPhrase ThresholdsPhrase(const TVerdictThresholds &t)
{
    return {"Пороги: p ниже %1 (проверка d на случайность с равенствами испытуемого), CR не выше %2, "
            "не меньше %3 на пару, одна кнопка не более чем в %4 из %5 пар",
            {Line(t.MaxPValue, 2), Line(t.MaxConsistencyRatio, 2), Line(t.MinSecondsPerPair, 0, " с"),
             Number(t.MaxSameButtonPairs, 0), Number(ProfilePairs, 0)}};
}

std::vector<TPartVerdictText> PartVerdicts(const TProfile &profile, const TVerdictThresholds &thresholds)
{
    std::vector<TPartVerdictText> verdicts;
    // Judges the part once and words that one verdict, so the level, its text and both lists of
    // phrases cannot disagree.
    const auto add = [&](const char *name, const TPartProfile &part) {
        const TVerdict verdict = JudgePart(part, thresholds);
        verdicts.push_back({name, verdict.Level, std::string(VerdictLevelText(verdict.Level)), VerdictPhrases(part, verdict),
                            VerdictBriefPhrases(part, verdict)});
    };
    add("Часть 1", profile.PartOne);
    if (profile.PartTwo)
        add("Часть 2", *profile.PartTwo);
    return verdicts;
}
