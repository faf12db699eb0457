/*
 * Turns a set of loaded examinations into an output file, choosing the format through one constant
 * table whose rows pair labels and a command-line option with a writer function. A caller finds a
 * row by name or option and calls its Write, which builds the content from TExportSource and
 * passes it to WriteOutput or WriteOutputPieces, giving false and a reason on failure. The CSV and
 * SPSS writers are templates over small adapter functions with one shared signature. Exports that
 * draw go through g_DrawingWriters, so SetDrawingWriters has to run before one of them is written.
 */
#include "report/Exports.h"

#include "platform/QtText.h"
#include "profile/Norms.h"
#include "profile/ProfileText.h"
#include "profile/ReportExports.h"
#include "report/OutputFile.h"
#include "report/Parallel.h"
#include "report/ProfileTexts.h"
#include "profile/GroupText.h"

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

// WriteCsv compares its template argument with this function's address to pick the piecewise route
// through ScoresRows, so a change to the scores file's content has to be made there too.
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
    // Points into the optional held by `source`, or is null when no norms are loaded. The header
    // and the rows get the same pointer, so their columns agree.
    const TNorms *norms = source.Norms ? &*source.Norms : nullptr;
    const std::string header = ScoresCsvHeader(csv, norms);
    // If the header can't be written, no row is computed.
    if (!write(header.data(), header.size()))
        return;
    const std::vector<TExamination> &exams = source.Examinations;
    // Sized in full before the threads start: each index has its own slot, so workers fill rows
    // without a lock and the vector never reallocates under them.
    std::vector<std::string> rows(exams.size());
    bool ok = true;
    OrderedBatches(
        exams.size(), ReportThreads(), 16,
        [&](std::size_t first, std::size_t last) {
            // Journals may be shorter than the examinations, even empty; an index past its end
            // counts as having no journal.
            for (std::size_t i = first; i < last; ++i)
                rows[i] = ScoresCsvRow(exams[i], i < source.Journals.size() ? source.Journals[i] : nullptr, csv,
                                       source.Thresholds, norms);
        },
        [&](std::size_t first, std::size_t last) {
            std::string batch;
            // The exchange leaves an empty string in the slot, so a row's text is given up once it
            // joins the batch and the finished rows don't pile up until the end.
            for (std::size_t i = first; i < last; ++i)
                batch += std::exchange(rows[i], std::string());
            // After one failed write `ok` stays false and the short circuit skips further writes,
            // so no later batch lands after a gap.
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
    // The second callback is empty because nothing is written per batch: the entries stay in their
    // slots, in the examinations' order, for the single pass below.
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
    // Only ';' is taken over; any other separator, a tab for instance, falls back to ','. So ';'
    // gives 1,5 and everything else gives 1.5, and the decimal mark never equals the separator.
    csv.Separator = source.Separator == QLatin1Char(';') ? ';' : ',';
    csv.DecimalMark = csv.Separator == ';' ? ',' : '.';
    csv.FormulaGuard = source.FormulaGuard;
    // Decided at compile time for each instantiation: the scores go out in pieces, while the other
    // CSV files are built whole in memory first.
    if constexpr (Csv == &Scores)
        return WriteOutputPieces(out, [&](const TPieceWriter &write) { ScoresRows(source, csv, write); }, error);
    const std::string bytes = Csv(source, csv);
    // fromRawData doesn't copy, so `bytes` must outlive the array; as a local it lasts until
    // WriteOutput has returned.
    return WriteOutput(out, QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), error);
}

#if defined(TORVEL_SAV_EXPORT)
using TSavWriter = bool (*)(const TExportSource &, std::string &, std::string &);

// Unlike the scores CSV, this passes no norms, so loaded norms don't reach the SPSS file.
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
    // The whole file is built in memory before any output, so a failure here returns its reason
    // without calling WriteOutput.
    if (!Sav(source, bytes, problem)) {
        error = Q(problem);
        return false;
    }
    return WriteOutput(out, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), error);
}
#endif

// The exports that draw are written by the drawing part of the tool
// (report/DrawingExports.cpp), which the command line's own program does not
// link: it fills these in (UseDrawingExports), and until it has, such an
// export says so.
TDrawingWriters g_DrawingWriters;

// The template takes a pointer to a member, not a writer, so the slot is read at each call. That
// lets the constant table below be set up before the drawing writers are handed in.
template <TExportWriter TDrawingWriters::*Writer>
bool WriteDrawn(const QString &out, const TExportSource &source, QString &error)
{
    if (!(g_DrawingWriters.*Writer)) {
        error = QStringLiteral("эта выгрузка рисует, а рисование в этой программе не подключено");
        return false;
    }
    return (g_DrawingWriters.*Writer)(out, source, error);
}

// The examinations' norms, dated today.
bool WriteNorms(const QString &out, const TExportSource &source, QString &error)
{
    const std::string text =
        NormFileText(BuildNorms(source.Examinations, QDate::currentDate().toString(Qt::ISODate).toStdString()));
    return WriteOutput(out, QByteArray(text.data(), static_cast<qsizetype>(text.size())), error);
}

// Values follow TExport's field order. The last one, DrawsNothing, is left out of the WriteDrawn
// rows and so stays false there; a new writer that needs no fonts or pictures has to set it. The
// number of rows depends on the build's macros.
const TExport Table[] = {
    {"Pdf", "--pdf", "Отчёт &PDF...", "Отчёт PDF...", "Отчёт PDF об обследовании", "PDF (*.pdf)", ".pdf", true,
     WriteDrawn<&TDrawingWriters::Pdf>},
#if defined(TORVEL_SVG_CHARTS)
    {"Charts", nullptr, "&Графики (SVG, PNG)...", "Графики в файл...", "Графики: рисунок SVG или PNG",
     "SVG (*.svg);;PNG (*.png)", "-доли.svg", true, WriteDrawn<&TDrawingWriters::Charts>},
#else
    // Without Qt Svg: PNG only; a name ending in .svg is refused with the reason.
    {"Charts", nullptr, "&Графики (PNG)...", "Графики в файл...", "Графики: рисунок PNG", "PNG (*.png)", "-доли.png",
     true, WriteDrawn<&TDrawingWriters::Charts>},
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
     "группа.pdf", false, WriteDrawn<&TDrawingWriters::GroupPdf>},
    {"Norms", "--save-norms", "Сохранить &нормы...", "Нормы...", "Файл норм группы", "Нормы (*.txt)", "нормы.txt",
     false, WriteNorms, true},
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

// Replaces all three writers at once; a member left null makes its export refuse with the reason
// given in WriteDrawn.
void SetDrawingWriters(const TDrawingWriters &writers)
{
    g_DrawingWriters = writers;
}

// The span views a static array, so it and pointers to its rows stay valid while the program runs.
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
        // The null test comes first because Charts has no option; such a row is never matched, not
        // even by an empty string.
        if (e.Option && option == QLatin1String(e.Option))
            return &e;
    }
    return nullptr;
}

bool IsCsvExport(const TExport &what)
{
    // Judged by the proposed file name's ending, case-sensitively: "баллы.csv" counts, "баллы.sav"
    // doesn't. A new CSV row must keep that ending to be recognised. The names hold Cyrillic,
    // hence fromUtf8.
    return QString::fromUtf8(what.FileName).endsWith(QLatin1String(".csv"));
}

QString KeptRecordText(const QString &path)
{
    return QStringLiteral("«%1» - файл результатов; он не будет перезаписан.").arg(QDir::toNativeSeparators(path));
}
