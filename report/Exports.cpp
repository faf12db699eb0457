#include "report/Exports.h"

#include "platform/QtText.h"
#include "profile/Norms.h"
#include "profile/ProfileText.h"
#include "profile/ReportExports.h"
#include "report/Charts.h"
#include "report/OutputFile.h"
#include "report/Parallel.h"
#include "report/ProfileTexts.h"
#include "profile/GroupText.h"
#include "report/GroupReport.h"
#include "report/ReportPdf.h"

#if defined(TORVEL_SAV_EXPORT)
#include "profile/SavExport.h"
#endif

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using TCsvWriter = std::string (*)(const TExportSource &, const TCsvOptions &);

std::string Scores(const TExportSource &source, const TCsvOptions &csv)
{
    return ScoresCsv(source.Examinations, csv,
                     {source.Journals, source.Thresholds, source.Norms ? &*source.Norms : nullptr});
}

// Most of the scores CSV's time is each examination's figures: the rows are
// built on ReportThreads() threads and written in order as they come, no
// more of them held than the threads are ahead.
void ScoresRows(const TExportSource &source, const TCsvOptions &csv, const TPieceWriter &write)
{
    const TNorms *norms = source.Norms ? &*source.Norms : nullptr;
    const std::string header = ScoresCsvHeader(csv, norms);
    if (!write(header.data(), header.size()))
        return;
    const std::vector<TExamination> &exams = source.Examinations;
    std::vector<std::string> rows(exams.size());
    bool ok = true;
    OrderedBatches(
        exams.size(), ReportThreads(), 16,
        [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i)
                rows[i] = ScoresCsvRow(exams[i], i < source.Journals.size() ? source.Journals[i] : nullptr, csv,
                                       source.Thresholds, norms);
        },
        [&](std::size_t first, std::size_t last) {
            std::string batch;
            for (std::size_t i = first; i < last; ++i)
                batch += std::exchange(rows[i], std::string());
            ok = ok && write(batch.data(), batch.size());
        });
}
std::string Pairs(const TExportSource &source, const TCsvOptions &csv)
{
    return PairsCsv(source.Examinations, csv);
}
// What the summary takes of each examination (its identities, its shares) is
// worked out on ReportThreads() threads; the summing up is one pass.
std::string Summary(const TExportSource &source, const TCsvOptions &csv)
{
    std::vector<TSummaryEntry> entries(source.Examinations.size());
    OrderedBatches(
        entries.size(), ReportThreads(), 256,
        [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i)
                entries[i] = SummaryEntryOf(source.Examinations[i]);
        },
        [](std::size_t, std::size_t) {});
    return SummaryCsvOf(entries, csv);
}
std::string Group(const TExportSource &source, const TCsvOptions &csv)
{
    return GroupCsv(source.Examinations, source.Versus, csv);
}
std::string Long(const TExportSource &source, const TCsvOptions &csv)
{
    return LongCsv(source.Examinations, csv, source.Journals);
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
    if constexpr (Csv == &Scores)
        return WriteOutputPieces(out, [&](const TPieceWriter &write) { ScoresRows(source, csv, write); }, error);
    const std::string bytes = Csv(source, csv);
    return WriteOutput(out, QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), error);
}

#if defined(TORVEL_SAV_EXPORT)
using TSavWriter = bool (*)(const TExportSource &, std::string &, std::string &);

bool WideSavOf(const TExportSource &source, std::string &bytes, std::string &error)
{
    return WideSav(source.Examinations, {source.Journals, source.Thresholds}, bytes, error);
}
bool LongSavOf(const TExportSource &source, std::string &bytes, std::string &error)
{
    return LongSav(source.Examinations, source.Journals, bytes, error);
}

template <TSavWriter Sav>
bool WriteSav(const QString &out, const TExportSource &source, QString &error)
{
    std::string bytes;
    std::string problem;
    if (!Sav(source, bytes, problem)) {
        error = Q(problem);
        return false;
    }
    return WriteOutput(out, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), error);
}
#endif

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

// The examinations' norms, dated today.
bool WriteNorms(const QString &out, const TExportSource &source, QString &error)
{
    const std::string text =
        NormFileText(BuildNorms(source.Examinations, QDate::currentDate().toString(Qt::ISODate).toStdString()));
    return WriteOutput(out, QByteArray(text.data(), static_cast<qsizetype>(text.size())), error);
}

const TExport Table[] = {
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
     "CSV (*.csv)", "баллы.csv", false, WriteCsv<Scores>, true},
    {"PairsCsv", "--pairs-csv", "CSV: &ответы по парам...", "Пары CSV...",
     "CSV: ответы по 66 парам, строка на обследование и часть", "CSV (*.csv)", "пары.csv", false, WriteCsv<Pairs>, true},
    {"SummaryCsv", "--summary-csv", "CSV: &сводка по группе...", "Сводка CSV...", "CSV: сводка по группе",
     "CSV (*.csv)", "сводка.csv", false, WriteCsv<Summary>, true},
    {"GroupCsv", "--group-csv", "CSV: &показатели группы...", "Группа CSV...",
     "CSV: показатели группы по частям и факторам", "CSV (*.csv)", "группа.csv", false, WriteCsv<Group>, true},
    {"GroupPdf", "--group-pdf", "Отчёт &группы PDF...", "Группа PDF...", "Отчёт группы PDF", "PDF (*.pdf)",
     "группа.pdf", false, WriteGroupPdf},
    {"Norms", "--save-norms", "Сохранить &нормы...", "Нормы...", "Файл норм группы", "Нормы (*.txt)", "нормы.txt",
     false, WriteNorms},
    {"LongCsv", "--long-csv", "CSV: &длинный формат, строка на ответ...", "Ответы CSV...",
     "CSV: длинный формат, строка на каждый ответ", "CSV (*.csv)", "ответы.csv", false, WriteCsv<Long>, true},
#if defined(TORVEL_SAV_EXPORT)
    // Not in the Windows build: ReadStat is not built for it (see the README).
    {"Sav", "--sav", "SPSS: баллы, строка на &часть (.sav)...", "SPSS...",
     "SPSS: баллы, строка на обследование и часть", "SPSS (*.sav)", "баллы.sav", false, WriteSav<WideSavOf>, true},
    {"SavLong", "--sav-long", "SPSS: дл&инный формат, строка на ответ (.sav)...", "SPSS: длинный...",
     "SPSS: длинный формат, строка на каждый ответ", "SPSS (*.sav)", "ответы.sav", false, WriteSav<LongSavOf>, true},
#endif
};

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

bool IsCsvExport(const TExport &what)
{
    return QString::fromUtf8(what.FileName).endsWith(QLatin1String(".csv"));
}

QString KeptRecordText(const QString &path)
{
    return QStringLiteral("«%1» - файл результатов; он не будет перезаписан.").arg(QDir::toNativeSeparators(path));
}
