#pragma once

#include "profile/ProfileText.h"
#include "report/Charts.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <vector>

class QPaintDevice;

// What the profile's charts (Charts.cpp) and the group's charts
// (GroupCharts.cpp) lay out and paint alike, so that both keep one rule.

inline const QColor EqualShareColour(0xb0, 0x20, 0x20);
inline const QColor GridColour(0xdd, 0xdd, 0xdd);

// A figure of a chart (a tick, a share) as the profile's text writes it.
QString ChartNumber(double value, int decimals, TFigureStyle style = fsPlain);

// "3. label": a factor's row.
QString RowLabel(int factor);

// The legend's text of the equal share.
QString EqualShareText();

// A pen with flat ends, so that a line stops where the layout ends it.
QPen ChartPen(const QColor &colour, double width, Qt::PenStyle style = Qt::SolidLine);

// The font of a chart's text `pixels` high (at least one pixel), and its
// metrics on `device` (null: the screen's).
QFont ChartFont(double pixels);
QFontMetricsF ChartMetrics(const QFont &font, const QPaintDevice *device);

// The width a text takes in a chart: its advance, rounded up, and a pixel.
double ChartTextWidth(const QFontMetricsF &metrics, const QString &text);

// The smallest step of the ticks whose texts keep apart along `length`.
double TickStep(double span, double length, double textLength);

// The plot of a chart with a row per factor: the widest row label at its
// left, the ticks' half-width at its right, the ticks and the axis title
// under it, from `top` down. `metrics` are the text's at the unit `u`.
QRectF RowsPlot(const QRectF &area, double top, double tickWidth, double u, const QFontMetricsF &metrics);

// The text height of a chart with a row per factor, from its area.
double RowsUnit(const QRectF &area);

// Lays a chart out at `unit`, then at a smaller one until `lay` says it fits;
// at the smallest (4), what fits. `lay(unit, layout)` fills `layout`.
template <typename TLayout, typename TLay>
TLayout LayOutShrinking(double unit, const TLay &lay)
{
    for (;;) {
        TLayout layout;
        if (lay(unit, layout) || unit <= 4)
            return layout;
        unit = std::max(4.0, unit * 0.9);
    }
}

// The lines of a chart with one pen.
void DrawLines(QPainter &painter, const QPen &pen, const std::vector<QLineF> &lines);

// What lies under everything else of a chart, at the unit `u`: the grid's
// lines, the filled boxes (bars, bands: each a Box and a Colour) over them,
// and the axes over those.
template <typename TBox>
void PaintGridBoxesAxes(QPainter &painter, double u, const std::vector<QLineF> &grid, const std::vector<TBox> &boxes,
                        const std::vector<QLineF> &axes)
{
    DrawLines(painter, ChartPen(GridColour, u / 12.0), grid);
    for (const TBox &box : boxes)
        painter.fillRect(box.Box, box.Colour);
    DrawLines(painter, ChartPen(Qt::black, u / 10.0), axes);
}

// What both charts' layouts are made with: the unit, the text's metrics on
// the device, and the labels added to `TLayout` (a TChartLayout or a
// TGroupChartLayout).
template <typename TLayout>
class TChartMaker
{
public:
    TChartMaker(const QRectF &area, double unit, const QPaintDevice *device)
        : m_area(area)
        , m_device(device)
    {
        m_layout.Unit = unit;
    }

    double U() const { return m_layout.Unit; }
    double H(double size = 1) const { return Metrics(size, false).height(); }

    QFontMetricsF Metrics(double size = 1, bool bold = false) const
    {
        QFont font = ChartFont(U() * size);
        font.setBold(bold);
        return ChartMetrics(font, m_device);
    }

    double Width(const QString &text, double size = 1, bool bold = false) const
    {
        return ChartTextWidth(Metrics(size, bold), text);
    }

    TChartLabel &Add(const QRectF &box, const QString &text, int flags, const QColor &colour = Qt::black,
                     double size = 1)
    {
        m_layout.Labels.push_back({box, text, flags, colour, false, size});
        return m_layout.Labels.back();
    }

    const QRectF &Area() const { return m_area; }
    TLayout &Layout() { return m_layout; }

private:
    QRectF m_area;
    const QPaintDevice *m_device;
    TLayout m_layout;
};
