#pragma once

#include "profile/Profile.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

// The shares of the twelve factors (percent of 660) that the charts show.
// Presence is missing for an examination that ended after part 1.
struct TShareChartData
{
    TPerFactor<double> Importance{};
    std::optional<TPerFactor<double>> Presence;
};
TShareChartData ChartDataOf(const TProfile &profile);

enum class TChartKind {
    Bars, // grouped bars of both parts with the equal-share line
    Grid  // importance share against presence share, crossed at the equal share
};

// Paints a chart into a rectangle of any device (screen, PDF, SVG, image).
// Every length is measured in `unit`, the text height in device units; 0
// takes it from the rectangle's size, so the chart looks the same at any
// resolution.
void PaintChart(QPainter &painter, const QRectF &area, TChartKind kind, const TShareChartData &data,
                double unit = 0);

// The key to the factor numbers: "1 - full text", one paragraph each,
// wrapped to the width. Returns the height it takes (paints nothing when
// painter is null). `unit` is the text height in device units.
double PaintFactorKey(QPainter *painter, const QRectF &area, double unit);

// A picture file of one chart with the factor key under it. The format
// follows the name: .svg (vector) or .png. Written atomically.
bool SaveChartPicture(const QString &path, TChartKind kind, const TShareChartData &data, QString &error);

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
