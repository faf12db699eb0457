#pragma once

#include "profile/Profile.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

// The shares of the twelve factors (percent of 660) that the charts show.
// Presence is missing for an examination that ended after part 1.
struct TShareChartData
{
    TPerFactor<double> Importance{};
    std::optional<TPerFactor<double>> Presence;
};
TShareChartData ChartDataOf(const TProfile &profile);

enum class TChartKind {
    Bars,   // a row per factor, in factor order: both parts' shares, the equal-share line
    Ranked, // the same rows ordered by part 1's rank (the most important first)
    Gap,    // a row per factor: presence minus importance, in percentage points
    Grid    // importance share against presence share, crossed at the equal share, with the diagonal
};
inline constexpr TChartKind ChartKinds[] = {TChartKind::Bars, TChartKind::Ranked, TChartKind::Gap, TChartKind::Grid};
QString ChartTitle(TChartKind kind);

// One text a chart draws, in the box it takes.
struct TChartLabel
{
    QRectF Box;
    QString Text;
    int Flags = 0; // Qt alignment flags inside the box
    QColor Colour = Qt::black;
    bool Bold = false;
    double Size = 1; // in units
    bool Upright = false; // turned a quarter to the left; Box is the turned text's box
};

// Where everything of a chart goes. Every text the chart draws is one of
// Labels, laid out so that no two boxes meet; points stand where their
// factors' shares put them, each point's label beside it or, when the
// neighbourhood is full, further off with a line to it.
struct TChartLayout
{
    double Unit = 1;  // the text height every length is measured in
    QRectF Plot;
    std::vector<TChartLabel> Labels;
    std::vector<QLineF> Grid;        // thin lines of the ticks
    std::vector<QLineF> Axes;        // the plot's frame or axes
    std::vector<QLineF> EqualShare;  // the equal share (dashed)
    std::vector<QLineF> Diagonal;    // presence = importance (dotted)
    struct TBar
    {
        QRectF Box;
        QColor Colour;
    };
    std::vector<TBar> Bars;
    struct TSwatch
    {
        QRectF Box;
        QColor Colour;
        int Line = 0; // 0 a filled box, 1 a dashed line, 2 a dotted line
    };
    std::vector<TSwatch> Swatches;   // the legend's
    struct TPoint
    {
        QPointF Centre;
        QLineF Leader; // from the point to its label, when the label stands off; null otherwise
    };
    std::vector<TPoint> Points;
    double PointRadius = 0;
};

// Lays a chart out in `area` of `device` (null: the screen's font metrics).
// `unit` is the text height in device units; 0 takes it from the area's
// size. A unit too large for twelve rows of text is made smaller.
TChartLayout LayoutChart(const QRectF &area, TChartKind kind, const TShareChartData &data, double unit = 0,
                         const QPaintDevice *device = nullptr);

// Paints a chart into a rectangle of any device (screen, PDF, SVG, image),
// as LayoutChart lays it out.
void PaintChart(QPainter &painter, const QRectF &area, TChartKind kind, const TShareChartData &data,
                double unit = 0);

// The key to the factor numbers: "1. label - full text", one paragraph
// each, wrapped to the width. Returns the height it takes (paints nothing
// when painter is null). `unit` is the text height in device units.
double PaintFactorKey(QPainter *painter, const QRectF &area, double unit);

// A picture file of one chart, with `caption` (the subject's code, the date,
// the picture's number) above it and the factor key under it. The format
// follows the name: .svg (vector) or .png. Written atomically. A build
// without Qt Svg (no TORVEL_SVG_CHARTS) refuses .svg with the reason.
bool SaveChartPicture(const QString &path, TChartKind kind, const TShareChartData &data, const QString &caption,
                      QString &error);

// Shows one chart on screen, painted by PaintChart.
class TChartView : public QWidget
{
    Q_OBJECT
public:
    explicit TChartView(TChartKind kind, QWidget *parent = nullptr);

    void SetData(const std::optional<TShareChartData> &data);
    TChartKind Kind() const { return m_kind; }
    bool HasData() const { return m_data.has_value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TChartKind m_kind;
    std::optional<TShareChartData> m_data;
};
