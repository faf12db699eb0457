#include "report/Charts.h"

#include "platform/QtText.h"
#include "profile/ProfileText.h"
#include "report/OutputFile.h"
#include "survey/SurveyTexts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QColor ImportanceColour(0x2f, 0x6d, 0xb5);
const QColor PresenceColour(0xe0, 0x8a, 0x1e);
const QColor EqualShareColour(0xb0, 0x20, 0x20);
const QColor GridColour(0xdd, 0xdd, 0xdd);

QString Percent(double value, int decimals)
{
    return Q(FigureText({value, decimals, fsPlain, {}}));
}

QString EqualShareText()
{
    return QStringLiteral("равная доля %1 %").arg(Percent(EqualShare, 2));
}

// The text height every length of a chart is measured in.
double UnitFor(const QRectF &area, TChartKind kind)
{
    if (kind == TChartKind::Grid)
        return std::max(1.0, std::min(area.width() / 32.0, area.height() / 30.0));
    return std::max(1.0, std::min(area.width() / 46.0, area.height() / 24.0));
}

void UseFont(QPainter &painter, double unit, bool bold = false)
{
    QFont font = painter.font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(unit))));
    font.setBold(bold);
    painter.setFont(font);
}

QPen Pen(const QColor &colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(colour, width, style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The top of the value axis: the next even percent above every share, at least 16.
double AxisTop(const TShareChartData &data)
{
    double top = 16.0;
    for (double v : data.Importance)
        top = std::max(top, v);
    if (data.Presence) {
        for (double v : *data.Presence)
            top = std::max(top, v);
    }
    return std::ceil(top / 2.0) * 2.0;
}

// A swatch and its caption at the pen position; returns where the next starts.
double LegendItem(QPainter &painter, double x, double y, double unit, const QString &text, const QColor &colour,
                  bool line)
{
    if (line) {
        painter.setPen(Pen(colour, unit / 6.0, Qt::DashLine));
        painter.drawLine(QPointF(x, y), QPointF(x + 1.6 * unit, y));
    } else {
        painter.fillRect(QRectF(x, y - 0.45 * unit, 1.6 * unit, 0.9 * unit), colour);
    }
    painter.setPen(Qt::black);
    const QRectF textBox(x + 2.0 * unit, y - unit, 1000.0 * unit, 2.0 * unit);
    QRectF used;
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text, &used);
    return used.right() + 1.2 * unit;
}

void PaintLegend(QPainter &painter, const QRectF &area, double unit, const TShareChartData &data)
{
    const double y = area.top() + 0.9 * unit;
    double x = area.left() + unit;
    x = LegendItem(painter, x, y, unit, QStringLiteral("часть 1: важность"), ImportanceColour, false);
    x = LegendItem(painter, x, y, unit,
                   data.Presence ? QStringLiteral("часть 2: выраженность") : QStringLiteral("часть 2: нет данных"),
                   data.Presence ? PresenceColour : GridColour, false);
    LegendItem(painter, x, y, unit, EqualShareText(), EqualShareColour, true);
}

void PaintBars(QPainter &painter, const QRectF &area, const TShareChartData &data, double unit)
{
    UseFont(painter, unit);
    PaintLegend(painter, area, unit, data);

    const QRectF plot(area.left() + 3.5 * unit, area.top() + 2.6 * unit, area.width() - 4.5 * unit,
                      area.height() - 5.4 * unit);
    const double top = AxisTop(data);
    const auto yOf = [&](double v) { return plot.bottom() - plot.height() * v / top; };

    for (int tick = 0; tick <= static_cast<int>(top); tick += 2) {
        const double y = yOf(tick);
        painter.setPen(Pen(GridColour, unit / 12.0));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), y - unit, 3.0 * unit, 2.0 * unit), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(tick));
    }
    painter.save();
    painter.translate(area.left() + 0.2 * unit, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -0.2 * unit, plot.height(), 1.4 * unit), Qt::AlignCenter,
                     QStringLiteral("доля, %"));
    painter.restore();

    const double group = plot.width() / 12.0;
    const double bar = group * 0.36;
    for (int f = 0; f < 12; ++f) {
        const double centre = plot.left() + group * (f + 0.5);
        const double v1 = data.Importance[static_cast<std::size_t>(f)];
        painter.fillRect(QRectF(QPointF(centre - bar, yOf(v1)), QPointF(centre, plot.bottom())), ImportanceColour);
        if (data.Presence) {
            const double v2 = (*data.Presence)[static_cast<std::size_t>(f)];
            painter.fillRect(QRectF(QPointF(centre, yOf(v2)), QPointF(centre + bar, plot.bottom())), PresenceColour);
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(centre - group / 2, plot.bottom() + 0.2 * unit, group, 1.3 * unit), Qt::AlignCenter,
                         QString::number(f + 1));
    }
    painter.setPen(Pen(Qt::black, unit / 10.0));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRectF(plot.left(), plot.bottom() + 1.4 * unit, plot.width(), 1.3 * unit), Qt::AlignCenter,
                     QStringLiteral("фактор"));

    painter.setPen(Pen(EqualShareColour, unit / 6.0, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), yOf(EqualShare)), QPointF(plot.right(), yOf(EqualShare)));
}

// Factors at the same spot share one label ("3, 7"), so no number hides another.
struct TSpot
{
    QPointF Centre;
    QStringList Factors;
};

void PaintGrid(QPainter &painter, const QRectF &area, const TShareChartData &data, double unit)
{
    UseFont(painter, unit);
    const double side = std::min(area.width() - 4.5 * unit, area.height() - 4.5 * unit);
    const QRectF plot(area.left() + 3.5 * unit + (area.width() - 4.5 * unit - side) / 2, area.top() + unit, side,
                      side);
    const double top = AxisTop(data);
    const auto xOf = [&](double v) { return plot.left() + plot.width() * v / top; };
    const auto yOf = [&](double v) { return plot.bottom() - plot.height() * v / top; };

    for (int tick = 0; tick <= static_cast<int>(top); tick += 2) {
        painter.setPen(Pen(GridColour, unit / 12.0));
        painter.drawLine(QPointF(xOf(tick), plot.top()), QPointF(xOf(tick), plot.bottom()));
        painter.drawLine(QPointF(plot.left(), yOf(tick)), QPointF(plot.right(), yOf(tick)));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(plot.left() - 3.2 * unit, yOf(tick) - unit, 3.0 * unit, 2.0 * unit),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(tick));
        painter.drawText(QRectF(xOf(tick) - 1.5 * unit, plot.bottom() + 0.2 * unit, 3.0 * unit, 1.3 * unit),
                         Qt::AlignCenter, QString::number(tick));
    }
    painter.setPen(Pen(Qt::black, unit / 10.0));
    painter.drawRect(plot);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 1.4 * unit, plot.width(), 1.3 * unit), Qt::AlignCenter,
                     QStringLiteral("важность (часть 1), %"));
    painter.save();
    painter.translate(plot.left() - 3.4 * unit, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -0.2 * unit, plot.height(), 1.4 * unit), Qt::AlignCenter,
                     QStringLiteral("выраженность (часть 2), %"));
    painter.restore();

    painter.setPen(Pen(EqualShareColour, unit / 6.0, Qt::DashLine));
    painter.drawLine(QPointF(xOf(EqualShare), plot.top()), QPointF(xOf(EqualShare), plot.bottom()));
    painter.drawLine(QPointF(plot.left(), yOf(EqualShare)), QPointF(plot.right(), yOf(EqualShare)));
    painter.setPen(EqualShareColour);
    painter.drawText(QRectF(xOf(EqualShare) + 0.3 * unit, plot.top() + 0.2 * unit, plot.width(), 1.3 * unit),
                     Qt::AlignLeft | Qt::AlignTop, EqualShareText());

    if (!data.Presence) {
        const QString text = Q(PartTwoNotTakenText);
        QRectF box = painter.boundingRect(plot, Qt::AlignCenter, text);
        box.adjust(-0.5 * unit, -0.3 * unit, 0.5 * unit, 0.3 * unit);
        painter.fillRect(box, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(plot, Qt::AlignCenter, text);
        return;
    }
    std::vector<TSpot> spots;
    for (int f = 0; f < 12; ++f) {
        const QPointF centre(xOf(data.Importance[static_cast<std::size_t>(f)]),
                             yOf((*data.Presence)[static_cast<std::size_t>(f)]));
        auto near = std::find_if(spots.begin(), spots.end(), [&](const TSpot &s) {
            return QLineF(s.Centre, centre).length() < 0.6 * unit;
        });
        if (near == spots.end())
            spots.push_back({centre, {QString::number(f + 1)}});
        else
            near->Factors << QString::number(f + 1);
    }
    const double radius = 0.35 * unit;
    for (const TSpot &spot : spots) {
        painter.setPen(Pen(Qt::black, unit / 12.0));
        painter.setBrush(ImportanceColour);
        painter.drawEllipse(spot.Centre, radius, radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(spot.Centre.x() + radius, spot.Centre.y() - 1.3 * unit, 40.0 * unit, 1.3 * unit),
                         Qt::AlignLeft | Qt::AlignBottom, spot.Factors.join(QStringLiteral(", ")));
    }
}

} // namespace

TShareChartData ChartDataOf(const TProfile &profile)
{
    TShareChartData data;
    data.Importance = profile.PartOne.Scores.Shares;
    if (profile.PartTwo)
        data.Presence = profile.PartTwo->Scores.Shares;
    return data;
}

void PaintChart(QPainter &painter, const QRectF &area, TChartKind kind, const TShareChartData &data, double unit)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (unit <= 0)
        unit = UnitFor(area, kind);
    if (kind == TChartKind::Bars)
        PaintBars(painter, area, data, unit);
    else
        PaintGrid(painter, area, data, unit);
    painter.restore();
}

double PaintFactorKey(QPainter *painter, const QRectF &area, double unit)
{
    QFont font = painter ? painter->font() : QFont();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(unit))));
    const QFontMetricsF metrics(font);
    const double numberWidth = metrics.horizontalAdvance(QStringLiteral("12 ")) + 0.5 * unit;
    double y = area.top();
    for (int f = 1; f <= 12; ++f) {
        const QString text = Q(FactorTexts[f]);
        const QRectF textBox(area.left() + numberWidth, y, area.width() - numberWidth, 1e6);
        const QRectF used = metrics.boundingRect(textBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        if (painter) {
            painter->save();
            painter->setFont(font);
            painter->setPen(Qt::black);
            painter->drawText(QRectF(area.left(), y, numberWidth, used.height()), Qt::AlignLeft | Qt::AlignTop,
                              QString::number(f));
            painter->drawText(textBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
            painter->restore();
        }
        y += used.height() + 0.25 * unit;
    }
    return y - area.top();
}

bool SaveChartPicture(const QString &path, TChartKind kind, const TShareChartData &data, QString &error)
{
    const QSize chart = kind == TChartKind::Bars ? QSize(1600, 800) : QSize(1200, 1000);
    const double unit = 22.0;
    const QRectF keyArea(unit, chart.height() + unit, chart.width() - 2 * unit, 0);
    const int height = chart.height() + static_cast<int>(std::ceil(PaintFactorKey(nullptr, keyArea, unit) + 2 * unit));
    const auto paint = [&](QPainter &painter) {
        painter.fillRect(QRectF(0, 0, chart.width(), height), Qt::white);
        PaintChart(painter, QRectF(QPointF(0, 0), chart), kind, data);
        PaintFactorKey(&painter, keyArea, unit);
    };

    QByteArray bytes;
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(chart.width(), height));
        svg.setViewBox(QRect(0, 0, chart.width(), height));
        svg.setTitle(kind == TChartKind::Bars ? QStringLiteral("Доли факторов") : QStringLiteral("Важность и выраженность"));
        QPainter painter(&svg);
        paint(painter);
    } else {
        QImage image(chart.width(), height, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            paint(painter);
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    return WriteOutput(path, bytes, error);
}

TChartView::TChartView(TChartKind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setObjectName(kind == TChartKind::Bars ? QStringLiteral("chartBars") : QStringLiteral("chartGrid"));
    setMinimumSize(320, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TChartView::SetData(const std::optional<TShareChartData> &data)
{
    m_data = data;
    update();
}

QSize TChartView::sizeHint() const
{
    return m_kind == TChartKind::Bars ? QSize(640, 360) : QSize(420, 380);
}

void TChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // On screen the chart's text is as large as the window's, whatever the size.
    if (m_data)
        PaintChart(painter, QRectF(rect()), m_kind, *m_data, QFontInfo(font()).pixelSize());
}
