#include "profile/ReportExports.h"

#include "profile/Profile.h"
#include "survey/RecordReader.h"
#include "survey/SurveyTexts.h"
#include "survey/TextScan.h"


// The plain text summary of one examination, for a terminal or a text file.

namespace {

std::string Signed(double value, int decimals)
{
    const std::string text = FixedText(value, decimals);
    return text.front() == '-' || text.find_first_not_of("0.") == std::string::npos ? text : "+" + text;
}

// Right-aligned in `width` characters (the texts here are ASCII).
std::string Padded(const std::string &text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// "= 0.0142", or "< 0.0001" where four decimals would show zero.
std::string Probability(double p)
{
    return p < 0.0001 ? std::string("< 0.0001") : "= " + FixedText(p, 4);
}

std::string Duration(const TRecordedPart &part)
{
    return PrintableText(part.DurationText);
}

void Header(std::string &out, const TExamination &exam)
{
    out += "Файл: " + PrintableText(exam.FileName) + "\n";
    out += "Дата: " + PrintableText(exam.DateText) + ", начало " + PrintableText(exam.StartTimeText) + "\n";
    out += "Код: " + PrintableText(exam.SubjectCode) + "\n";
    out += "Ф.И.О.: " + PrintableText(exam.SubjectName) + "\n";
    out += "Время части 1: " + Duration(exam.PartOne) + "\n";
    if (exam.PartTwo) {
        out += "Время части 2: " + Duration(*exam.PartTwo) + "\n";
        out += "Окончание: " + PrintableText(exam.EndTimeText) + "\n";
    } else {
        out += "Обследование не завершено: записана только часть 1.\n";
    }
}

void ScoresTable(std::string &out, const TProfile &profile)
{
    out += "\nБаллы (R — сумма строки, доля от 660 в %, ранг: 1 — наибольший)\n";
    out += "Фактор | Часть 1: R   доля  ранг";
    if (profile.PartTwo)
        out += " | Часть 2: R   доля  ранг | Разность: доля, п.п.  ранг";
    out += "\n";
    for (int i = 0; i < ProfileFactors; ++i) {
        const auto cells = [&](const TScores &s) {
            return Padded(std::to_string(s.RowSums[i]), 11) + Padded(FixedText(s.Shares[i], 2), 7)
                   + Padded(FixedText(s.Ranks[i], 1), 6);
        };
        out += Padded(std::to_string(i + 1), 6) + " |" + cells(profile.PartOne.Scores);
        if (profile.PartTwo) {
            out += " |" + cells(profile.PartTwo->Scores);
            out += " |" + Padded(Signed(profile.Comparison->ShareDifferences[i], 2), 21)
                   + Padded(Signed(profile.Comparison->RankDifferences[i], 1), 6);
        }
        out += "\n";
    }
}

void Flags(std::string &out, const TPatternFlags &flags)
{
    std::vector<std::string> seen;
    if (flags.AllEqual)
        seen.push_back("на все пары дан один и тот же ответ");
    if (flags.OneSideOnly)
        seen.push_back("ответы только с одной стороны шкалы");
    if (flags.OneButtonForMost && !flags.AllEqual)
        seen.push_back("ответ " + std::to_string(flags.DominantScore) + " дан на " + std::to_string(flags.DominantCount)
                       + " пар из 66");
    if (flags.TooFast)
        seen.push_back("часть пройдена быстрее чем за " + std::to_string(FastPartSeconds) + " с");
    out += "  Особенности ответов: ";
    if (seen.empty())
        out += "нет";
    for (std::size_t i = 0; i < seen.size(); ++i)
        out += (i == 0 ? "" : "; ") + seen[i];
    out += "\n";
}

void Consistency(std::string &out, const TPartProfile &part, int number)
{
    const TTriads &t = part.Triads;
    const TPriorities &p = part.Priorities;
    out += "\nЧасть " + std::to_string(number) + ": согласованность\n";
    out += "  Циклические триады d = " + std::to_string(t.StrictCycles) + " из 220 троек (наибольшее возможное "
           + std::to_string(MaxCircularTriads) + ", при случайных ответах в среднем "
           + std::to_string(ChanceCircularTriads) + ")\n";
    out += "  Тройки с равенствами, не укладывающиеся ни в какой порядок: " + std::to_string(t.TiedUnordered) + "\n";
    out += "  Коэффициент согласованности Кендалла zeta = " + FixedText(t.Zeta, 3) + "; хи-квадрат = "
           + FixedText(t.ChiSquare, 3) + " при " + FixedText(t.DegreesOfFreedom, 3)
           + " ст. св., вероятность случайно получить d не больше этого p " + Probability(t.PValue) + "\n";
    out += "  Мультипликативная шкала: lambda_max = " + FixedText(p.LambdaMax, 3) + ", CI = " + FixedText(p.ConsistencyIndex, 4)
           + ", CR = " + FixedText(p.ConsistencyRatio, 4) + " (случайный индекс " + FixedText(p.RandomIndex, 3) + ")\n";
    out += "  Веса:";
    for (int i = 0; i < ProfileFactors; ++i) {
        out += i == 0 ? " " : "; ";
        out += std::to_string(i + 1) + ": " + FixedText(p.Weights[i], 4);
    }
    out += "\n  Пары, сильнее всего расходящиеся с весами:\n";
    for (const TDisagreement &d : p.WorstPairs) {
        out += "    (" + std::to_string(d.Row) + ", " + std::to_string(d.Column) + "): ответ " + std::to_string(d.Score)
               + " (отношение " + FixedText(d.Ratio, 3) + "), по весам " + FixedText(d.WeightRatio, 3) + "\n";
    }
    Flags(out, part.Flags);
    if (part.Times) {
        out += "  Время ответа: медиана " + FixedText(part.Times->MedianMs / 1000, 2) + " с, быстрейший "
               + FixedText(part.Times->FastestMs / 1000, 2) + " с, быстрее 1 с: " + std::to_string(part.Times->UnderOneSecond)
               + " из " + std::to_string(part.Times->Count) + "\n";
    }
}

} // namespace

std::string TextSummary(const TExamination &examination, const TJournalFile *journal)
{
    return TextSummary(examination, BuildProfile(examination, journal));
}

std::string TextSummary(const TExamination &examination, const TProfile &profile)
{
    std::string out;
    Header(out, examination);
    ScoresTable(out, profile);
    Consistency(out, profile.PartOne, 1);
    if (profile.PartTwo)
        Consistency(out, *profile.PartTwo, 2);
    if (profile.Comparison) {
        const TPartComparison &c = *profile.Comparison;
        out += "\nЧасть 2 в сравнении с частью 1\n";
        out += "  Ранговая корреляция Спирмена: " + (c.Spearman ? FixedText(*c.Spearman, 3) : std::string("не определена"))
               + "\n";
        out += "  Доля веса, которую нужно переместить, чтобы профили совпали: " + FixedText(c.ShareToMove, 2) + " п.п.\n";
    }
    out += "\nФакторы\n";
    for (int i = 1; i <= ProfileFactors; ++i)
        out += "  " + std::to_string(i) + ". " + std::string(FactorTexts[i]) + "\n";
    return out;
}
