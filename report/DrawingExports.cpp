// The exports that draw: the PDF reports and the charts, written with Qt Gui
// (and Qt Svg where it is built); the export table reaches them through
// SetDrawingWriters.
#include "report/DrawingExports.h"

#include "platform/QtText.h"
#include "profile/Norms.h"
#include "profile/ProfileText.h"
#include "report/Charts.h"
#include "report/Exports.h"
#include "report/GroupReport.h"
#include "report/OutputFile.h"
#include "report/ProfileTexts.h"
#include "report/ReportPdf.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>
#include <utility>
#include <vector>

namespace {

// A part 1 without all its answers has no figures to report or draw: why,
// after the file's name and what was not made.
bool NoFigures(const TExportSource &source, const QString &what, QString &error)
{
    if (source.Profile && source.Examination->PartOneWhole())
        return false;
    // An anonymised examination has no file name: its pseudonym names it.
    const std::string &name =
        source.Examination->FileName.empty() ? source.Examination->SubjectCode : source.Examination->FileName;
    error = QStringLiteral("%1: %2: %3").arg(Q(name), what,
                                             Text(NoFiguresNote(*source.Examination)));
    return true;
}

// The selected examination, or every one of a group in one file.
bool WritePdf(const QString &out, const TExportSource &source, QString &error)
{
    std::vector<TReportPages> reports;
    if (source.Profiles.size() > 1 || (source.Profiles.size() == 1 && !source.Examination)) {
        for (std::size_t i = 0; i < source.Profiles.size() && i < source.Examinations.size(); ++i)
            reports.push_back({&source.Examinations[i], &source.Profiles[i]});
    } else {
        if (NoFigures(source, QStringLiteral("отчёт PDF не составлен"), error))
            return false;
        reports.push_back({source.Examination, source.Profile});
    }
    // With norms loaded, each subject is read against them after the scores.
    std::vector<TNormScoresText> norms;
    if (source.Norms) {
        norms.reserve(reports.size());
        for (TReportPages &report : reports) {
            norms.push_back(BuildNormScoresText(ScoreAgainstNorms(*report.Examination, *source.Norms), *source.Norms));
            report.Norms = &norms.back();
        }
    }
    return WriteOutput(out, ReportPdf(reports, source.Thresholds), error);
}

// A name without a picture's ending gets ".png"; the other charts go beside
// the first: "name-ранги.png", "name-разница.png", "name-сетка.png". Each
// picture carries the subject's code, the date and its number of the four.
bool WriteCharts(const QString &out, const TExportSource &source, QString &error)
{
    if (NoFigures(source, QStringLiteral("графики не построены"), error))
        return false;
    QFileInfo info(out);
    if (info.suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) != 0
        && info.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) != 0)
        info.setFile(out + QStringLiteral(".png"));
    const TShareChartData data = ChartDataOf(*source.Profile);
    const QString suffixes[] = {QString(), QStringLiteral("-ранги"), QStringLiteral("-разница"),
                                QStringLiteral("-сетка")};
    const int count = static_cast<int>(std::size(ChartKinds));
    for (int i = 0; i < count; ++i) {
        const QString path =
            i == 0 ? info.filePath()
                   : info.dir().filePath(info.completeBaseName() + suffixes[i] + QLatin1Char('.') + info.suffix());
        if (i > 0 && NamesAnInput(path, source.Inputs)) {
            error = KeptRecordText(path);
            return false;
        }
        const QString caption = QStringLiteral("код: %1    дата: %2    рисунок %3 из %4")
                                    .arg(Q(StoredText(source.Examination->SubjectCode)),
                                         Q(StoredText(source.Examination->DateText)))
                                    .arg(i + 1)
                                    .arg(count);
        if (!SaveChartPicture(path, ChartKinds[i], data, caption, error))
            return false;
    }
    return true;
}

// The examinations as a group, and the second group (--versus) beside it:
// the group report's pages.
bool WriteGroupPdf(const QString &out, const TExportSource &source, QString &error)
{
    std::vector<TComputedGroup> groups;
    for (const auto &[name, examinations] :
         {std::pair{QStringLiteral("Группа A"), &source.Examinations}, std::pair{QStringLiteral("Группа B"), &source.Versus}}) {
        if (examinations->empty())
            continue;
        groups.push_back(ComputeExaminationGroup(name, *examinations));
    }
    if (groups.empty()) {
        error = QStringLiteral("отчёт группы не составлен: в группе нет ни одного прочитанного обследования");
        return false;
    }
    std::vector<const TComputedGroup *> shown;
    shown.reserve(groups.size());
    for (const TComputedGroup &group : groups)
        shown.push_back(&group);
    return WriteOutput(out, GroupReportPdf(shown), error);
}

} // namespace

void UseDrawingExports()
{
    SetDrawingWriters({WritePdf, WriteCharts, WriteGroupPdf});
}
