// The charts' layout, from the chart code's own layout function: for a table
// of hand-made share profiles (equal shares that put points on one spot,
// points a fraction of a text line apart, extremes, part 2 missing) and for
// the sizes the window, the PDF and the picture files use, no two texts a
// chart draws meet, none leaves the chart, and each point, bar and row stands
// where its shares put it, read back against the chart's own tick texts.
#include "profile/FactorLabels.h"
#include "report/Charts.h"
#include "report/ReportFonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

using TShares = TPerFactor<double>;

TShares Same(double share)
{
    TShares shares{};
    shares.fill(share);
    return shares;
}

// Shares of the twelve factors from row sums (11..99, adding up to 660), as the profile gives them.
TShares FromSums(const std::array<int, 12> &sums)
{
    TShares shares{};
    for (std::size_t i = 0; i < 12; ++i)
        shares[i] = 100.0 * sums[i] / 660.0;
    return shares;
}

// The coordinate of a value, from the first and the last tick texts' centres:
// the chart's own axis read back.
struct TAxis
{
    explicit TAxis(const std::map<double, double> &ticks)
        : V1(ticks.begin()->first), C1(ticks.begin()->second), V2(ticks.rbegin()->first), C2(ticks.rbegin()->second)
    {
    }
    double V1, C1, V2, C2;
    double Coordinate(double value) const { return C1 + (C2 - C1) * (value - V1) / (V2 - V1); }
};

bool IsNumber(const QString &text, double *value)
{
    bool ok = false;
    *value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

} // namespace

Q_DECLARE_METATYPE(TShareChartData)

class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsInAProportionalFace();
    void labelsNeverMeet_data();
    void labelsNeverMeet();
    void pictureFileCarriesCodeDateAndNumber();
    void svgRefusedWithoutQtSvg();
};

void TestCharts::initTestCase()
{
    InstallReportFonts(); // as the program does at its start
}

// The charts' texts, like the window's, are in the application's face: a
// proportional one on every platform. (Under the offscreen platform on
// Windows the generic "Sans Serif" names no face, and Qt took the first face
// it had, Liberation Mono: every label measured wider.)
void TestCharts::drawsInAProportionalFace()
{
    QFont font;
    font.setPixelSize(13);
    const QFontInfo face(font);
    const QFontMetricsF metrics(font);
    QVERIFY2(!face.fixedPitch() && metrics.horizontalAdvance(QStringLiteral("iiii")) < metrics.horizontalAdvance(QStringLiteral("ШШШШ")),
             qPrintable(face.family()));
}

void TestCharts::labelsNeverMeet_data()
{
    QTest::addColumn<TShareChartData>("data");
    const TShares equal = Same(100.0 / 12);
    const TShares careful = FromSums({62, 87, 26, 47, 67, 43, 64, 34, 36, 74, 80, 40});
    const TShares presence = FromSums({74, 27, 74, 84, 62, 27, 50, 62, 38, 38, 62, 62});
    // Factors 6 and 12 a hair apart (one point of R), the rest in a tight cluster round the middle.
    const TShares nearImportance = FromSums({55, 54, 56, 55, 53, 60, 57, 52, 58, 51, 48, 61});
    const TShares nearPresence = FromSums({56, 55, 54, 53, 57, 60, 52, 58, 51, 59, 44, 61});
    // One factor chosen every time, the others spread: points at the plot's edges and corners.
    const TShares extremeImportance = FromSums({99, 11, 89, 21, 79, 31, 69, 41, 59, 51, 49, 61});
    const TShares extremePresence = FromSums({11, 99, 21, 89, 31, 79, 41, 69, 51, 59, 61, 49});

    QTest::newRow("all equal: twelve points on one spot") << TShareChartData{equal, equal};
    QTest::newRow("careful subject, four equal presence shares") << TShareChartData{careful, presence};
    QTest::newRow("6 and 12 a point of R apart, a cluster") << TShareChartData{nearImportance, nearPresence};
    QTest::newRow("extremes at the edges") << TShareChartData{extremeImportance, extremePresence};
    QTest::newRow("on the diagonal") << TShareChartData{careful, careful};
    QTest::newRow("part 2 not taken") << TShareChartData{careful, std::nullopt};
}

void TestCharts::labelsNeverMeet()
{
    QFETCH(TShareChartData, data);
    struct TSize
    {
        const char *Name;
        QRectF Area;
        double Unit; // 0: from the area, as the PDF and the picture files draw
    };
    // The window's charts at 1024 x 768 and at their smallest, the PDF's (300 dpi), the picture files'.
    const TSize sizes[] = {
        {"window", QRectF(0, 0, 640, 360), 13},
        {"window, smallest", QRectF(0, 0, 320, 240), 13},
        {"pdf", QRectF(100, 200, 2126, 1122), 0},
        {"pdf grid", QRectF(100, 200, 1476, 1476), 0},
        {"picture", QRectF(0, 48, 1600, 900), 0},
    };
    QImage device(10, 10, QImage::Format_RGB32);
    for (const TSize &size : sizes) {
        for (TChartKind kind : ChartKinds) {
            const QString where = QStringLiteral("%1, %2").arg(QLatin1String(size.Name), ChartTitle(kind));
            const TChartLayout layout = LayoutChart(size.Area, kind, data, size.Unit, &device);
            const std::vector<TChartLabel> &labels = layout.Labels;
            QVERIFY2(!labels.empty(), qPrintable(where));
            for (std::size_t i = 0; i < labels.size(); ++i) {
                QVERIFY2(size.Area.contains(labels[i].Box),
                         qPrintable(where + QStringLiteral(": «%1» leaves the chart").arg(labels[i].Text)));
                for (std::size_t j = i + 1; j < labels.size(); ++j) {
                    QVERIFY2(!labels[i].Box.intersects(labels[j].Box),
                             qPrintable(where + QStringLiteral(": «%1» meets «%2»").arg(labels[i].Text, labels[j].Text)));
                }
            }
            // A text's box holds the text at its size (what the painter is given is not cut).
            for (const TChartLabel &label : labels) {
                QFont font;
                font.setPixelSize(std::max(1, static_cast<int>(std::lround(layout.Unit * label.Size))));
                const double width = QFontMetricsF(font, &device).horizontalAdvance(label.Text);
                const double room = label.Upright ? label.Box.height() : label.Box.width();
                QVERIFY2(width <= room + 0.5, qPrintable(where + QStringLiteral(": «%1» cut").arg(label.Text)));
            }

            // The axis read back from its own tick texts: the ticks of the plot's bottom edge.
            std::map<double, double> ticks; // value -> centre x
            for (const TChartLabel &label : labels) {
                double value = 0;
                if (IsNumber(label.Text, &value) && label.Box.top() >= layout.Plot.bottom()
                    && label.Box.top() < layout.Plot.bottom() + 2 * layout.Unit)
                    ticks[value] = label.Box.center().x();
            }
            QVERIFY2(ticks.size() >= 3 && ticks.count(0), qPrintable(where));
            const TAxis x(ticks);
            const double tolerance = 0.05 * layout.Unit + 1;

            if (kind == TChartKind::Grid) {
                if (!data.Presence) {
                    QVERIFY(layout.Points.empty());
                    continue;
                }
                // The y axis by the left edge's tick texts.
                std::map<double, double> yTicks;
                for (const TChartLabel &label : labels) {
                    double value = 0;
                    if (IsNumber(label.Text, &value) && label.Box.right() <= layout.Plot.left())
                        yTicks[value] = label.Box.center().y();
                }
                QVERIFY2(yTicks.size() >= 2, qPrintable(where));
                const TAxis y(yTicks);
                // Every factor named once, by a label off every point, and its point where its shares are.
                std::set<int> named;
                std::vector<QRectF> dots;
                for (const TChartLayout::TPoint &p : layout.Points)
                    dots.push_back(QRectF(p.Centre - QPointF(layout.PointRadius, layout.PointRadius),
                                          QSizeF(2 * layout.PointRadius, 2 * layout.PointRadius)));
                for (const TChartLabel &label : labels) {
                    for (const QRectF &dot : dots)
                        QVERIFY2(!label.Box.intersects(dot), qPrintable(where + QStringLiteral(": «%1» over a point").arg(label.Text)));
                }
                for (int f = 1; f <= 12; ++f) {
                    const QPointF expected(x.Coordinate(data.Importance[static_cast<std::size_t>(f - 1)]),
                                           y.Coordinate((*data.Presence)[static_cast<std::size_t>(f - 1)]));
                    // The labels of points that name f: exactly one.
                    int found = 0;
                    for (const TChartLabel &l : labels) {
                        const QStringList numbers = l.Text.split(QStringLiteral(", "));
                        bool allNumbers = true;
                        for (const QString &n : numbers)
                            allNumbers = allNumbers && n.toInt() > 0 && n == QString::number(n.toInt());
                        if (allNumbers && l.Box.left() >= layout.Plot.left() && l.Box.bottom() <= layout.Plot.bottom()
                            && numbers.contains(QString::number(f)))
                            ++found;
                    }
                    QVERIFY2(found == 1, qPrintable(where + QStringLiteral(": factor %1 named %2 times").arg(f).arg(found)));
                    named.insert(f);
                    const auto nearest = std::min_element(layout.Points.begin(), layout.Points.end(),
                                                          [&](const auto &a, const auto &b) {
                                                              return QLineF(a.Centre, expected).length()
                                                                     < QLineF(b.Centre, expected).length();
                                                          });
                    QVERIFY2(QLineF(nearest->Centre, expected).length() <= 0.6 * layout.Unit + tolerance,
                             qPrintable(where + QStringLiteral(": factor %1's point is off its shares").arg(f)));
                }
                QCOMPARE(named.size(), std::size_t(12));
                continue;
            }

            // Rows: each factor's label once, at the left of the plot; bars from the zero tick.
            std::map<double, int> rowOfY; // centre y -> factor
            for (const TChartLabel &label : labels) {
                for (int f = 1; f <= 12; ++f) {
                    if (label.Text == QStringLiteral("%1. %2").arg(f).arg(QString::fromUtf8(FactorLabel(f).data(),
                                                                                           static_cast<qsizetype>(FactorLabel(f).size()))))
                        rowOfY[label.Box.center().y()] = f;
                }
            }
            QCOMPARE(rowOfY.size(), std::size_t(12));
            std::vector<int> order;
            for (const auto &[centre, factor] : rowOfY)
                order.push_back(factor);
            if (kind == TChartKind::Ranked) {
                // From the top, part 1's shares never grow.
                for (std::size_t r = 1; r < order.size(); ++r)
                    QVERIFY2(data.Importance[static_cast<std::size_t>(order[r - 1] - 1)]
                                 >= data.Importance[static_cast<std::size_t>(order[r] - 1)],
                             qPrintable(where));
            } else {
                for (int r = 0; r < 12; ++r)
                    QCOMPARE(order[static_cast<std::size_t>(r)], r + 1);
            }
            // The bars in a factor's band, with their ends where the values lie.
            for (const auto &[centre, factor] : rowOfY) {
                std::vector<QRectF> bars;
                for (const TChartLayout::TBar &bar : layout.Bars) {
                    if (std::abs(bar.Box.center().y() - centre) < 0.5 * layout.Plot.height() / 12)
                        bars.push_back(bar.Box);
                }
                const auto i = static_cast<std::size_t>(factor - 1);
                std::vector<double> values;
                if (kind == TChartKind::Gap) {
                    if (data.Presence)
                        values.push_back((*data.Presence)[i] - data.Importance[i]);
                } else {
                    values.push_back(data.Importance[i]);
                    if (data.Presence)
                        values.push_back((*data.Presence)[i]);
                }
                QCOMPARE(bars.size(), values.size());
                for (std::size_t b = 0; b < bars.size(); ++b) {
                    const double zero = x.Coordinate(0);
                    const double end = x.Coordinate(values[b]);
                    QVERIFY2(std::abs(std::min(zero, end) - bars[b].left()) <= tolerance
                                 && std::abs(std::max(zero, end) - bars[b].right()) <= tolerance,
                             qPrintable(where + QStringLiteral(": factor %1's bar").arg(factor)));
                }
            }
        }
    }
}

// An exported chart names the subject's code, the date and which of the four
// pictures it is (a picture file travels without the report).
void TestCharts::pictureFileCarriesCodeDateAndNumber()
{
#if !defined(TORVEL_SVG_CHARTS)
    QSKIP("built without Qt Svg: the picture is a PNG, whose text cannot be read back (the refusal of .svg is checked apart)");
#endif
    const TShares careful = FromSums({62, 87, 26, 47, 67, 43, 64, 34, 36, 74, 80, 40});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.svg"));
    QString error;
    QVERIFY2(SaveChartPicture(path, TChartKind::Gap, {careful, careful}, QStringLiteral("код: K-17    дата: 21.12.2026    рисунок 3 из 4"),
                              error),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    for (const char *text : {"K-17", "21.12.2026", "рисунок 3 из 4", "Разница"})
        QVERIFY2(svg.contains(QString::fromUtf8(text)), text);
}

// Without Qt Svg a .svg name is refused with the reason, and nothing is
// written; the same chart goes to a PNG file.
void TestCharts::svgRefusedWithoutQtSvg()
{
#if defined(TORVEL_SVG_CHARTS)
    QSKIP("built with Qt Svg: .svg is written (pictureFileCarriesCodeDateAndNumber)");
#else
    const TShares careful = FromSums({62, 87, 26, 47, 67, 43, 64, 34, 36, 74, 80, 40});
    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("chart.svg"));
    QString error;
    QVERIFY(!SaveChartPicture(svg, TChartKind::Gap, {careful, careful}, QStringLiteral("рисунок 3 из 4"), error));
    QVERIFY2(error.contains(QStringLiteral("не пишет рисунки SVG")) && error.contains(QStringLiteral("PNG")), qPrintable(error));
    QVERIFY(!QFile::exists(svg));
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    QVERIFY2(SaveChartPicture(png, TChartKind::Gap, {careful, careful}, QStringLiteral("рисунок 3 из 4"), error),
             qPrintable(error));
    QCOMPARE(QImage(png).width(), 1600);
#endif
}

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
