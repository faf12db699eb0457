/*
 * Lays out, paints and saves four charts of a profile's factor shares: three with a row per factor
 * and one square grid. Layout is kept apart from painting: LayoutChart picks a text height, lets
 * LayoutRows or LayoutGrid fill a TChartLayout, and tries again with smaller text while they
 * report that it does not fit. PaintChart asks for that layout with the painter's own device and
 * then draws it from the grid lines up to the texts. The widget and the picture file both go
 * through PaintChart, so they follow the same rules. An empty Presence runs through every step:
 * the charts then say that part 2 was not taken instead of showing its figures.
 */
#include "report/Charts.h"

#include "platform/QtText.h"
#include "profile/ProfileText.h"
#include "report/ChartCommon.h"
#include "report/OutputFile.h"
#include "survey/SurveyTexts.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#if defined(TORVEL_SVG_CHARTS)
#include <QSvgGenerator>
#endif

#include <algorithm>
#include <cmath>
#include <utility>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// The legend's swatches and the marks in the plot take their colour from the same constants, so a
// change here keeps the two in step. ImportanceColour also fills the points of the grid chart.
const QColor ImportanceColour(0x2f, 0x6d, 0xb5);
const QColor PresenceColour(0xe0, 0x8a, 0x1e);
const QColor DiagonalColour(0x40, 0x40, 0x40);
const QColor MoreColour(0x3a, 0x8a, 0x4a);
const QColor LessColour(0xc0, 0x50, 0x4d);
const QColor QuadrantColour(0x70, 0x70, 0x70);

// The text height every length of a chart is measured in, from its area.
double UnitFor(const QRectF &area, TChartKind kind)
{
    // The grid needs room both ways, so the tighter side decides: an area of 1200 by 1050 gives
    // min(37.5, 35) = 35. The floor of 1 keeps a tiny or empty area from giving a zero unit.
    if (kind == TChartKind::Grid)
        return std::max(1.0, std::min(area.width() / 32.0, area.height() / 30.0));
    return RowsUnit(area);
}

// The top of the share axis: the next even percent above every share, at least 16.
double AxisTop(const TShareChartData &data)
{
    // Starting at 16 keeps small shares from being stretched over the whole axis and the range
    // from being zero, which the layouts divide by. A largest share of 17.3 gives ceil(8.65) * 2 =
    // 18; one of exactly 18 stays 18.
    double top = 16.0;
    for (double v : data.Importance)
        top = std::max(top, v);
    if (data.Presence) {
        for (double v : *data.Presence)
            top = std::max(top, v);
    }
    return std::ceil(top / 2.0) * 2.0;
}

// Presence minus importance of factor `f`, counted from 1. Presence is dereferenced unchecked, so
// callers must first make sure that it is there.
double Gap(const TShareChartData &data, int f)
{
    const auto i = static_cast<std::size_t>(f - 1);
    return (*data.Presence)[i] - data.Importance[i];
}

// The factors in the order of part 1's rank: the largest share first, equal
// shares in factor order.
std::vector<int> RankOrder(const TShareChartData &data)
{
    std::vector<int> order(ProfileFactors);
    std::iota(order.begin(), order.end(), 1);
    // The sort must be stable: the list starts in factor order, and only a stable sort keeps
    // factors with equal shares that way.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return data.Importance[static_cast<std::size_t>(a - 1)] > data.Importance[static_cast<std::size_t>(b - 1)];
    });
    return order;
}

// One attempt at one unit. LayoutChart makes a new maker for each size it tries, so labels and
// lines of an attempt that did not fit never mix with the next one's.
class TLayoutMaker : public TChartMaker<TChartLayout>
{
public:
    using TChartMaker::TChartMaker;

    // A label of its own width with its box's top left at `at`.
    TChartLabel &AddAt(const QPointF &at, const QString &text, int flags, const QColor &colour = Qt::black,
                       double size = 1)
    {
        // The reference points into the layout's vector of labels, so it holds only until the next
        // label is added.
        return Add(QRectF(at, QSizeF(Width(text, size), H(size))), text, flags, colour, size);
    }

    // Line takes the values of TSwatch::Line: 0 a filled box, 1 a dashed line, 2 a dotted line.
    struct TLegendItem
    {
        QString Text;
        QColor Colour;
        int Line;
    };

    // The legend from the area's top, item after item, on as many lines as
    // the width needs; returns its bottom.
    double Legend(const std::vector<TLegendItem> &items)
    {
        const double left = Area().left() + U();
        double x = left;
        double y = Area().top() + 0.3 * U();
        const double h = H();
        for (const TLegendItem &item : items) {
            const double width = 2.0 * U() + Width(item.Text);
            // An item wraps only when something already stands on its line. One wider than the
            // whole area therefore stays where it is instead of leaving an empty line above it.
            if (x > left && x + width > Area().right() - U()) {
                x = left;
                y += 1.2 * h;
            }
            // The swatch is 1.6 units wide and the text starts at 2, which leaves 0.4 between
            // them. The swatch's height of 0.6 h, set 0.2 h down, centres it on the line of text.
            Layout().Swatches.push_back({QRectF(x, y + 0.2 * h, 1.6 * U(), 0.6 * h), item.Colour, item.Line});
            AddAt(QPointF(x + 2.0 * U(), y), item.Text, Qt::AlignLeft | Qt::AlignVCenter);
            x += width + 1.2 * U();
        }
        return y + 1.2 * h;
    }
};

// A row per factor (the profile, the ranked profile, the gap): the labels at
// the left, the value axis under the rows. Returns false when twelve rows of
// text do not fit at this unit.
bool LayoutRows(TLayoutMaker &maker, TChartKind kind, const TShareChartData &data)
{
    // Works from the top down, as each part needs the one before: the legend's bottom sets the
    // plot's top, the value range sets the tick texts, and their width sets the plot. A false
    // return makes LayoutChart try again with smaller text.
    const QRectF &area = maker.Area();
    TChartLayout &layout = maker.Layout();
    const double u = maker.U();
    const double h = maker.H();
    const bool gap = kind == TChartKind::Gap;

    std::vector<TLayoutMaker::TLegendItem> legend;
    if (gap) {
        legend = {{QStringLiteral("выражено больше, чем важно"), MoreColour, 0},
                  {QStringLiteral("выражено меньше, чем важно"), LessColour, 0}};
    } else {
        // Without part 2 its legend entry stays, but in the grid's grey and with the text that it
        // was not taken, so the reader learns why the second bars are absent.
        legend = {{QStringLiteral("часть 1: важность"), ImportanceColour, 0},
                  {data.Presence ? QStringLiteral("часть 2: выраженность") : Q(PartTwoNotTakenText),
                   data.Presence ? PresenceColour : GridColour, 0},
                  {EqualShareText(), EqualShareColour, 1}};
    }
    const double legendBottom = maker.Legend(legend);

    double lo = 0;
    double hi = AxisTop(data);
    if (gap) {
        hi = 4;
        if (data.Presence) {
            // The gap axis is symmetric, so that zero stands in the middle and both directions
            // share one scale. If the largest gap is -5.2, ceil(2.6) * 2 = 6 and the axis runs
            // from -6 to 6; it is never narrower than -4 to 4.
            for (int f = 1; f <= ProfileFactors; ++f)
                hi = std::max(hi, std::ceil(std::abs(Gap(data, f)) / 2.0) * 2.0);
        }
        lo = -hi;
    }
    const auto tickText = [&](double v) { return ChartNumber(v, 0, gap ? fsSigned : fsPlain); };
    // Only the two ends are measured, and the wider one stands for all the ticks.
    const double tickWidth = std::max(maker.Width(tickText(lo)), maker.Width(tickText(hi)));

    layout.Plot = RowsPlot(area, legendBottom + 0.5 * u, tickWidth, u, maker.Metrics(1, false));
    const QRectF plot = layout.Plot;
    const double band = plot.height() / ProfileFactors;
    // Each row must hold a line of text with a tenth to spare, or the labels of neighbouring rows
    // would run together.
    if (band < 1.1 * h || plot.width() < 6 * u)
        return false;
    const auto xOf = [&](double v) { return plot.left() + plot.width() * (v - lo) / (hi - lo); };

    const double step = TickStep(hi - lo, plot.width(), tickWidth + 0.8 * u);
    // Ticks are whole multiples of the step, so zero is always among them. From -6 to 6 with a
    // step of 4, k runs from -1 to 1 and the ticks are -4, 0 and 4. The 1e-9 saves the tick at the
    // top end when the division comes out a hair under a whole number.
    const int first = static_cast<int>(std::ceil(lo / step));
    const int last = static_cast<int>(std::floor(hi / step + 1e-9));
    for (int k = first; k <= last; ++k) {
        const double v = k * step;
        const double x = xOf(v);
        layout.Grid.push_back(QLineF(x, plot.top(), x, plot.bottom()));
        const QString text = tickText(v);
        const double w = maker.Width(text);
        maker.Add(QRectF(x - w / 2, plot.bottom() + 0.2 * u, w, h), text, Qt::AlignCenter);
    }
    const QString title = gap ? QStringLiteral("выраженность минус важность, п.п.") : QStringLiteral("доля, %");
    const double titleWidth = maker.Width(title);
    if (titleWidth > area.width() - u)
        return false;
    maker.Add(QRectF(plot.center().x() - titleWidth / 2, plot.bottom() + 0.4 * u + h, titleWidth, h), title,
              Qt::AlignCenter);

    layout.Axes.push_back(QLineF(plot.bottomLeft(), plot.bottomRight()));
    // The upright axis stands at the value 0: the plot's left edge for shares, its middle for
    // gaps.
    layout.Axes.push_back(QLineF(xOf(0), plot.top(), xOf(0), plot.bottom()));
    if (!gap)
        layout.EqualShare.push_back(QLineF(xOf(EqualShare), plot.top(), xOf(EqualShare), plot.bottom()));

    std::vector<int> order(ProfileFactors);
    std::iota(order.begin(), order.end(), 1);
    if (kind == TChartKind::Ranked)
        order = RankOrder(data);
    for (int r = 0; r < ProfileFactors; ++r) {
        const int f = order[static_cast<std::size_t>(r)];
        const auto i = static_cast<std::size_t>(f - 1);
        const double top = plot.top() + band * r;
        const double centre = top + band / 2;
        const QString text = RowLabel(f);
        const double w = maker.Width(text);
        maker.Add(QRectF(plot.left() - 0.5 * u - w, centre - h / 2, w, h), text, Qt::AlignRight | Qt::AlignVCenter);
        // Sorting the two ends keeps the box's width from being negative when a gap lies left of
        // zero.
        const auto bar = [&](double from, double to, double y, double height, const QColor &colour) {
            layout.Bars.push_back({QRectF(QPointF(xOf(std::min(from, to)), y), QPointF(xOf(std::max(from, to)), y + height)),
                                   colour});
        };
        if (gap) {
            if (data.Presence) {
                const double d = Gap(data, f);
                bar(0, d, top + 0.2 * band, 0.6 * band, d >= 0 ? MoreColour : LessColour);
            }
        } else if (data.Presence) {
            // The two bars meet at the middle of the row: the first covers 0.12 to 0.50 of the
            // band, the second 0.50 to 0.88, which leaves 0.12 free on either side.
            bar(0, data.Importance[i], top + 0.12 * band, 0.38 * band, ImportanceColour);
            bar(0, (*data.Presence)[i], top + 0.5 * band, 0.38 * band, PresenceColour);
        } else {
            bar(0, data.Importance[i], top + 0.2 * band, 0.6 * band, ImportanceColour);
        }
    }
    // The empty gap chart keeps its axis from -4 to 4 and carries the notice in the middle of the
    // plot.
    if (gap && !data.Presence) {
        const QString text = Q(PartTwoNotTakenText);
        const double w = maker.Width(text);
        if (w > plot.width())
            return false;
        maker.Add(QRectF(plot.center().x() - w / 2, plot.center().y() - h / 2, w, h), text, Qt::AlignCenter);
    }
    return true;
}

// Factors at the same spot share one point and one label ("3, 7"), so no
// number hides another.
struct TSpot
{
    QPointF Centre;
    QStringList Factors;
};

// Boxes that only touch along an edge do not count as meeting, as QRectF::intersects wants a
// shared area.
bool Meets(const QRectF &box, const std::vector<QRectF> &taken)
{
    return std::any_of(taken.begin(), taken.end(), [&](const QRectF &t) { return t.intersects(box); });
}

// Clamping each coordinate gives the point of the box closest to `p`, or `p` itself when it lies
// inside.
QPointF NearestPoint(const QRectF &box, const QPointF &p)
{
    return {std::clamp(p.x(), box.left(), box.right()), std::clamp(p.y(), box.top(), box.bottom())};
}

// Lays out the square plot and then fills it in order of priority: the points first, as the data
// fix their places, then the quadrants' names, then the points' labels. Each step must avoid what
// the earlier ones took. A false return asks for smaller text.
bool LayoutGrid(TLayoutMaker &maker, const TShareChartData &data)
{
    const QRectF &area = maker.Area();
    TChartLayout &layout = maker.Layout();
    const double u = maker.U();
    const double h = maker.H();

    const double legendBottom = maker.Legend({{EqualShareText(), EqualShareColour, 1},
                                              {QStringLiteral("выраженность = важности"), DiagonalColour, 2}});
    const double top = AxisTop(data);
    const double tickWidth = maker.Width(ChartNumber(top, 0));
    // Room at the left, from the plot outwards: 0.3 u, the tick texts, another 0.3 u, then the
    // upright title, as wide as a text is high. The label boxes below use the same distances, so
    // change them together.
    const double leftZone = 1.2 * h + tickWidth + 0.6 * u;
    const double bottomZone = 2 * h + 0.8 * u;
    // The plot is square and both axes run from 0 to the same top; only so does the line from
    // corner to corner mean that presence equals importance.
    const double side = std::min(area.width() - leftZone - u, area.bottom() - legendBottom - 0.5 * u - bottomZone);
    if (side < 8 * u)
        return false;
    const double left = area.left() + leftZone + (area.width() - leftZone - u - side) / 2;
    layout.Plot = QRectF(left, legendBottom + 0.5 * u, side, side);
    const QRectF plot = layout.Plot;
    const auto xOf = [&](double v) { return plot.left() + plot.width() * v / top; };
    // Device y grows downwards, so a larger share is subtracted from the bottom edge.
    const auto yOf = [&](double v) { return plot.bottom() - plot.height() * v / top; };

    // One step serves both axes. Tick texts stand side by side along x and one above another along
    // y, so the larger of their width and height decides.
    const double step = TickStep(top, side, std::max(tickWidth, h) + 0.8 * u);
    const int ticks = static_cast<int>(std::floor(top / step + 1e-9));
    for (int k = 0; k <= ticks; ++k) {
        const double v = k * step;
        layout.Grid.push_back(QLineF(xOf(v), plot.top(), xOf(v), plot.bottom()));
        layout.Grid.push_back(QLineF(plot.left(), yOf(v), plot.right(), yOf(v)));
        const QString text = ChartNumber(v, 0);
        const double w = maker.Width(text);
        maker.Add(QRectF(xOf(v) - w / 2, plot.bottom() + 0.2 * u, w, h), text, Qt::AlignCenter);
        // The corner's 0 is the x axis's; the y axis's would stand on it.
        if (v > 0)
            maker.Add(QRectF(plot.left() - 0.3 * u - w, yOf(v) - h / 2, w, h), text, Qt::AlignRight | Qt::AlignVCenter);
    }
    const QString xTitle = QStringLiteral("важность (часть 1), %");
    const double xw = maker.Width(xTitle);
    maker.Add(QRectF(plot.center().x() - xw / 2, plot.bottom() + 0.4 * u + h, xw, h), xTitle, Qt::AlignCenter);
    const QString yTitle = QStringLiteral("выраженность (часть 2), %");
    const double yw = maker.Width(yTitle);
    if (xw > area.width() - u || yw > plot.height())
        return false;
    // Turned a quarter to the left: its box stands upright beside the ticks.
    maker.Add(QRectF(plot.left() - 0.6 * u - tickWidth - h, plot.center().y() - yw / 2, h, yw), yTitle,
              Qt::AlignCenter)
        .Upright = true;

    layout.Axes = {QLineF(plot.topLeft(), plot.topRight()), QLineF(plot.topRight(), plot.bottomRight()),
                   QLineF(plot.bottomRight(), plot.bottomLeft()), QLineF(plot.bottomLeft(), plot.topLeft())};
    layout.EqualShare = {QLineF(xOf(EqualShare), plot.top(), xOf(EqualShare), plot.bottom()),
                         QLineF(plot.left(), yOf(EqualShare), plot.right(), yOf(EqualShare))};
    layout.Diagonal = {QLineF(plot.bottomLeft(), plot.topRight())};

    // Without part 2 there is nothing to place: the frame, the ticks and the crossing lines stay,
    // and the notice takes the place of the points.
    if (!data.Presence) {
        const QString text = Q(PartTwoNotTakenText);
        const double w = maker.Width(text);
        if (w > plot.width())
            return false;
        maker.Add(QRectF(plot.center().x() - w / 2, plot.center().y() - h / 2, w, h), text, Qt::AlignCenter);
        return true;
    }

    std::vector<TSpot> spots;
    for (int f = 1; f <= ProfileFactors; ++f) {
        const auto i = static_cast<std::size_t>(f - 1);
        const QPointF centre(xOf(data.Importance[i]), yOf((*data.Presence)[i]));
        // A factor joins the first spot whose centre is less than 0.6 u away, and that centre
        // stays where the spot's first factor put it. As 0.6 u is twice the point's radius, the
        // dots that remain do not overlap.
        auto near = std::find_if(spots.begin(), spots.end(),
                                 [&](const TSpot &s) { return QLineF(s.Centre, centre).length() < 0.6 * u; });
        if (near == spots.end())
            spots.push_back({centre, {QString::number(f)}});
        else
            near->Factors << QString::number(f);
    }
    layout.PointRadius = 0.3 * u;
    const double r = layout.PointRadius;
    std::vector<QRectF> dots;
    dots.reserve(spots.size());
    for (const TSpot &spot : spots)
        dots.push_back(QRectF(spot.Centre.x() - r, spot.Centre.y() - r, 2 * r, 2 * r));

    // Every label stays inside the plot, off the points and off every other label.
    const QRectF inside = plot.adjusted(0.15 * u, 0.15 * u, -0.15 * u, -0.15 * u);
    std::vector<QRectF> taken = dots;
    // `taken` is captured by reference, so every box added to it further down counts in the next
    // test.
    const auto fits = [&](const QRectF &box) { return inside.contains(box) && !Meets(box, taken); };

    // The quadrants' names at the plot's top and bottom edges, each in its
    // quadrant's outer corner away from the diagonal (which runs through the
    // lower left and the upper right quadrants), or beside the crossing line
    // when a point stands there.
    const double qs = 0.85;
    const double qh = maker.H(qs);
    const double middle = xOf(EqualShare);
    struct TQuadrant
    {
        QString Text;
        bool Right; // of the vertical crossing line
        bool Top;
    };
    for (const TQuadrant &q : {TQuadrant{QStringLiteral("выражено, но не важно"), false, true},
                               TQuadrant{QStringLiteral("важно и выражено"), true, true},
                               TQuadrant{QStringLiteral("не важно и не выражено"), false, false},
                               TQuadrant{QStringLiteral("важно, но не выражено"), true, false}}) {
        const double w = maker.Width(q.Text, qs);
        // Upper left and lower right: the plot's corners; upper right and lower left: beside the vertical line.
        const bool atCorner = q.Right != q.Top;
        const double x = q.Right ? (atCorner ? inside.right() - w : middle + 0.2 * u)
                                 : (atCorner ? inside.left() : middle - 0.2 * u - w);
        const double edgeY = q.Top ? inside.top() : inside.bottom() - qh;
        const double lineY = q.Top ? yOf(EqualShare) - 0.15 * u - qh : yOf(EqualShare) + 0.15 * u;
        const QRectF atEdge(x, edgeY, w, qh);
        const QRectF atLine(x, lineY, w, qh);
        // The edge is preferred, and the line is used only when the edge is blocked and the line
        // is free. When both are blocked the box is the edge's, and the test below drops the name.
        const QRectF box = fits(atEdge) || !fits(atLine) ? atEdge : atLine;
        if (!fits(box))
            continue; // no free place: the name is left out rather than printed over a point or a name
        taken.push_back(box);
        maker.Add(box, q.Text, Qt::AlignCenter, QuadrantColour, qs);
    }

    for (const TSpot &spot : spots) {
        const QString text = spot.Factors.join(QStringLiteral(", "));
        const double w = maker.Width(text);
        const QPointF c = spot.Centre;
        std::optional<QRectF> chosen;
        bool near = true;
        // Rings further and further out, eight places on each.
        for (int ring = 0; ring < 40 && !chosen; ++ring) {
            // The first ring lies 0.3 u + 0.15 u = 0.45 u from the centre, just off the dot; each
            // further one is 0.6 u wider, so the second is at 1.05 u. The places are tried in the
            // order right, left, above, below, then the corners, and the first free one wins. The
            // factor 0.7, about the sine of 45 degrees, keeps the corners at roughly the same
            // distance.
            const double d = r + 0.15 * u + ring * 0.6 * u;
            const QRectF candidates[] = {
                {c.x() + d, c.y() - h / 2, w, h},         {c.x() - d - w, c.y() - h / 2, w, h},
                {c.x() - w / 2, c.y() - d - h, w, h},     {c.x() - w / 2, c.y() + d, w, h},
                {c.x() + d * 0.7, c.y() - d * 0.7 - h, w, h}, {c.x() - d * 0.7 - w, c.y() - d * 0.7 - h, w, h},
                {c.x() + d * 0.7, c.y() + d * 0.7, w, h}, {c.x() - d * 0.7 - w, c.y() + d * 0.7, w, h},
            };
            for (const QRectF &box : candidates) {
                if (fits(box)) {
                    chosen = box;
                    // On the first two rings the label is close enough to be read with its point;
                    // from the third on it gets a leader line.
                    near = ring < 2;
                    break;
                }
            }
        }
        if (!chosen)
            return false;
        // The label's box is taken at once, so the labels of later spots keep clear of it.
        taken.push_back(*chosen);
        maker.Add(*chosen, text, Qt::AlignCenter);
        TChartLayout::TPoint point{c, {}};
        if (!near)
            point.Leader = QLineF(c, NearestPoint(*chosen, c));
        layout.Points.push_back(point);
    }
    return true;
}

} // namespace

QString ChartTitle(TChartKind kind)
{
    switch (kind) {
    case TChartKind::Bars:
        return QStringLiteral("Доли факторов по частям");
    case TChartKind::Ranked:
        return QStringLiteral("Профиль по рангу важности (часть 1)");
    case TChartKind::Gap:
        return QStringLiteral("Разница: выраженность минус важность");
    case TChartKind::Grid:
        break;
    }
    return QStringLiteral("Важность и выраженность (доли, %)");
}

TShareChartData ChartDataOf(const TProfile &profile)
{
    TShareChartData data;
    data.Importance = profile.PartOne.Scores.Shares;
    // Presence is set only when part 2 exists; the layouts test for that, not for shares of zero.
    if (profile.PartTwo)
        data.Presence = profile.PartTwo->Scores.Shares;
    return data;
}

TChartLayout LayoutChart(const QRectF &area, TChartKind kind, const TShareChartData &data, double unit,
                         const QPaintDevice *device)
{
    // A given unit is only where the search starts: 22 that does not fit becomes 19.8, then 17.82,
    // and so on. Callers must measure by the Unit of the returned layout, not by the one they
    // passed.
    if (unit <= 0)
        unit = UnitFor(area, kind);
    // A smaller text until everything fits; at the smallest, what fits.
    return LayOutShrinking<TChartLayout>(unit, [&](double at, TChartLayout &layout) {
        TLayoutMaker maker(area, at, device);
        const bool fits = kind == TChartKind::Grid ? LayoutGrid(maker, data) : LayoutRows(maker, kind, data);
        layout = std::move(maker.Layout());
        return fits;
    });
}

void PaintChart(QPainter &painter, const QRectF &area, TChartKind kind, const TShareChartData &data, double unit)
{
    // The painter's own device supplies the text metrics, so that the boxes are measured for the
    // resolution they are painted at.
    const TChartLayout layout = LayoutChart(area, kind, data, unit, painter.device());
    const double u = layout.Unit;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintGridBoxesAxes(painter, u, layout.Grid, layout.Bars, layout.Axes);
    DrawLines(painter, ChartPen(DiagonalColour, u / 10.0, Qt::DotLine), layout.Diagonal);
    DrawLines(painter, ChartPen(EqualShareColour, u / 6.0, Qt::DashLine), layout.EqualShare);
    for (const TChartLayout::TSwatch &swatch : layout.Swatches) {
        if (swatch.Line == 0) {
            painter.fillRect(swatch.Box, swatch.Colour);
            continue;
        }
        painter.setPen(ChartPen(swatch.Colour, u / (swatch.Line == 1 ? 6.0 : 8.0), swatch.Line == 1 ? Qt::DashLine : Qt::DotLine));
        painter.drawLine(QPointF(swatch.Box.left(), swatch.Box.center().y()),
                         QPointF(swatch.Box.right(), swatch.Box.center().y()));
    }
    for (const TChartLayout::TPoint &point : layout.Points) {
        // The leader starts at the point's centre and is drawn first, so the dot covers its inner
        // end.
        if (!point.Leader.isNull()) {
            painter.setPen(ChartPen(Qt::darkGray, u / 14.0));
            painter.drawLine(point.Leader);
        }
        painter.setPen(ChartPen(Qt::black, u / 12.0));
        painter.setBrush(ImportanceColour);
        painter.drawEllipse(point.Centre, layout.PointRadius, layout.PointRadius);
    }
    painter.setBrush(Qt::NoBrush);
    for (const TChartLabel &label : layout.Labels) {
        // Inside the plot a text is backed in white, so that no line runs through it;
        // the backing covers no point and no other text, as no text meets them.
        if (layout.Plot.contains(label.Box))
            painter.fillRect(label.Box, QColor(255, 255, 255, 220));
        QFont font = ChartFont(u * label.Size); // the font LayoutChart measured
        font.setBold(label.Bold);
        painter.setFont(font);
        painter.setPen(label.Colour);
        const int flags = label.Flags;
        if (label.Upright) {
            // Upright: drawn turned a quarter to the left about the box's centre.
            painter.save();
            painter.translate(label.Box.center());
            painter.rotate(-90);
            // In the turned frame the box's width and height change places. A box 20 wide and 100
            // high becomes a rectangle from (-50, -10), 100 wide and 20 high, centred on the new
            // origin. The save and restore around it keep the turn from reaching the next label.
            painter.drawText(QRectF(-label.Box.height() / 2, -label.Box.width() / 2, label.Box.height(), label.Box.width()),
                             flags, label.Text);
            painter.restore();
        } else {
            painter.drawText(label.Box, flags, label.Text);
        }
    }
    painter.restore();
}

// Measuring and painting share one loop, so a call without a painter gives the height that a later
// painting call takes, provided that the painter's font is of the default family. Only the area's
// left, top and width count; its height is not read.
double PaintFactorKey(QPainter *painter, const QRectF &area, double unit)
{
    QFont font = painter ? painter->font() : QFont();
    // Qt does not accept a pixel size of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(unit))));
    const QFontMetricsF metrics(font);
    double y = area.top();
    for (int f = 1; f <= ProfileFactors; ++f) {
        const QString text = QStringLiteral("%1 - %2").arg(RowLabel(f), Q(FactorTexts[f]));
        // The box is made practically endless downwards, so that only the width limits the text
        // and the wrapped paragraph shows its full height.
        const QRectF textBox(area.left(), y, area.width(), 1e6);
        const QRectF used = metrics.boundingRect(textBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        if (painter) {
            painter->save();
            painter->setFont(font);
            painter->setPen(Qt::black);
            painter->drawText(textBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
            painter->restore();
        }
        y += used.height() + 0.25 * unit;
    }
    return y - area.top();
}

bool SaveChartPicture(const QString &path, TChartKind kind, const TShareChartData &data, const QString &caption,
                      QString &error)
{
    const QSize chart = kind == TChartKind::Grid ? QSize(1200, 1050) : QSize(1600, 900);
    const double unit = 22.0;
    const double captionHeight = 2.2 * unit;
    // The picture is stacked from the top: the caption strip of 48.4, the chart, a gap of one
    // unit, the key. For a chart 900 high the key starts at 48.4 + 900 + 22 = 970.4.
    const QRectF keyArea(unit, captionHeight + chart.height() + unit, chart.width() - 2 * unit, 0);
    // The key's wrapped height depends on the width, so it is measured before the image or the SVG
    // exists, as both need their final size when painting starts.
    const int height = static_cast<int>(std::ceil(keyArea.top() + PaintFactorKey(nullptr, keyArea, unit) + unit));
    const auto paint = [&](QPainter &painter) {
        painter.fillRect(QRectF(0, 0, chart.width(), height), Qt::white);
        QFont font = painter.font();
        font.setPixelSize(static_cast<int>(unit));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(unit, 0.4 * unit, chart.width() - 2 * unit, 1.4 * unit), Qt::AlignLeft | Qt::AlignVCenter,
                         ChartTitle(kind));
        painter.drawText(QRectF(unit, 0.4 * unit, chart.width() - 2 * unit, 1.4 * unit), Qt::AlignRight | Qt::AlignVCenter,
                         caption);
        // No unit is passed, so the chart takes its text height from its own area, while the
        // caption and the key use the fixed 22.
        PaintChart(painter, QRectF(QPointF(0, captionHeight), chart), kind, data);
        PaintFactorKey(&painter, keyArea, unit);
    };

    QByteArray bytes;
    // Only the suffix decides, in upper or lower case. Any name that does not end in svg, even one
    // with no suffix, gets PNG data.
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
#if defined(TORVEL_SVG_CHARTS)
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(chart.width(), height));
        svg.setViewBox(QRect(0, 0, chart.width(), height));
        svg.setTitle(ChartTitle(kind));
        svg.setDescription(caption);
        // The painter is declared last and so destroyed first, which ends the drawing while the
        // generator and the buffer still exist. `bytes` is read only after this block, when the
        // SVG is complete.
        QPainter painter(&svg);
        paint(painter);
#else
        error = QStringLiteral("«%1»: эта сборка не пишет рисунки SVG (в ней нет Qt Svg); сохраните график как PNG (.png).")
                    .arg(QDir::toNativeSeparators(path));
        return false;
#endif
    } else {
        // A new QImage holds undefined pixels; the white fill at the start of `paint` covers all
        // of them.
        QImage image(chart.width(), height, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the image is encoded.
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
    // Indexed by the enum's value, so the names must stay in the order of TChartKind, and a new
    // kind needs its name at the same position.
    static const char *const Names[] = {"chartBars", "chartRanked", "chartGap", "chartGrid"};
    setObjectName(QLatin1String(Names[static_cast<int>(kind)]));
    setMinimumSize(320, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TChartView::SetData(const std::optional<TShareChartData> &data)
{
    // Passing no data clears the chart: the next paint leaves the widget plain white.
    m_data = data;
    update();
}

QSize TChartView::sizeHint() const
{
    // The grid's plot is square, so it asks for a shape close to a square; the charts with rows
    // ask for more width.
    return m_kind == TChartKind::Grid ? QSize(420, 440) : QSize(560, 400);
}

void TChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // On screen the chart's text is as large as the window's, whatever the size.
    if (m_data)
        PaintChart(painter, QRectF(rect()), m_kind, *m_data, QFontInfo(font()).pixelSize());
}
