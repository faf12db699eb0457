/*
 * Draws series of percentages, one row per factor, in two steps: a layout pass computes lines,
 * boxes, dots and labels, and a paint pass draws them without measuring anything again. Legend and
 * Lay fill the layout held by the maker and return false when the chart does not fit at the unit
 * tried. Lengths derive from that unit and the text height, and stroke widths are kept as
 * multiples of the unit until painting. The widget lays the chart out anew at each paint, so it
 * follows the widget's size.
 */
#include "report/GroupCharts.h"

#include "report/ChartCommon.h"

#include <QFontInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using TMaker = TChartMaker<TGroupChartLayout>;

double AxisTop(const TGroupChartData &data)
{
    double top = 16.0;
    for (const TGroupSeries &series : data.Series) {
        for (double v : series.Value)
            top = std::max(top, v);
        if (series.High) {
            for (double v : *series.High)
                top = std::max(top, v);
        }
    }
    return std::ceil(top / 2.0) * 2.0;
}

// The legend from the area's top, item after item on as many lines as the
// width needs; false when an item is wider than the area.
bool Legend(TMaker &maker, const TGroupChartData &data, double &bottom)
{
    TGroupChartLayout &layout = maker.Layout();
    const QRectF &area = maker.Area();
    const double u = maker.U();
    const double h = maker.H();
    const double left = area.left() + u;
    double x = left;
    double y = area.top() + 0.3 * u;
    struct TItem
    {
        QString Text;
        QColor Colour;
        TGroupSeriesLook Look;
        int Line;
    };
    std::vector<TItem> items;
    for (const TGroupSeries &series : data.Series) {
        if (series.InLegend)
            items.push_back({series.Name, series.Colour, series.Look, 0});
    }
    // The equal share comes last, whatever the series. Its Line of 1 makes the painter draw a
    // dashed sample and ignore the look given here.
    items.push_back({EqualShareText(), EqualShareColour, glMean, 1});
    for (const TItem &item : items) {
        const double width = 2.0 * u + maker.Width(item.Text);
        if (width > area.width() - 2 * u)
            return false;
        // An item that starts a line is not moved down: the test above has shown that it fits
        // between the margins, and moving it would leave an empty line.
        if (x > left && x + width > area.right() - u) {
            x = left;
            y += 1.2 * h;
        }
        layout.Swatches.push_back({QRectF(x, y + 0.2 * h, 1.6 * u, 0.6 * h), item.Colour, item.Look, item.Line});
        maker.Add(QRectF(x + 2.0 * u, y, maker.Width(item.Text), h), item.Text, Qt::AlignLeft | Qt::AlignVCenter);
        x += width + 1.2 * u;
    }
    bottom = y + 1.2 * h;
    return true;
}

// The order matters: the legend's bottom sets where the plot may begin, and the width of the axis
// top's label goes into the plot's rectangle, so both are found before it.
bool Lay(TMaker &maker, const TGroupChartData &data)
{
    const QRectF &area = maker.Area();
    TGroupChartLayout &layout = maker.Layout();
    const double u = maker.U();
    const double h = maker.H();

    double legendBottom = 0;
    if (!Legend(maker, data, legendBottom))
        return false;
    const double top = AxisTop(data);
    const double tickWidth = maker.Width(ChartNumber(top, 0));
    layout.Plot = RowsPlot(area, legendBottom + 0.5 * u, tickWidth, u, maker.Metrics());
    const QRectF plot = layout.Plot;
    const double band = plot.height() / ProfileFactors;
    // A row must hold its one-line label with a tenth to spare.
    if (band < 1.1 * h || plot.width() < 6 * u)
        return false;
    int lanes = 1;
    // Lanes count from 0, so the highest number decides how many there are. Series with the same
    // lane are drawn over each other, and an unused number leaves a gap.
    for (const TGroupSeries &series : data.Series)
        lanes = std::max(lanes, series.Lane + 1);
    // The lanes share 84% of the band, which leaves 8% free above and below. A band of 50 with two
    // lanes gives lanes of 21, starting 4 and 25 below its top.
    const double lane = 0.84 * band / lanes;
    // Values outside the axis are drawn at its nearer end, so a lower interval end below zero
    // stops at the left edge. The axis top is at least 16, so the division never meets zero.
    const auto xOf = [&](double v) { return plot.left() + plot.width() * std::clamp(v, 0.0, top) / top; };

    const double step = TickStep(top, plot.width(), tickWidth + 0.8 * u);
    // Each tick is computed from its index, so rounding errors do not add up; the small tolerance
    // keeps a last tick that should fall exactly on the top.
    for (int k = 0; k * step <= top + 1e-9; ++k) {
        const double v = k * step;
        const double x = xOf(v);
        layout.Grid.push_back(QLineF(x, plot.top(), x, plot.bottom()));
        const QString text = ChartNumber(v, 0);
        const double w = maker.Width(text);
        maker.Add(QRectF(x - w / 2, plot.bottom() + 0.2 * u, w, h), text, Qt::AlignCenter);
    }
    const QString title = QStringLiteral("доля, %");
    const double titleWidth = maker.Width(title);
    // The tick labels end 0.2 u + h below the plot, so the title starts 0.2 u under them.
    maker.Add(QRectF(plot.center().x() - titleWidth / 2, plot.bottom() + 0.4 * u + h, titleWidth, h), title,
              Qt::AlignCenter);
    layout.Axes.push_back(QLineF(plot.bottomLeft(), plot.bottomRight()));
    layout.Axes.push_back(QLineF(plot.topLeft(), plot.bottomLeft()));
    layout.EqualShare.push_back(QLineF(xOf(EqualShare), plot.top(), xOf(EqualShare), plot.bottom()));

    // The second limit keeps a dot's diameter within 0.8 of its lane, however thin the lanes get.
    layout.DotRadius = std::min(0.32 * u, 0.4 * lane);
    // The bands first, the bars over them, then the strokes and the dots over all.
    std::vector<TGroupChartLayout::TBox> bands;
    std::vector<TGroupChartLayout::TBox> bars;
    for (int f = 1; f <= ProfileFactors; ++f) {
        const auto i = static_cast<std::size_t>(f - 1);
        const double rowTop = plot.top() + band * (f - 1);
        const QString text = RowLabel(f);
        const double w = maker.Width(text);
        maker.Add(QRectF(plot.left() - 0.5 * u - w, rowTop + band / 2 - h / 2, w, h), text,
                  Qt::AlignRight | Qt::AlignVCenter);
        for (const TGroupSeries &series : data.Series) {
            const double laneTop = rowTop + 0.08 * band + lane * series.Lane;
            const double centre = laneTop + lane / 2;
            const double x = xOf(series.Value[i]);
            // An interval needs both ends. With only one, the series is drawn by its value alone,
            // though a lone High still counts in AxisTop.
            const bool interval = series.Low && series.High;
            const double low = interval ? xOf((*series.Low)[i]) : x;
            const double high = interval ? xOf((*series.High)[i]) : x;
            switch (series.Look) {
            case glMean: {
                // The bar takes the middle 60% of the lane and the interval's end strokes 90%, so
                // they stand out beyond it: in a lane of 20, the bar runs from 4 to 16 and the
                // strokes from 1 to 19.
                bars.push_back({QRectF(QPointF(plot.left(), laneTop + 0.2 * lane), QPointF(x, laneTop + 0.8 * lane)),
                                series.Colour});
                if (interval) {
                    const QColor ink = series.Colour.darker(180);
                    layout.Strokes.push_back({QLineF(low, centre, high, centre), ink, 0.12});
                    for (double end : {low, high})
                        layout.Strokes.push_back({QLineF(end, laneTop + 0.05 * lane, end, laneTop + 0.95 * lane), ink, 0.12});
                }
                break;
            }
            case glBand: {
                QColor pale = series.Colour;
                pale.setAlpha(90);
                if (interval)
                    bands.push_back({QRectF(QPointF(low, laneTop), QPointF(high, laneTop + lane)), pale});
                // The value's stroke is drawn even when there is no interval and so no band.
                layout.Strokes.push_back({QLineF(x, laneTop, x, laneTop + lane), series.Colour.darker(150), 0.2});
                break;
            }
            case glPoint:
                layout.Dots.push_back({QPointF(x, centre), series.Colour});
                break;
            }
        }
    }
    layout.Boxes = bands;
    layout.Boxes.insert(layout.Boxes.end(), bars.begin(), bars.end());
    return true;
}

} // namespace

QColor GroupColour(int group)
{
    // Any group other than 0 gets the second colour.
    return group == 0 ? QColor(0x2f, 0x6d, 0xb5) : QColor(0xe0, 0x8a, 0x1e);
}

QColor SubjectColour()
{
    return QColor(0x20, 0x20, 0x20);
}

TGroupChartLayout LayoutGroupChart(const QRectF &area, const TGroupChartData &data, double unit,
                                   const QPaintDevice *device)
{
    // Zero or less asks for a unit derived from the area.
    if (unit <= 0)
        unit = RowsUnit(area);
    return LayOutShrinking<TGroupChartLayout>(unit, [&](double at, TGroupChartLayout &layout) {
        TMaker maker(area, at, device);
        const bool fits = Lay(maker, data);
        // The layout is handed over even when it does not fit, so a failed attempt still leaves
        // something to draw. Moving it out has to come after Lay, which fills it.
        layout = std::move(maker.Layout());
        return fits;
    });
}

void PaintGroupChart(QPainter &painter, const QRectF &area, const TGroupChartData &data, double unit)
{
    const TGroupChartLayout layout = LayoutGroupChart(area, data, unit, painter.device());
    // The unit comes from the layout, not from the argument, which may be zero: pens and fonts
    // must match the geometry.
    const double u = layout.Unit;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintGridBoxesAxes(painter, u, layout.Grid, layout.Boxes, layout.Axes);
    DrawLines(painter, ChartPen(EqualShareColour, u / 6.0, Qt::DashLine), layout.EqualShare);
    for (const TGroupChartLayout::TStroke &stroke : layout.Strokes) {
        painter.setPen(ChartPen(stroke.Colour, u * stroke.Width));
        painter.drawLine(stroke.Line);
    }
    for (const TGroupChartLayout::TDot &dot : layout.Dots) {
        painter.setPen(ChartPen(Qt::white, u / 14.0));
        painter.setBrush(dot.Colour);
        painter.drawEllipse(dot.Centre, layout.DotRadius, layout.DotRadius);
    }
    painter.setBrush(Qt::NoBrush);
    for (const TGroupChartLayout::TSwatch &swatch : layout.Swatches) {
        const QRectF &box = swatch.Box;
        if (swatch.Line == 1) {
            painter.setPen(ChartPen(swatch.Colour, u / 6.0, Qt::DashLine));
            painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
            continue;
        }
        switch (swatch.Look) {
        case glMean:
            // The sample bar fills the left two thirds and the interval line the right two thirds,
            // so they overlap in the middle as on the chart; only the right end gets a stroke.
            painter.fillRect(box.adjusted(0, 0, -box.width() / 3, 0), swatch.Colour);
            painter.setPen(ChartPen(swatch.Colour.darker(180), u * 0.12));
            painter.drawLine(QPointF(box.left() + box.width() / 3, box.center().y()),
                             QPointF(box.right(), box.center().y()));
            painter.drawLine(QPointF(box.right(), box.top()), QPointF(box.right(), box.bottom()));
            break;
        case glBand: {
            QColor pale = swatch.Colour;
            pale.setAlpha(90);
            painter.fillRect(box, pale);
            painter.setPen(ChartPen(swatch.Colour.darker(150), u * 0.2));
            painter.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
            break;
        }
        case glPoint:
            painter.setPen(ChartPen(Qt::white, u / 14.0));
            painter.setBrush(swatch.Colour);
            painter.drawEllipse(box.center(), layout.DotRadius, layout.DotRadius);
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
    for (const TChartLabel &label : layout.Labels) {
        const QFont font = ChartFont(u * label.Size);
        painter.setFont(font);
        painter.setPen(label.Colour);
        painter.drawText(label.Box, label.Flags, label.Text);
    }
    painter.restore();
}

TGroupChartView::TGroupChartView(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
    setMinimumSize(320, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TGroupChartView::SetData(const std::optional<TGroupChartData> &data, const QString &why)
{
    m_data = data;
    m_why = why;
    update();
}

void TGroupChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // QFontInfo gives a size in pixels even for a font set in points, where QFont::pixelSize() is
    // -1 and would be taken as a request for the area's own unit.
    if (m_data)
        PaintGroupChart(painter, QRectF(rect()), *m_data, QFontInfo(font()).pixelSize());
    else
        painter.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap, m_why);
}
