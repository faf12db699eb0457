/*
 * Gives charts with one row per factor their common texts, pens, fonts and measures. Lengths are
 * multiples of a unit u, such as RowsUnit derives from the area, and RowsPlot uses it with the
 * measured row labels to find the rectangle left for plotting.
 */
#include "report/ChartCommon.h"

#include "platform/QtText.h"
#include "profile/FactorLabels.h"
#include "profile/Profile.h"

#include <algorithm>
#include <cmath>

QString ChartNumber(double value, int decimals, TFigureStyle style)
{
    return Q(FigureText({value, decimals, style, {}}));
}

QString RowLabel(int factor)
{
    return QStringLiteral("%1. %2").arg(factor).arg(Q(FactorLabel(factor)));
}

QString EqualShareText()
{
    return QStringLiteral("равная доля %1 %").arg(ChartNumber(EqualShare, 2));
}

QPen ChartPen(const QColor &colour, double width, Qt::PenStyle style)
{
    QPen pen(colour, width, style);
    // A flat cap ends the stroke exactly at its end points; Qt's default square cap would run past
    // them.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QFont ChartFont(double pixels)
{
    QFont font;
    // Qt refuses a pixel size of zero or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    return font;
}

QFontMetricsF ChartMetrics(const QFont &font, const QPaintDevice *device)
{
    return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

double ChartTextWidth(const QFontMetricsF &metrics, const QString &text)
{
    return std::ceil(metrics.horizontalAdvance(text)) + 1;
}

double TickStep(double span, double length, double textLength)
{
    // The smallest listed step whose ticks lie at least textLength apart: span 20 over length 200
    // with texts 35 wide gives 10, 20, then 40, so 4.
    for (double step : {1.0, 2.0, 4.0, 5.0, 10.0, 20.0, 50.0}) {
        if (length * step / span >= textLength)
            return step;
    }
    return span;
}

QRectF RowsPlot(const QRectF &area, double top, double tickWidth, double u, const QFontMetricsF &metrics)
{
    const double h = metrics.height();
    double labelWidth = 0;
    for (int f = 1; f <= ProfileFactors; ++f)
        labelWidth = std::max(labelWidth, ChartTextWidth(metrics, RowLabel(f)));
    const double left = area.left() + 0.5 * u + labelWidth + 0.5 * u;
    // Leaves at least half a tick text's width beyond the scale's end.
    const double right = area.right() - std::max(u, tickWidth / 2 + 0.3 * u);
    const double bottom = area.bottom() - 0.3 * u - 2 * h - 0.4 * u;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

double RowsUnit(const QRectF &area)
{
    // An area of 460 by 520 gives min(10, 20) = 10.
    return std::max(1.0, std::min(area.width() / 46.0, area.height() / 26.0));
}

void DrawLines(QPainter &painter, const QPen &pen, const std::vector<QLineF> &lines)
{
    painter.setPen(pen);
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}
