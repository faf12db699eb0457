#include "report/ReportPdf.h"

#include "report/Charts.h"
#include "report/ProfileTexts.h"
#include "report/VerdictLook.h"
#include "profile/Profile.h"
#include "records/RecordReader.h"
#include "survey/SurveyTexts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <numeric>

namespace {

constexpr int Resolution = 300; // dots per inch of the page's coordinates
constexpr double MarginMm = 15.0;

double Mm(double mm)
{
    return mm * Resolution / 25.4;
}

// Lays text, tables and charts down the page, beginning a new page when the
// next piece would not fit.
class TPageFlow
{
public:
    TPageFlow(QPdfWriter &writer, QPainter &painter)
        : m_writer(writer)
        , m_painter(painter)
        , m_page(QRectF(0, 0, Mm(210 - 2 * MarginMm), Mm(297 - 2 * MarginMm)))
        , m_y(0)
    {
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
        m_writer.newPage();
        m_y = 0;
    }

    QPdfWriter &m_writer;
    QPainter &m_painter;
    QRectF m_page;
    double m_y;
};

// A title stays on the page of what follows it (`keepMm` of it at least).
void Section(TPageFlow &flow, const QString &title, double keepMm = 20)
{
    flow.Space(4);
    flow.Fit(Mm(keepMm + 8));
    flow.Text(title, 11, true);
    flow.Space(1.5);
}

} // namespace

QByteArray ReportPdf(const TExamination &examination, const TProfile &profile, const TVerdictThresholds &thresholds)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(Resolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("%1: %2").arg(Q(SurveyText::ApplicationTitle), Q(StoredText(examination.SubjectCode))));
        writer.setCreator(QStringLiteral("torvel12-report"));
        QPainter painter(&writer);
        TPageFlow flow(writer, painter);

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
        std::vector<QStringList> header;
        for (const TLabelledText &field : text.Header)
            header.push_back({Q(field.Label), Q(field.Value)});
        flow.Table({1, 2.2}, {}, header, 9, {0, 1});

        Section(flow, Q(text.Scores.Title));
        // The factor's text second, after its number.
        QStringList columns = Heads(text.Scores);
        columns.move(columns.size() - 1, 1);
        std::vector<QStringList> rows = Cells(text.Scores);
        for (QStringList &row : rows)
            row.move(row.size() - 1, 1);
        flow.Table({0.6, 6.5, 0.8, 1, 0.9, 1, 0.8, 1, 0.9, 1, 1.1, 1}, columns, rows, 6.5, {1});
        flow.Space(1);
        flow.Text(Text(text.ScoreNote), 7);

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
        Section(flow, QStringLiteral("Доли факторов по частям"), 85);
        flow.Chart(TChartKind::Bars, chart, 180, 85);
        Section(flow, QStringLiteral("Важность и выраженность (доли, %)"), 105);
        flow.Chart(TChartKind::Grid, chart, 120, 105);
        flow.Text(QStringLiteral("Номера факторов - как в таблице баллов."), 7);

        Section(flow, Q(text.Consistency.Title));
        flow.Table({5, 3, 3}, Heads(text.Consistency), Cells(text.Consistency), 7.5);

        for (const TProfileTable &matrix : text.Matrices) {
            Section(flow, Q(matrix.Title), 80);
            flow.Table(std::vector<double>(13, 1.0), Heads(matrix), Cells(matrix), 8, {});
        }
    }
    return bytes;
}
