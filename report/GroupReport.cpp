/*
 * Computes a group's figures and texts into a TComputedGroup, and turns such groups into chart
 * data. ComputeShownGroup collects the members' examinations and hands them to
 * ComputeExaminationGroup; the caption and both chart builders only read the result. A part
 * without figures comes back from PartOf as null and is left out of the chart, and a chart left
 * without series is returned as nullopt.
 */
#include "report/GroupReport.h"

#include "platform/QtText.h"

TComputedGroup ComputeShownGroup(const TShownGroup &group)
{
    std::vector<TExamination> examinations;
    examinations.reserve(group.Members.size());
    // Examinations are copied out of their records. Both pointers are followed unchecked, so a
    // member must have an examination.
    for (const TLoadedRecord *record : group.Members)
        examinations.push_back(*record->Examination);
    return ComputeExaminationGroup(group.Name, examinations);
}

TComputedGroup ComputeExaminationGroup(const QString &name, const std::vector<TExamination> &examinations)
{
    TComputedGroup computed;
    computed.Name = name;
    computed.Figures = ComputeGroup(examinations);
    computed.Text = BuildGroupText(computed.Figures, name.toStdString());
    return computed;
}

QString GroupCaption(const TComputedGroup &group)
{
    const int one = group.Figures.PartOne ? group.Figures.PartOne->N : 0;
    const int two = group.Figures.PartTwo ? group.Figures.PartTwo->N : 0;
    return QStringLiteral("%1: часть 1 n = %2, часть 2 n = %3").arg(group.Name).arg(one).arg(two);
}

namespace {

// Any part but 1 means part 2. The pointer leads into `figures` and is valid only as long as that
// lives.
const TGroupPart *PartOf(const TGroupFigures &figures, int part)
{
    const std::optional<TGroupPart> &p = part == 1 ? figures.PartOne : figures.PartTwo;
    return p ? &*p : nullptr;
}

} // namespace

std::optional<TGroupChartData> MeansChartData(const std::vector<const TComputedGroup *> &groups, int part)
{
    TGroupChartData data;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const TGroupPart *figures = PartOf(groups[g]->Figures, part);
        if (!figures)
            continue;
        TGroupSeries series;
        series.Colour = GroupColour(static_cast<int>(g));
        series.Look = glMean;
        // Colour and lane follow the group's place in `groups`, not the count of series: when the
        // first group lacks the part, the second still takes lane 1 and its own colour, so both
        // parts' charts read alike.
        series.Lane = static_cast<int>(g);
        bool interval = true;
        TPerFactor<double> low{};
        TPerFactor<double> high{};
        for (std::size_t i = 0; i < ProfileFactors; ++i) {
            const TGroupShare &share = figures->Shares[i];
            series.Value[i] = share.Mean;
            // One factor without both bounds drops the interval for the whole series. The mean put
            // in for a missing bound only fills the array and is then never handed over.
            interval = interval && share.Low && share.High;
            low[i] = share.Low.value_or(share.Mean);
            high[i] = share.High.value_or(share.Mean);
        }
        if (interval) {
            series.Low = low;
            series.High = high;
        }
        series.Name = QStringLiteral("%1, n = %2: среднее, %3").arg(groups[g]->Name).arg(figures->N)
                          .arg(interval ? QStringLiteral("95 % интервал") : QStringLiteral("интервала нет (один человек)"));
        data.Series.push_back(series);
    }
    if (data.Series.empty())
        return std::nullopt;
    return data;
}

std::optional<TGroupChartData> SubjectChartData(const TComputedGroup &group, const QString &subject,
                                                const TProfile &profile)
{
    TGroupChartData data;
    const TPartProfile *parts[2] = {&profile.PartOne, profile.PartTwo ? &*profile.PartTwo : nullptr};
    for (int part = 1; part <= 2; ++part) {
        const TGroupPart *figures = PartOf(group.Figures, part);
        if (!figures)
            continue;
        TGroupSeries band;
        band.Colour = GroupColour(part - 1);
        band.Look = glBand;
        band.Lane = part - 1;
        bool defined = true;
        TPerFactor<double> low{};
        TPerFactor<double> high{};
        for (std::size_t i = 0; i < ProfileFactors; ++i) {
            const TGroupShare &share = figures->Shares[i];
            band.Value[i] = share.Mean;
            defined = defined && share.Sd.has_value();
            // A mean of 12 with an SD of 3 gives a band from 9 to 15. With any SD missing, Low and
            // High stay unset.
            low[i] = share.Mean - share.Sd.value_or(0);
            high[i] = share.Mean + share.Sd.value_or(0);
        }
        if (defined) {
            band.Low = low;
            band.High = high;
        }
        band.Name = QStringLiteral("часть %1: %2 (n = %3), %4").arg(part).arg(group.Name).arg(figures->N)
                        .arg(defined ? QStringLiteral("среднее ± SD") : QStringLiteral("среднее (SD нет: один человек)"));
        data.Series.push_back(band);
    }
    const bool legend = !data.Series.empty();
    // Points come after both bands because series of one lane are drawn over each other. A point
    // needs the subject's part and the group's.
    for (int part = 1; part <= 2; ++part) {
        if (!parts[part - 1] || !PartOf(group.Figures, part))
            continue;
        TGroupSeries point;
        point.Colour = SubjectColour();
        point.Look = glPoint;
        point.Lane = part - 1;
        point.Value = parts[part - 1]->Scores.Shares;
        point.Name = QStringLiteral("испытуемый %1").arg(subject);
        // The subject gets one legend entry: part 1's point, or part 2's when the group has no
        // part 1.
        point.InLegend = legend && part == 1;
        if (part == 2 && !PartOf(group.Figures, 1))
            point.InLegend = true;
        data.Series.push_back(point);
    }
    if (data.Series.empty())
        return std::nullopt;
    return data;
}

