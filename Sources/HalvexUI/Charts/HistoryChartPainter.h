#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>

#include "Halvex/History/HistoryChart.h"
#include "HalvexUI/Drawing/Appearance.h"

namespace halvex {

/// Draws a history chart: grid lines and labels of both axes, the rule, the
/// lines as monotone cubics (the charge line over its area). The value labels
/// stand in a column at the trailing edge, the time labels under the plot, each
/// starting at its mark (moved back inside at the trailing edge); a time label
/// that would run into the one before it is left out.
class HistoryChartPainter {
public:
    explicit HistoryChartPainter(Appearance appearance);

    /// The axis labels' font.
    static QFont labelFont();
    /// Where the lines go inside `bounds`, the labels' room taken off.
    QRectF plotArea(const QRectF& bounds, const HistoryChart& chart) const;
    /// The point of `point` in `plot`.
    static QPointF position(const ChartPoint& point, const HistoryChart& chart, const QRectF& plot);
    /// The time labels drawn, in order (those that fit), with their boxes.
    std::vector<std::pair<QString, QRectF>> timeLabels(const QRectF& bounds, const HistoryChart& chart) const;

    void paint(QPainter& painter, const QRectF& bounds, const HistoryChart& chart) const;

    static QColor seriesColor(SeriesRole role);

private:
    void paintGrid(QPainter& painter, const QRectF& bounds, const QRectF& plot,
                   const HistoryChart& chart) const;
    void paintRule(QPainter& painter, const QRectF& plot, const HistoryChart& chart) const;
    void paintSeries(QPainter& painter, const QRectF& plot, const HistoryChart& chart) const;

    QColor primary_;
    QColor secondary_;
};

}  // namespace halvex
