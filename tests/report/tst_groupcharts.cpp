// The group charts' layout, from the chart code's own layout function: for a
// table of hand-made groups (one group, two side by side, a group of one
// without intervals, a subject over a band with shares beyond the usual
// axis, long legend texts) and for the window's and the PDF's sizes, no two
// texts meet, none leaves the chart or is cut, and every bar, whisker, band
// and dot stands where its values put it, read back against the chart's own
// tick texts.
#include "profile/FactorLabels.h"
#include "report/GroupCharts.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using TShares = TPerFactor<double>;

// Takes at most twelve values, in factor order, since the copy does not check the end; factors
// left out stay at 0.
TShares Shares(std::initializer_list<double> values)
{
    TShares shares{};
    std::copy(values.begin(), values.end(), shares.begin());
    return shares;
}

// Moves every share by the same amount but stops at 0, so an interval's low end never turns
// negative: 4.4 less 2.5 gives 1.9, while 2.0 less 2.5 gives 0.
TShares Plus(const TShares &shares, double by)
{
    TShares out = shares;
    for (double &v : out)
        v = std::max(0.0, v + by);
    return out;
}

// Low and High are set together or not at all, and lie evenly about the value unless the low end
// stops at 0. Without a half-width both stay empty, which the test reads as a series with no
// interval.
TGroupSeries Series(const QString &name, const QColor &colour, TGroupSeriesLook look, const TShares &value, int lane,
                    std::optional<double> halfWidth)
{
    TGroupSeries series;
    series.Name = name;
    series.Colour = colour;
    series.Look = look;
    series.Value = value;
    series.Lane = lane;
    if (halfWidth) {
        series.Low = Plus(value, -*halfWidth);
        series.High = Plus(value, *halfWidth);
    }
    return series;
}

// True only when the whole text is a number, with a decimal comma or a point, so a row label such
// as "1. ..." is no tick. The text is copied first because replace() changes the string it is
// called on.
bool IsNumber(const QString &text, double *value)
{
    bool ok = false;
    *value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

// Compares red, green and blue alone: QColor's own equality also looks at the alpha and at the
// colour model, which may differ between two colours that look the same.
bool SameInk(const QColor &a, const QColor &b)
{
    return a.rgb() == b.rgb();
}

} // namespace

// Lets the whole chart description travel as one column of the test's data table.
Q_DECLARE_METATYPE(TGroupChartData)

class TestGroupCharts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the test by its _data suffix and runs the test once for each
    // row made here.
    void everythingWhereItsValuesPutIt_data();
    void everythingWhereItsValuesPutIt();
};

void TestGroupCharts::everythingWhereItsValuesPutIt_data()
{
    QTest::addColumn<TGroupChartData>("data");
    const TShares a = Shares({11.2, 10.1, 7.3, 9.0, 8.1, 5.9, 10.0, 6.5, 8.8, 4.4, 9.6, 5.6});
    const TShares b = Shares({7.0, 8.6, 11.5, 6.9, 10.7, 8.3, 5.0, 9.4, 7.9, 9.1, 5.2, 7.1});
    // A subject at the scale's ends: 0 % and 15 %, and a share beyond the usual top of 16 %.
    const TShares subject = Shares({0.0, 15.0, 16.7, 1.7, 8.3, 8.3, 8.3, 8.3, 12.1, 3.0, 10.0, 8.0});

    QTest::newRow("one group, its means and intervals")
        << TGroupChartData{{Series(QStringLiteral("Группа A, n = 52: среднее, 95 % интервал"), GroupColour(0), glMean, a, 0, 0.6)}};
    QTest::newRow("two groups side by side")
        << TGroupChartData{{Series(QStringLiteral("Группа A, n = 52"), GroupColour(0), glMean, a, 0, 0.6),
                            Series(QStringLiteral("Группа B, n = 40"), GroupColour(1), glMean, b, 1, 1.4)}};
    QTest::newRow("a group of one: no interval")
        << TGroupChartData{{Series(QStringLiteral("Группа A, n = 1: среднее, интервала нет"), GroupColour(0), glMean, a, 0,
                                   std::nullopt)}};
    // The subject's second part has the same name and colour as the first and differs by its lane.
    // It is kept out of the legend, so the shared name must appear there once, not twice.
    TGroupSeries second = Series(QStringLiteral("испытуемый K-7"), SubjectColour(), glPoint, b, 1, std::nullopt);
    second.InLegend = false;
    QTest::newRow("a subject over the group's band, shares beyond 16 %")
        << TGroupChartData{{Series(QStringLiteral("часть 1: Группа A (n = 52), среднее ± SD"), GroupColour(0), glBand, a, 0, 2.5),
                            Series(QStringLiteral("часть 2: Группа A (n = 50), среднее ± SD"), GroupColour(1), glBand, b, 1, 3.0),
                            Series(QStringLiteral("испытуемый K-7"), SubjectColour(), glPoint, subject, 0, std::nullopt),
                            second}};
    QTest::newRow("long legend texts wrap")
        << TGroupChartData{{Series(QStringLiteral("Отдел продаж и обслуживания клиентов, n = 52: среднее, 95 % интервал"),
                                   GroupColour(0), glMean, a, 0, 0.6),
                            Series(QStringLiteral("Отдел разработки и сопровождения программ, n = 40: среднее, 95 % интервал"),
                                   GroupColour(1), glMean, b, 1, 0.9)}};
}

// Lays out each size without painting and checks the result in stages: first the texts, then the
// horizontal scale recovered from the tick texts, then the marks of each factor's row against that
// scale. The later stages rest on the earlier ones, and a failed check leaves the function at
// once.
void TestGroupCharts::everythingWhereItsValuesPutIt()
{
    QFETCH(TGroupChartData, data);
    struct TSize
    {
        const char *Name;
        QRectF Area;
        double Unit; // 0: from the area, as the PDF draws
    };
    // The window's chart at 1024 x 768 and at its smallest, the PDF's (180 x 120 mm at 300 dpi).
    const TSize sizes[] = {
        {"window", QRectF(0, 0, 530, 560), 13},
        {"window, smallest", QRectF(0, 0, 320, 240), 13},
        {"pdf", QRectF(100, 200, 2126, 1417), 0},
    };
    // Nothing is painted on this image; it only gives the layout and the font metrics below the
    // same device to measure for.
    QImage device(10, 10, QImage::Format_RGB32);
    for (const TSize &size : sizes) {
        const QString where = QLatin1String(size.Name);
        const TGroupChartLayout layout = LayoutGroupChart(size.Area, data, size.Unit, &device);
        const std::vector<TChartLabel> &labels = layout.Labels;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            QVERIFY2(size.Area.contains(labels[i].Box), qPrintable(where + QStringLiteral(": «%1» leaves the chart").arg(labels[i].Text)));
            // Each pair is compared once. Boxes that merely share an edge do not count as meeting,
            // because QRectF::intersects needs a common area.
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                QVERIFY2(!labels[i].Box.intersects(labels[j].Box),
                         qPrintable(where + QStringLiteral(": «%1» meets «%2»").arg(labels[i].Text, labels[j].Text)));
            QFont font;
            // A label's Size is a multiple of the layout's unit, rounded to whole pixels; the
            // floor of 1 is there because a font cannot have a pixel size of 0. The check below
            // allows half a pixel for rounding.
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(layout.Unit * labels[i].Size))));
            QVERIFY2(QFontMetricsF(font, &device).horizontalAdvance(labels[i].Text) <= labels[i].Box.width() + 0.5,
                     qPrintable(where + QStringLiteral(": «%1» cut").arg(labels[i].Text)));
        }
        // Every series in the legend that should be, once (a subject's second part under its first).
        for (const TGroupSeries &series : data.Series) {
            // The label must carry the series' full name, so a name split over two labels would
            // count as missing. Counting by name covers two series that share one.
            const auto named = std::count_if(labels.begin(), labels.end(), [&](const TChartLabel &l) { return l.Text == series.Name; });
            const auto listed = std::count_if(data.Series.begin(), data.Series.end(), [&](const TGroupSeries &s) {
                return s.Name == series.Name && s.InLegend;
            });
            QVERIFY2(named == listed, qPrintable(where + QStringLiteral(": legend of «%1»").arg(series.Name)));
        }

        // The axis read back from its tick texts under the plot.
        std::map<double, double> ticks;
        // Only numbers within two units below the plot are taken as ticks, which keeps out numbers
        // elsewhere in the chart. The map sorts them by value, so its first and last entries are
        // the ends of the scale.
        for (const TChartLabel &label : labels) {
            double value = 0;
            if (IsNumber(label.Text, &value) && label.Box.top() >= layout.Plot.bottom()
                && label.Box.top() < layout.Plot.bottom() + 2 * layout.Unit)
                ticks[value] = label.Box.center().x();
        }
        // Zero must be among the ticks because the bars are measured from it, and several distinct
        // ticks keep the division in xOf from being by zero.
        QVERIFY2(ticks.size() >= 3 && ticks.count(0), qPrintable(where));
        const double v1 = ticks.begin()->first, c1 = ticks.begin()->second;
        const double v2 = ticks.rbegin()->first, c2 = ticks.rbegin()->second;
        // A straight line through the two outermost ticks. With 0 at x = 100 and 16 at x = 420, a
        // share of 12 lies at 100 + 320 * 12 / 16 = 340.
        const auto xOf = [&](double v) { return c1 + (c2 - c1) * (v - v1) / (v2 - v1); };
        // One pixel plus a twentieth of the unit: 1.65 pixels when the unit is 13.
        const double tolerance = 0.05 * layout.Unit + 1;
        // Every value within the axis: nothing is cut at the plot's edge.
        double largest = 0;
        for (const TGroupSeries &series : data.Series) {
            // A series without an interval falls back on its values, so the largest mark is found
            // for every look.
            for (double v : series.High.value_or(series.Value))
                largest = std::max(largest, v);
            for (double v : series.Value)
                largest = std::max(largest, v);
        }
        // The last tick may lie below the largest value as long as the plot still has room for it:
        // a share of 16.7 passes with a last tick of 16 if its place is not beyond the right edge.
        QVERIFY2(v2 >= largest - 1e-9 || xOf(largest) <= layout.Plot.right() + tolerance, qPrintable(where));

        // Each factor's row by its label; in it, each series' marks where its values lie.
        std::map<double, int> rowOfY;
        for (const TChartLabel &label : labels) {
            for (int f = 1; f <= 12; ++f) {
                // The label is matched whole, number and name. Two labels at one height would
                // share a key and leave fewer than twelve rows, which the count below catches.
                if (label.Text == QStringLiteral("%1. %2").arg(f).arg(QString::fromUtf8(FactorLabel(f).data(),
                                                                                       static_cast<qsizetype>(FactorLabel(f).size()))))
                    rowOfY[label.Box.center().y()] = f;
            }
        }
        QCOMPARE(rowOfY.size(), std::size_t(12));
        // Each factor owns a twelfth of the plot's height, and a mark belongs to the row whose
        // label centre is less than half of that away.
        const double band = layout.Plot.height() / 12;
        int expected = 1;
        // The map runs by growing y, which is from the top down, so the factors must come out as 1
        // to 12.
        for (const auto &[centre, factor] : rowOfY) {
            QCOMPARE(factor, expected++); // in factor order from the top
            const auto i = static_cast<std::size_t>(factor - 1);
            const auto inRow = [&](double y) { return std::abs(y - centre) < band / 2; };
            // Series of one colour (a subject's two parts) are told apart by their lanes, top first.
            std::map<QRgb, std::vector<const TGroupSeries *>> byInk;
            // The layout's marks carry a colour but no series, so colour is the first key for
            // finding their owner.
            for (const TGroupSeries &series : data.Series)
                byInk[series.Colour.rgb()].push_back(&series);
            for (auto &[ink, list] : byInk) {
                // Lanes are taken to run downwards, so the nth series of a colour that draws a box
                // owns the nth box from the top, and likewise for dots. The sorts of boxes and
                // dots below put the marks in that same order.
                std::sort(list.begin(), list.end(), [](const TGroupSeries *a, const TGroupSeries *b) { return a->Lane < b->Lane; });
                std::vector<QRectF> boxes;
                for (const TGroupChartLayout::TBox &box : layout.Boxes) {
                    if (box.Colour.rgb() == ink && inRow(box.Box.center().y()))
                        boxes.push_back(box.Box);
                }
                std::vector<QPointF> dots;
                for (const TGroupChartLayout::TDot &dot : layout.Dots) {
                    if (dot.Colour.rgb() == ink && inRow(dot.Centre.y()))
                        dots.push_back(dot.Centre);
                }
                std::sort(boxes.begin(), boxes.end(), [](const QRectF &a, const QRectF &b) { return a.top() < b.top(); });
                std::sort(dots.begin(), dots.end(), [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
                std::size_t nextBox = 0;
                std::size_t nextDot = 0;
                for (const TGroupSeries *series : list) {
                    const QString what = where + QStringLiteral(", factor %1, «%2»").arg(factor).arg(series->Name);
                    const double value = xOf(series->Value[i]);
                    const bool interval = series->Low && series->High;
                    // Horizontal strokes of the series' whisker in this row, and vertical ones (caps, a band's mean).
                    const QColor whiskerInk = series->Colour.darker(180);
                    // These two shades must match those the chart code draws with: 180 for
                    // whiskers, 150 for a band's mean. With another shade there the strokes would
                    // not be found here.
                    const QColor meanInk = series->Colour.darker(150);
                    std::vector<QLineF> whiskers;
                    std::vector<QLineF> means;
                    for (const TGroupChartLayout::TStroke &stroke : layout.Strokes) {
                        if (!inRow(stroke.Line.center().y()))
                            continue;
                        // The whisker's upright caps are neither flat nor in the mean's ink, so
                        // they fall into neither list and do not disturb the count of whiskers.
                        const bool flat = std::abs(stroke.Line.dy()) < 1e-9;
                        if (flat && SameInk(stroke.Colour, whiskerInk))
                            whiskers.push_back(stroke.Line);
                        if (!flat && SameInk(stroke.Colour, meanInk))
                            means.push_back(stroke.Line);
                    }
                    switch (series->Look) {
                    case glMean: {
                        // Checked before the box is taken, so a missing bar ends the test with a
                        // message instead of a read past the end.
                        QVERIFY2(nextBox < boxes.size(), qPrintable(what + QStringLiteral(": no bar")));
                        const QRectF bar = boxes[nextBox++];
                        QVERIFY2(std::abs(bar.left() - xOf(0)) <= tolerance && std::abs(bar.right() - value) <= tolerance,
                                 qPrintable(what + QStringLiteral(": the bar ends off the mean")));
                        // Whiskers are gathered by colour and row, not by lane, so mean series
                        // with intervals need different colours in the data, or each would count
                        // the other's whisker too.
                        QCOMPARE(whiskers.size(), std::size_t(interval ? 1 : 0));
                        if (interval) {
                            // The stroke may be drawn from either end. Factor 1 of the first
                            // group, 11.2 with a half-width of 0.6, must reach from 10.6 to 11.8.
                            const double low = std::min(whiskers[0].x1(), whiskers[0].x2());
                            const double high = std::max(whiskers[0].x1(), whiskers[0].x2());
                            QVERIFY2(std::abs(low - xOf((*series->Low)[i])) <= tolerance
                                         && std::abs(high - xOf((*series->High)[i])) <= tolerance,
                                     qPrintable(what + QStringLiteral(": the interval is off its ends")));
                            // The whisker runs through its own bar's height, not the other group's.
                            QVERIFY2(whiskers[0].y1() > bar.top() && whiskers[0].y1() < bar.bottom(), qPrintable(what));
                        }
                        break;
                    }
                    case glBand: {
                        // A band without an interval takes no box, leaving nextBox for the next
                        // series, but its mean stroke is still required.
                        if (interval) {
                            QVERIFY2(nextBox < boxes.size(), qPrintable(what + QStringLiteral(": no band")));
                            const QRectF box = boxes[nextBox++];
                            QVERIFY2(std::abs(box.left() - xOf((*series->Low)[i])) <= tolerance
                                         && std::abs(box.right() - xOf((*series->High)[i])) <= tolerance,
                                     qPrintable(what + QStringLiteral(": the band is off its ends")));
                        }
                        // One matching stroke is enough, since other series of this colour may
                        // have theirs in the same row; x1 alone is compared because the stroke is
                        // taken to be upright.
                        QVERIFY2(std::any_of(means.begin(), means.end(),
                                             [&](const QLineF &l) { return std::abs(l.x1() - value) <= tolerance; }),
                                 qPrintable(what + QStringLiteral(": no mean stroke at the mean")));
                        break;
                    }
                    case glPoint:
                        QVERIFY2(nextDot < dots.size(), qPrintable(what + QStringLiteral(": no dot")));
                        // For the subject over the bands, factor 3 has its upper dot at 16.7 for
                        // part 1 and its lower one at 11.5 for part 2.
                        QVERIFY2(std::abs(dots[nextDot++].x() - value) <= tolerance,
                                 qPrintable(what + QStringLiteral(": the dot is off the share")));
                        break;
                    }
                }
                // Every box and dot of this colour in the row must have been claimed by a series,
                // so a surplus mark fails as a missing one does.
                QCOMPARE(nextBox, boxes.size());
                QCOMPARE(nextDot, dots.size());
            }
        }
    }
}

QTEST_MAIN(TestGroupCharts)
#include "tst_groupcharts.moc"
