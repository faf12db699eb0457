#pragma once

#include "profile/Group.h"
#include "profile/GroupText.h"
#include "profile/Profile.h"
#include "report/GroupCharts.h"
#include "report/RecordFolder.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QPagedPaintDevice;

// A group as the window made it: its name and its examinations.
struct TShownGroup
{
    QString Name; // "Группа A"
    std::vector<const TLoadedRecord *> Members;
};

// A group's figures, computed once for the view, the PDF and the norms.
struct TComputedGroup
{
    QString Name;
    TGroupFigures Figures;
    TGroupText Text;
};
TComputedGroup ComputeShownGroup(const TShownGroup &group);
TComputedGroup ComputeExaminationGroup(const QString &name, const std::vector<TExamination> &examinations);

// The group's name with its n per part: "Группа A: часть 1 n = 52, часть 2 n = 50".
QString GroupCaption(const TComputedGroup &group);

// The charts of the group view and the group PDF, from the figures:
// per part, each group's mean shares with their 95 % intervals; and a
// subject's shares over a group's band (mean ± SD) of each part.
// None when no group has the part.
std::optional<TGroupChartData> MeansChartData(const std::vector<const TComputedGroup *> &groups, int part);
std::optional<TGroupChartData> SubjectChartData(const TComputedGroup &group, const QString &subject,
                                                const TProfile &profile);

// The group report's pages: A4 as the subject's report, each group's
// figures (its header, warnings, per part the shares table and the lines of
// agreement and aggregates), the charts of the means with their intervals
// (both groups in one chart), the two groups side by side, what the figures
// mean, and each group's members by code with the date. Every page's foot
// names the groups with their n and carries "стр. N из M". An anonymised
// report is made of groups computed from anonymised examinations (the code a
// pseudonym, no name, no path: ComputeExaminationGroup); the members' list
// then has no file column.
void PaintGroupReport(QPagedPaintDevice &device, const std::vector<const TComputedGroup *> &groups);
QByteArray GroupReportPdf(const std::vector<const TComputedGroup *> &groups);
