#include "report/ReportPdf.h"

#include "report/Charts.h"
#include "report/GroupReport.h"
#include "report/ProfileTexts.h"
#include "report/VerdictLook.h"
#include "profile/FactorLabels.h"
#include "profile/GroupText.h"
#include "profile/Profile.h"
#include "records/RecordReader.h"
#include "survey/SurveyTexts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <functional>
#include <numeric>

namespace {

constexpr int Resolution = 300; // dots per inch of a PDF page's coordinates
constexpr double MarginMm = 15.0;
constexpr double FooterMm = 7.0;  // the line under each page: code, date, page number

// The dots per inch of the device the pages are laid down on now: the PDF's,
// or a printer's own.
double g_resolution = Resolution;

double Mm(double mm)
{
    return mm * g_resolution / 25.4;
}

// Lays text, tables and charts down the page, beginning a new page when the
// next piece would not fit.
class TPageFlow
{
public:
    TPageFlow(QPagedPaintDevice &device, QPainter &painter)
        : m_device(device)
        , m_painter(painter)
        , m_page(QRectF(0, 0, Mm(210 - 2 * MarginMm), Mm(297 - 2 * MarginMm - FooterMm)))
        , m_y(0)
    {
    }

    // The line at the foot of every page of an examination's set.
    void Footer(const QString &left, int total)
    {
        m_footer = left;
        m_total = total;
    }

    // The next examination's set begins on a page of its own, numbered from 1.
    void NewSet()
    {
        m_device.newPage();
        m_y = 0;
        m_number = 1;
    }

    // Ends the last page; returns the pages of the last set.
    int Finish()
    {
        PageEnd();
        return m_number;
    }

    double Width() const { return m_page.width(); }

    void Space(double mm) { m_y += Mm(mm); }

    void Text(const QString &text, double points, bool bold = false)
    {
        UseFont(points, bold);
        const QRectF box(0, 0, m_page.width(), 1e6);
        const QRectF used = m_painter.boundingRect(box, Qt::TextWordWrap, text);
        Fit(used.height());
        m_painter.drawText(QRectF(0, m_y, m_page.width(), used.height()), Qt::TextWordWrap, text);
        m_y += used.height();
    }

    // A table: relative column widths, an optional header row repeated on
    // each page, cells wrapped to their column. Column 0 and any column in
    // `leftColumns` are aligned left, the rest centred.
    void Table(const std::vector<double> &widths, const QStringList &header, const std::vector<QStringList> &rows,
               double points, const std::vector<int> &leftColumns = {0})
    {
        const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
        std::vector<double> columns;
        columns.reserve(widths.size());
        for (double w : widths)
            columns.push_back(m_page.width() * w / total);
        const auto rowHeight = [&](const QStringList &row) {
            double height = 0;
            for (qsizetype c = 0; c < row.size(); ++c) {
                const QRectF used = m_painter.boundingRect(
                    QRectF(0, 0, columns[static_cast<std::size_t>(c)] - 2 * Pad(), 1e6), Qt::TextWordWrap, row[c]);
                height = std::max(height, used.height());
            }
            return height + 2 * Pad();
        };
        const auto drawRow = [&](const QStringList &row, bool bold, double height) {
            UseFont(points, bold);
            double x = 0;
            for (qsizetype c = 0; c < row.size(); ++c) {
                const double w = columns[static_cast<std::size_t>(c)];
                const QRectF cell(x, m_y, w, height);
                if (bold)
                    m_painter.fillRect(cell, QColor(0xee, 0xee, 0xee));
                m_painter.setPen(QPen(QColor(0x99, 0x99, 0x99), Mm(0.15)));
                m_painter.drawRect(cell);
                m_painter.setPen(Qt::black);
                const bool left = std::find(leftColumns.begin(), leftColumns.end(), c) != leftColumns.end();
                m_painter.drawText(cell.adjusted(Pad(), Pad(), -Pad(), -Pad()),
                                   Qt::TextWordWrap | Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignHCenter),
                                   row[c]);
                x += w;
            }
            m_y += height;
        };
        UseFont(points, true);
        const double headerHeight = header.isEmpty() ? 0 : rowHeight(header);
        UseFont(points, false);
        bool headerDrawn = false;
        for (const QStringList &row : rows) {
            UseFont(points, false);
            const double height = rowHeight(row);
            if (m_y + height + (headerDrawn ? 0 : headerHeight) > m_page.height()) {
                NewPage();
                headerDrawn = false;
            }
            if (!headerDrawn && !header.isEmpty()) {
                drawRow(header, true, headerHeight);
            }
            headerDrawn = true;
            drawRow(row, false, height);
        }
    }

    // A verdict: a box in the verdict's colours with the part and its
    // verdict, the reasons beside it, all on one page.
    void Verdict(const QString &part, TVerdictLevel level, const QString &reasons, double points)
    {
        const double boxWidth = Mm(56);
        const double gap = Mm(2);
        UseFont(points, false);
        const QRectF used = m_painter.boundingRect(QRectF(0, 0, m_page.width() - boxWidth - gap, 1e6),
                                                   Qt::TextWordWrap, reasons);
        const QString badge = part + QLatin1Char('\n') + VerdictText(level);
        UseFont(points + 1, true);
        const QRectF badgeUsed =
            m_painter.boundingRect(QRectF(0, 0, boxWidth - 2 * Pad(), 1e6), Qt::AlignCenter | Qt::TextWordWrap, badge);
        const double height = std::max(used.height(), badgeUsed.height()) + 2 * Pad();
        Fit(height);
        const QRectF box(0, m_y, boxWidth, height);
        m_painter.fillRect(box, VerdictFill(level));
        m_painter.setPen(QPen(VerdictInk(level), Mm(0.4)));
        m_painter.drawRect(box);
        m_painter.drawText(box.adjusted(Pad(), Pad(), -Pad(), -Pad()), Qt::AlignCenter | Qt::TextWordWrap, badge);
        UseFont(points, false);
        m_painter.drawText(QRectF(boxWidth + gap, m_y + Pad(), m_page.width() - boxWidth - gap, used.height()),
                           Qt::TextWordWrap, reasons);
        m_y += height + Mm(1);
    }

    void Chart(TChartKind kind, const TShareChartData &data, double widthMm, double heightMm)
    {
        Fit(Mm(heightMm));
        const double width = std::min(Mm(widthMm), m_page.width());
        PaintChart(m_painter, QRectF((m_page.width() - width) / 2, m_y, width, Mm(heightMm)), kind, data);
        m_y += Mm(heightMm);
    }

    // A picture `heightMm` high across the page, painted by `paint` into its rectangle.
    void Picture(double heightMm, const std::function<void(QPainter &, const QRectF &)> &paint)
    {
        Fit(Mm(heightMm));
        paint(m_painter, QRectF(0, m_y, m_page.width(), Mm(heightMm)));
        m_y += Mm(heightMm);
    }

    void Fit(double height)
    {
        if (m_y > 0 && m_y + height > m_page.height())
            NewPage();
    }

private:
    static double Pad() { return Mm(0.8); }

    void UseFont(double points, bool bold)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(points);
        font.setBold(bold);
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
    }

    void NewPage()
    {
        PageEnd();
        m_device.newPage();
        m_y = 0;
        ++m_number;
    }

    void PageEnd()
    {
        UseFont(7, false);
        m_painter.setPen(QColor(0x44, 0x44, 0x44));
        const QRectF line(0, m_page.height() + Mm(FooterMm - 4), m_page.width(), Mm(4));
        m_painter.drawLine(line.topLeft(), line.topRight());
        m_painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, m_footer);
        const QString number = m_total > 0 ? QStringLiteral("стр. %1 из %2").arg(m_number).arg(m_total)
                                           : QStringLiteral("стр. %1").arg(m_number);
        m_painter.drawText(line, Qt::AlignRight | Qt::AlignBottom, number);
        m_painter.setPen(Qt::black);
    }

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    QRectF m_page;
    double m_y;
    QString m_footer;
    int m_total = 0;
    int m_number = 1;
};

// A title stays on the page of what follows it (`keepMm` of it at least).
void Section(TPageFlow &flow, const QString &title, double keepMm = 20)
{
    flow.Space(4);
    flow.Fit(Mm(keepMm + 8));
    flow.Text(title, 11, true);
    flow.Space(1.5);
}

// Labelled fields (the date, the code, the norms' N) as a table of two
// columns, both aligned left, in `points`.
void FieldTable(TPageFlow &flow, const std::vector<TLabelledText> &fields, double points)
{
    std::vector<QStringList> rows;
    rows.reserve(fields.size());
    for (const TLabelledText &field : fields)
        rows.push_back({Q(field.Label), Q(field.Value)});
    flow.Table({1, 2.2}, {}, rows, points, {0, 1});
}

// The subject against the loaded norms: per part the share, z, sten and
// percentile rank of each factor, the norms' date and N, the notes.
void LayNormScores(TPageFlow &flow, const TNormScoresText &norms)
{
    Section(flow, Q(norms.Title), 60);
    FieldTable(flow, norms.Header, 8);
    for (const TProfileTable &table : norms.Tables) {
        flow.Space(2);
        flow.Fit(Mm(60));
        flow.Text(Q(table.Title), 9, true);
        flow.Space(1);
        QStringList columns = Heads(table);
        std::vector<QStringList> rows = Cells(table);
        // The factor's label second, after its number, as in the scores table.
        columns.move(columns.size() - 1, 1);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            rows[r].move(rows[r].size() - 1, 1);
            if (rows.size() == ProfileFactors)
                rows[r][1] = Q(FactorLabel(static_cast<int>(r) + 1));
        }
        std::vector<double> widths(static_cast<std::size_t>(columns.size()), 1.0);
        widths[0] = 0.6;
        widths[1] = 2.6;
        flow.Table(widths, columns, rows, 7.5, {1});
    }
    flow.Space(1);
    for (const TPhrase &note : norms.Notes)
        flow.Text(Text(note), 7);
}

// One examination's pages, from the top of a page.
void LayReport(TPageFlow &flow, const TExamination &examination, const TProfile &profile,
               const TVerdictThresholds &thresholds, const TNormScoresText *norms)
{
    const TProfileText text = BuildProfileText(examination, profile, thresholds);
    flow.Text(Q(text.Title), 15, true);
    flow.Text(QStringLiteral("%1: %2").arg(Q(text.File.Label), QFileInfo(Q(text.File.Value)).fileName()), 8);
    flow.Space(3);
    // First what the examiner must know before reading any figure.
    flow.Text(Q(text.VerdictTitle), 11, true);
    flow.Space(1.5);
    for (const TPartVerdictText &part : text.Verdicts)
        flow.Verdict(Q(part.Part), part.Level, Texts(part.Reasons).join(QStringLiteral(";\n")), 8.5);
    flow.Text(Text(text.VerdictThresholds), 7);
    flow.Space(3);
    FieldTable(flow, text.Header, 9);

    Section(flow, Q(text.Scores.Title));
    // The factor's label second, after its number; the full texts follow the table.
    QStringList columns = Heads(text.Scores);
    columns.move(columns.size() - 1, 1);
    std::vector<QStringList> rows = Cells(text.Scores);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].move(rows[r].size() - 1, 1);
        rows[r][1] = Q(FactorLabel(static_cast<int>(r) + 1));
    }
    flow.Table({0.6, 2.6, 0.8, 1, 0.9, 1, 0.8, 1, 0.9, 1, 1.1, 1}, columns, rows, 7, {1});
    flow.Space(1);
    flow.Text(Text(text.ScoreNote), 7);
    flow.Space(1.5);
    std::vector<QStringList> key;
    for (int f = 1; f <= ProfileFactors; ++f)
        key.push_back({QStringLiteral("%1. %2").arg(f).arg(Q(FactorLabel(f))), FactorText(f)});
    flow.Table({1.6, 6}, {QStringLiteral("Фактор (краткое название)"), QStringLiteral("Текст фактора в опроснике")}, key,
               6.5, {0, 1});

    if (norms)
        LayNormScores(flow, *norms);

    Section(flow, Q(text.PatternsTitle));
    std::vector<QStringList> patterns;
    for (const TPartLines &part : text.Patterns)
        patterns.push_back({Q(part.Part), Texts(part.Lines).join(QLatin1Char('\n'))});
    flow.Table({1, 6}, {}, patterns, 8, {0, 1});

    if (!text.Comparison.empty()) {
        Section(flow, Q(text.ComparisonTitle));
        for (const TPhrase &line : text.Comparison)
            flow.Text(Text(line), 9);
    }

    const TShareChartData chart = ChartDataOf(profile);
    for (TChartKind kind : ChartKinds) {
        const bool grid = kind == TChartKind::Grid;
        Section(flow, ChartTitle(kind), grid ? 125 : 95);
        flow.Chart(kind, chart, grid ? 125 : 180, grid ? 125 : 95);
    }
    flow.Text(QStringLiteral("Номера и краткие названия факторов - как в таблице баллов; полные тексты - под ней."), 7);

    Section(flow, Q(text.Consistency.Title));
    flow.Table({5, 3, 3}, Heads(text.Consistency), Cells(text.Consistency), 7.5);
    flow.Space(1);
    for (const TPhrase &note : text.ConsistencyNotes)
        flow.Text(Text(note), 7);

    for (const TProfileTable &matrix : text.Matrices) {
        Section(flow, Q(matrix.Title), 80);
        flow.Table(std::vector<double>(13, 1.0), Heads(matrix), Cells(matrix), 8, {});
    }
}

// The subject's code and the date, at the foot of each page of the examination's set.
QString FooterText(const TExamination &examination)
{
    return QStringLiteral("%1    код: %2    дата: %3")
        .arg(Q(SurveyText::ApplicationTitle), Q(StoredText(examination.SubjectCode)), Q(StoredText(examination.DateText)));
}

// Every set laid down `device`, each with its footer; `totals` are the sets'
// page counts for "стр. N из M" (empty: not known yet). Returns the counts.
std::vector<int> LayReports(QPagedPaintDevice &device, const std::vector<TReportPages> &reports,
                            const TVerdictThresholds &thresholds, const std::vector<int> &totals)
{
    g_resolution = device.logicalDpiY();
    std::vector<int> pages;
    QPainter painter(&device);
    TPageFlow flow(device, painter);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (i > 0) {
            pages.push_back(flow.Finish());
            flow.NewSet();
        }
        flow.Footer(FooterText(*reports[i].Examination), i < totals.size() ? totals[i] : 0);
        LayReport(flow, *reports[i].Examination, *reports[i].Profile, thresholds, reports[i].Norms);
    }
    pages.push_back(flow.Finish());
    return pages;
}

void SetPageLayout(QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter));
}

// Lays the pages once on a PDF of the same pages as `device`, thrown away, so
// that the real pass can say how many there are; returns what `lay` counted.
template <typename TLay>
auto CountPages(const QPagedPaintDevice &device, const TLay &lay)
{
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    QPdfWriter counter(&scratch);
    counter.setResolution(device.logicalDpiY());
    SetPageLayout(counter);
    return lay(counter);
}

// A PDF of A4 pages at the report's resolution, with its title, painted by `paint`.
template <typename TPaint>
QByteArray WritePdf(const QString &title, const TPaint &paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(Resolution);
        SetPageLayout(writer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("torvel12-report"));
        paint(writer);
    }
    return bytes;
}

} // namespace

void PaintReports(QPagedPaintDevice &device, const std::vector<TReportPages> &reports,
                  const TVerdictThresholds &thresholds)
{
    if (reports.empty())
        return;
    // A first pass on a PDF of the same pages counts each set's pages.
    const std::vector<int> totals =
        CountPages(device, [&](QPagedPaintDevice &counter) { return LayReports(counter, reports, thresholds, {}); });
    LayReports(device, reports, thresholds, totals);
}

QByteArray ReportPdf(const std::vector<TReportPages> &reports, const TVerdictThresholds &thresholds)
{
    const TExamination &first = *reports.front().Examination;
    const QString title = reports.size() == 1
                              ? QStringLiteral("%1: %2").arg(Q(SurveyText::ApplicationTitle), Q(StoredText(first.SubjectCode)))
                              : QStringLiteral("%1: обследований %2").arg(Q(SurveyText::ApplicationTitle)).arg(reports.size());
    return WritePdf(title, [&](QPdfWriter &writer) { PaintReports(writer, reports, thresholds); });
}

QByteArray ReportPdf(const TExamination &examination, const TProfile &profile, const TVerdictThresholds &thresholds)
{
    return ReportPdf(std::vector<TReportPages>{{&examination, &profile}}, thresholds);
}

void PrepareReportPages(QPagedPaintDevice &device)
{
    SetPageLayout(device);
}

// The group report (GroupReport.h), on the same pages as the subject's.
namespace {

// A table of the text model whose rows are the twelve factors: the factor's
// label second, after its number; its full text is in the subject's report
// and the README's list.
void FactorTable(TPageFlow &flow, const TProfileTable &table, double points)
{
    QStringList columns = Heads(table);
    std::vector<QStringList> rows = Cells(table);
    const bool factors = rows.size() == ProfileFactors && columns.size() > 2;
    if (factors) {
        columns.move(columns.size() - 1, 1);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            rows[r].move(rows[r].size() - 1, 1);
            rows[r][1] = Q(FactorLabel(static_cast<int>(r) + 1));
        }
    }
    std::vector<double> widths(static_cast<std::size_t>(columns.size()), 1.0);
    if (factors) {
        widths[0] = 0.5;
        widths[1] = 2.4;
    }
    flow.Table(widths, columns, rows, points, factors ? std::vector<int>{1} : std::vector<int>{0});
}

void LayGroupReport(TPageFlow &flow, const std::vector<const TComputedGroup *> &groups)
{
    flow.Text(QStringLiteral("%1: отчёт группы").arg(Q(SurveyText::ApplicationTitle)), 15, true);
    for (const TComputedGroup *group : groups)
        flow.Text(GroupCaption(*group), 9);
    for (const TComputedGroup *group : groups) {
        const TGroupText &text = group->Text;
        Section(flow, Q(text.Title), 40);
        FieldTable(flow, text.Header, 8.5);
        for (const TPhrase &warning : text.Warnings) {
            flow.Space(1);
            flow.Text(Text(warning), 8.5, true);
        }
        for (const TProfileTable &table : text.Shares) {
            flow.Space(3);
            flow.Fit(Mm(70));
            flow.Text(Q(table.Title), 9.5, true);
            flow.Space(1);
            FactorTable(flow, table, 7);
        }
        std::vector<QStringList> parts;
        for (const TGroupPartText &part : text.Parts)
            parts.push_back({Q(part.Part), Texts(part.Lines).join(QLatin1Char('\n'))});
        if (!parts.empty()) {
            flow.Space(3);
            flow.Table({1, 6}, {}, parts, 7.5, {0, 1});
        }
    }

    for (int part = 1; part <= 2; ++part) {
        const std::optional<TGroupChartData> chart = MeansChartData(groups, part);
        if (!chart)
            continue;
        Section(flow,
                part == 1 ? QStringLiteral("Профиль группы, часть 1 (важность): средние доли и их 95 % интервалы")
                          : QStringLiteral("Профиль группы, часть 2 (выраженность): средние доли и их 95 % интервалы"),
                120);
        flow.Picture(120, [&](QPainter &painter, const QRectF &area) { PaintGroupChart(painter, area, *chart); });
    }

    if (groups.size() > 1) {
        const TGroupComparisonText comparison = BuildGroupComparisonText(
            groups[0]->Figures, groups[0]->Name.toStdString(), groups[1]->Figures, groups[1]->Name.toStdString());
        Section(flow, Q(comparison.Title), 60);
        for (const TProfileTable &table : comparison.Tables) {
            flow.Space(2);
            flow.Fit(Mm(60));
            flow.Text(Q(table.Title), 9.5, true);
            flow.Space(1);
            FactorTable(flow, table, 7);
        }
        flow.Space(1);
        for (const TPhrase &note : comparison.Notes)
            flow.Text(Text(note), 7);
    }

    const TGroupText &first = groups.front()->Text;
    if (!first.Notes.empty()) {
        Section(flow, QStringLiteral("Что значат показатели"));
        for (const TPhrase &note : first.Notes)
            flow.Text(Text(note), 7);
    }
    std::vector<QStringList> key;
    for (int f = 1; f <= ProfileFactors; ++f)
        key.push_back({QStringLiteral("%1. %2").arg(f).arg(Q(FactorLabel(f))), FactorText(f)});
    flow.Space(2);
    flow.Table({1.6, 6}, {QStringLiteral("Фактор (краткое название)"), QStringLiteral("Текст фактора в опроснике")}, key,
               6.5, {0, 1});

    for (const TComputedGroup *group : groups) {
        const TProfileTable &members = group->Text.Members;
        Section(flow, QStringLiteral("%1 - %2").arg(Q(members.Title), group->Name), 30);
        QStringList columns = Heads(members);
        std::vector<QStringList> rows = Cells(members);
        const qsizetype file = columns.indexOf(QStringLiteral("Файл"));
        if (file >= 0) {
            // The record file by its name; an anonymised group has no paths, and no such column.
            const bool anyFile = std::any_of(rows.begin(), rows.end(),
                                             [&](const QStringList &row) { return !row.value(file).isEmpty(); });
            for (QStringList &row : rows) {
                if (anyFile)
                    row[file] = QFileInfo(row[file]).fileName();
                else
                    row.removeAt(file);
            }
            if (!anyFile)
                columns.removeAt(file);
        }
        std::vector<double> widths;
        for (const QString &column : columns)
            widths.push_back(column == QStringLiteral("Файл") ? 2.6 : column == QStringLiteral("Части") ? 0.6 : 1.0);
        flow.Table(widths, columns, rows, 7.5, {0});
    }
}

QString GroupFooterText(const std::vector<const TComputedGroup *> &groups)
{
    QStringList names;
    for (const TComputedGroup *group : groups)
        names << QStringLiteral("%1 (обследований %2)").arg(group->Name).arg(group->Figures.Members.size());
    return QStringLiteral("%1    отчёт группы: %2").arg(Q(SurveyText::ApplicationTitle), names.join(QStringLiteral(", ")));
}

int LayGroupPages(QPagedPaintDevice &device, const std::vector<const TComputedGroup *> &groups, int total)
{
    g_resolution = device.logicalDpiY();
    QPainter painter(&device);
    TPageFlow flow(device, painter);
    flow.Footer(GroupFooterText(groups), total);
    LayGroupReport(flow, groups);
    return flow.Finish();
}

} // namespace

void PaintGroupReport(QPagedPaintDevice &device, const std::vector<const TComputedGroup *> &groups)
{
    if (groups.empty())
        return;
    // A first pass on a PDF of the same pages counts them, for "стр. N из M".
    const int total = CountPages(device, [&](QPagedPaintDevice &counter) { return LayGroupPages(counter, groups, 0); });
    LayGroupPages(device, groups, total);
}

QByteArray GroupReportPdf(const std::vector<const TComputedGroup *> &groups)
{
    return WritePdf(QStringLiteral("%1: отчёт группы").arg(Q(SurveyText::ApplicationTitle)),
                    [&](QPdfWriter &writer) { PaintGroupReport(writer, groups); });
}
