#pragma once

#include "profile/Profile.h"
#include "report/Charts.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

// A group's charts: a row per factor, shares in percent along one axis, as
// the profile's row charts are, with what a group adds: a mean with its
// interval, a band of the group, a subject's point over it, two groups in one
// row. Laid out like the profile's charts (LayoutGroupChart, then
// PaintGroupChart): every text is a label of the layout, no two meet and none
// leaves the chart.

// How a series is drawn in its lane of a factor's row.
enum TGroupSeriesLook {
    glMean,  // a bar to Value, a whisker from Low to High (the mean and its 95 % interval)
    glBand,  // a pale box from Low to High, a stroke at Value (the group's band and its mean)
    glPoint, // a dot at Value (one subject's share)
};

struct TGroupSeries
{
    QString Name; // the legend's text: "Группа A, часть 1 (n = 52)"
    QColor Colour;
    TGroupSeriesLook Look = glMean;
    TPerFactor<double> Value{};
    // The interval or the band; none when it is not defined (a group of one):
    // the legend then says so and no whisker or box is drawn.
    std::optional<TPerFactor<double>> Low;
    std::optional<TPerFactor<double>> High;
    // The sub-row of each factor's row the series takes; series of one lane
    // are drawn over each other (a subject's point over a band).
    int Lane = 0;
    bool InLegend = true; // false: a second series of one meaning (a subject's part 2) says nothing more
};

struct TGroupChartData
{
    std::vector<TGroupSeries> Series;
};

// The colours of the first and the second group, and of a subject.
QColor GroupColour(int group);
QColor SubjectColour();

struct TGroupChartLayout
{
    double Unit = 1;
    QRectF Plot;
    std::vector<TChartLabel> Labels;
    std::vector<QLineF> Grid;
    std::vector<QLineF> Axes;
    std::vector<QLineF> EqualShare;
    struct TBox
    {
        QRectF Box;
        QColor Colour;
    };
    std::vector<TBox> Boxes; // bars and bands, in drawing order
    struct TStroke
    {
        QLineF Line;
        QColor Colour;
        double Width = 1; // in units
    };
    std::vector<TStroke> Strokes; // whiskers and their caps, the bands' means
    struct TDot
    {
        QPointF Centre;
        QColor Colour;
    };
    std::vector<TDot> Dots;
    double DotRadius = 0;
    struct TSwatch
    {
        QRectF Box;
        QColor Colour;
        TGroupSeriesLook Look = glMean;
        int Line = 0; // 1: the equal share's dashed line
    };
    std::vector<TSwatch> Swatches;
};

// Lays the chart out in `area` (device: null for the screen's metrics; unit:
// the text height, 0 to take it from the area; made smaller until it fits).
TGroupChartLayout LayoutGroupChart(const QRectF &area, const TGroupChartData &data, double unit = 0,
                                   const QPaintDevice *device = nullptr);
void PaintGroupChart(QPainter &painter, const QRectF &area, const TGroupChartData &data, double unit = 0);

// Shows one group chart on screen; `why` stands in its middle while it has no data.
class TGroupChartView : public QWidget
{
    Q_OBJECT
public:
    explicit TGroupChartView(const QString &name, QWidget *parent = nullptr);
    void SetData(const std::optional<TGroupChartData> &data, const QString &why = {});
    bool HasData() const { return m_data.has_value(); }
    const std::optional<TGroupChartData> &Data() const { return m_data; }
    QSize sizeHint() const override { return {560, 420}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<TGroupChartData> m_data;
    QString m_why;
};
