#include "report/Exports.h"

#include "platform/QtText.h"
#include "profile/Norms.h"
#include "profile/ProfileText.h"
#include "profile/ReportExports.h"
#include "report/Charts.h"
#include "report/OutputFile.h"
#include "report/ProfileTexts.h"
#include "profile/GroupText.h"
#include "report/GroupReport.h"
#include "report/ReportPdf.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <array>
#include <iterator>
#include <string>

namespace {

using TCsvWriter = std::string (*)(const TExportSource &, const TCsvOptions &);

std::string Scores(const TExportSource &source, const TCsvOptions &csv)
{
    return ScoresCsv(source.Examinations, csv,
                     {source.Journals, source.Thresholds, source.Norms ? &*source.Norms : nullptr});
}
std::string Pairs(const TExportSource &source, const TCsvOptions &csv)
{
    return PairsCsv(source.Examinations, csv);
}
std::string Summary(const TExportSource &source, const TCsvOptions &csv)
{
    return SummaryCsv(source.Examinations, csv);
}
std::string Group(const TExportSource &source, const TCsvOptions &csv)
{
    return GroupCsv(source.Examinations, source.Versus, csv);
}

// With ';' as the separator the decimal mark is a comma, so that a
// spreadsheet set up for a decimal comma (and R's read.csv2) reads the
// numbers as numbers.
template <TCsvWriter Csv>
bool WriteCsv(const QString &out, const TExportSource &source, QString &error)
{
    TCsvOptions csv;
    csv.Separator = source.Separator == QLatin1Char(';') ? ';' : ',';
    csv.DecimalMark = csv.Separator == ';' ? ',' : '.';
    csv.FormulaGuard = source.FormulaGuard;
    const std::string bytes = Csv(source, csv);
    return WriteOutput(out, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), error);
}

// A part 1 without all its answers has no figures to report or draw: why,
// after the file's name and what was not made.
bool NoFigures(const TExportSource &source, const QString &what, QString &error)
{
    if (source.Profile && source.Examination->PartOneWhole())
        return false;
    error = QStringLiteral("%1: %2: %3").arg(Q(source.Examination->FileName), what,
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

// The examinations' norms, dated today.
bool WriteNorms(const QString &out, const TExportSource &source, QString &error)
{
    const std::string text =
        NormFileText(BuildNorms(source.Examinations, QDate::currentDate().toString(Qt::ISODate).toStdString()));
    return WriteOutput(out, QByteArray(text.data(), static_cast<qsizetype>(text.size())), error);
}

const std::array<TExport, 8> Table{{
    {"Pdf", "--pdf", "Отчёт &PDF...", "Отчёт PDF...", "Отчёт PDF об обследовании", "PDF (*.pdf)", ".pdf", true,
     WritePdf},
#if defined(TORVEL_SVG_CHARTS)
    {"Charts", nullptr, "&Графики (SVG, PNG)...", "Графики в файл...", "Графики: рисунок SVG или PNG",
     "SVG (*.svg);;PNG (*.png)", "-доли.svg", true, WriteCharts},
#else
    // Without Qt Svg: PNG only; a name ending in .svg is refused with the reason.
    {"Charts", nullptr, "&Графики (PNG)...", "Графики в файл...", "Графики: рисунок PNG", "PNG (*.png)", "-доли.png",
     true, WriteCharts},
#endif
    {"ScoresCsv", "--scores-csv", "CSV: &баллы...", "Баллы CSV...", "CSV: баллы и доли, строка на обследование",
     "CSV (*.csv)", "баллы.csv", false, WriteCsv<Scores>},
    {"PairsCsv", "--pairs-csv", "CSV: &ответы по парам...", "Пары CSV...",
     "CSV: ответы по 66 парам, строка на обследование и часть", "CSV (*.csv)", "пары.csv", false, WriteCsv<Pairs>},
    {"SummaryCsv", "--summary-csv", "CSV: &сводка по группе...", "Сводка CSV...", "CSV: сводка по группе",
     "CSV (*.csv)", "сводка.csv", false, WriteCsv<Summary>},
    {"GroupCsv", "--group-csv", "CSV: &показатели группы...", "Группа CSV...",
     "CSV: показатели группы по частям и факторам", "CSV (*.csv)", "группа.csv", false, WriteCsv<Group>},
    {"GroupPdf", "--group-pdf", "Отчёт &группы PDF...", "Группа PDF...", "Отчёт группы PDF", "PDF (*.pdf)",
     "группа.pdf", false, WriteGroupPdf},
    {"Norms", "--save-norms", "Сохранить &нормы...", "Нормы...", "Файл норм группы", "Нормы (*.txt)", "нормы.txt",
     false, WriteNorms},
}};

} // namespace

std::span<const TExport> Exports()
{
    return Table;
}

const TExport *ExportNamed(const QString &name)
{
    for (const TExport &e : Table) {
        if (name == QLatin1String(e.Name))
            return &e;
    }
    return nullptr;
}

const TExport *ExportOfOption(const QString &option)
{
    for (const TExport &e : Table) {
        if (e.Option && option == QLatin1String(e.Option))
            return &e;
    }
    return nullptr;
}

QString KeptRecordText(const QString &path)
{
    return QStringLiteral("«%1» - файл результатов; он не будет перезаписан.").arg(QDir::toNativeSeparators(path));
}
