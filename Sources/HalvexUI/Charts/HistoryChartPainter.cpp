/*
 * Paints a history chart in layers: grid and labels, then an optional rule, then the series on
 * top. plotArea() takes the room for labels off the bounds and position() maps times and values
 * into the rest; grid, rule, series and time labels all share these two, so they line up. Callers
 * who need the geometry without painting can use the same functions, since nothing but two colours
 * is kept between calls.
 */
#include "HalvexUI/Charts/HistoryChartPainter.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "HalvexUI/Charts/MonotoneCurve.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Views/ViewPaint.h"

namespace halvex {
namespace {

constexpr double labelPoints = 9;
/// Between the plot and its value labels, and between the plot and its time labels.
constexpr double labelGap = 4;
/// Between a time mark and the start of its label.
constexpr double timeLabelInset = 2;
/// Between two neighbouring time labels.
constexpr double timeLabelGap = 4;
constexpr double gridOpacity = 0.06;
constexpr double chargeLineWidth = 1.8;
constexpr double lineWidth = 1.6;
constexpr double areaOpacity = 0.14;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Gives 0 without marks, which plotArea() takes as no label column, leaving out the gap as well.
double valueLabelWidth(const HistoryChart& chart, const QFont& font) {
    double widest = 0;
    for (const ValueMark& mark : chart.values.marks) {
        widest = std::max(widest, textWidth(font, QString::fromStdString(mark.label)));
    }
    return widest;
}

}  // namespace

HistoryChartPainter::HistoryChartPainter(Appearance appearance)
    : primary_(primaryColor(appearance)), secondary_(secondaryColor(appearance)) {}

QFont HistoryChartPainter::labelFont() {
    return SystemFont::font(labelPoints);
}

QColor HistoryChartPainter::seriesColor(SeriesRole role) {
    switch (role) {
        case SeriesRole::charge:
        case SeriesRole::battery:
            return Palette::green();
        case SeriesRole::system:
            return Palette::blue();
        case SeriesRole::temperature:
            return Palette::warm();
    }
    return Palette::green();
}

QRectF HistoryChartPainter::plotArea(const QRectF& bounds, const HistoryChart& chart) const {
    const QFont font = labelFont();
    const double labels = valueLabelWidth(chart, font);
    const double trailing = labels > 0 ? labels + labelGap : 0;
    const double bottom = lineHeight(font) + labelGap;
    // Half a label's height above, so that the top value label is not cut.
    const double top = lineHeight(font) / 2;
    return bounds.adjusted(0, top, -trailing, -bottom);
}

QPointF HistoryChartPainter::position(const ChartPoint& point, const HistoryChart& chart,
                                      const QRectF& plot) {
    // Each axis is linear, with y turned over because painter coordinates grow downwards: 75 on a
    // scale of 50 to 100 gives 0.5, halfway up. Values outside the scale are not clamped and land
    // outside the plot.
    const double span = chart.time.end - chart.time.start;
    const double range = chart.values.upper - chart.values.lower;
    // An empty span would divide by zero and a reversed one would mirror the axis, so either puts
    // the point in the middle.
    const double x = span > 0 ? (point.t - chart.time.start) / span : 0.5;
    const double y = range > 0 ? (point.value - chart.values.lower) / range : 0.5;
    return {plot.left() + x * plot.width(), plot.bottom() - y * plot.height()};
}

// Boxes and extents grow together, so the flags from keepApart() match the boxes by index. With
// bounds ending at 300, a label 30 wide for a mark at 290 would start at 292 and is moved back to
// 270.
std::vector<std::pair<QString, QRectF>> HistoryChartPainter::timeLabels(const QRectF& bounds,
                                                                        const HistoryChart& chart) const {
    const QFont font = labelFont();
    const QRectF plot = plotArea(bounds, chart);
    const double height = lineHeight(font);
    std::vector<std::pair<QString, QRectF>> boxes;
    std::vector<std::pair<double, double>> extents;
    for (const TimeMark& mark : chart.time.marks) {
        const QString text = QString::fromStdString(mark.label);
        const double width = textWidth(font, text);
        // A label at the trailing edge moves back inside rather than running off.
        const double x = std::min(position({mark.time, chart.values.lower}, chart, plot).x() + timeLabelInset,
                                  bounds.right() - width);
        boxes.emplace_back(text, QRectF(x, plot.bottom() + labelGap, width, height));
        extents.emplace_back(x, x + width);
    }
    // Comes after the move inside, which can bring the last label too near its neighbour.
    const std::vector<bool> kept = keepApart(extents, timeLabelGap);
    std::vector<std::pair<QString, QRectF>> shown;
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        // A label wider than the bounds is pushed past the leading edge by that move, and is left
        // out rather than cut.
        if (kept[index] && boxes[index].second.left() >= bounds.left()) shown.push_back(boxes[index]);
    }
    return shown;
}

void HistoryChartPainter::paint(QPainter& painter, const QRectF& bounds, const HistoryChart& chart) const {
    const QRectF plot = plotArea(bounds, chart);
    // Bounds smaller than the room for labels leave no plot, and then the labels are not drawn
    // either.
    if (plot.width() <= 0 || plot.height() <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintGrid(painter, bounds, plot, chart);
    paintRule(painter, plot, chart);
    paintSeries(painter, plot, chart);
    painter.restore();
}

void HistoryChartPainter::paintGrid(QPainter& painter, const QRectF& bounds, const QRectF& plot,
                                    const HistoryChart& chart) const {
    const QFont font = labelFont();
    const QPen grid(withAlpha(primary_, gridOpacity), 1);
    painter.setPen(grid);
    for (const ValueMark& mark : chart.values.marks) {
        const double y = position({chart.time.start, mark.value}, chart, plot).y();
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QRectF box(plot.right() + labelGap, y - lineHeight(font) / 2, bounds.right() - plot.right(),
                         lineHeight(font));
        drawText(painter, box, font, secondary_, QString::fromStdString(mark.label),
                 Qt::AlignLeft | Qt::AlignVCenter);
        // The label was drawn in another colour, so the pen is set again for the next grid line.
        painter.setPen(grid);
    }
    for (const TimeMark& mark : chart.time.marks) {
        const double x = position({mark.time, chart.values.lower}, chart, plot).x();
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    for (const auto& [text, box] : timeLabels(bounds, chart)) {
        drawText(painter, box, font, secondary_, text, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void HistoryChartPainter::paintRule(QPainter& painter, const QRectF& plot, const HistoryChart& chart) const {
    if (!chart.rule) return;
    const double y = position({chart.time.start, chart.rule->value}, chart, plot).y();
    QPen pen;
    if (chart.rule->role == RuleRole::limit) {
        pen = QPen(withAlpha(Palette::limit(), 0.7), 1);
        pen.setDashPattern({3, 3});
    } else {
        pen = QPen(withAlpha(primary_, 0.15), 1);
    }
    // The default square cap would lengthen each dash by half a pen width at both ends, narrowing
    // the gaps of the limit line from 3 to 2.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
}

void HistoryChartPainter::paintSeries(QPainter& painter, const QRectF& plot,
                                      const HistoryChart& chart) const {
    painter.save();
    // A line along the plot's edge has half its width outside, 0.9 for the charge line; the margin
    // of 2 keeps that half visible.
    painter.setClipRect(plot.adjusted(-2, -2, 2, 2));
    std::vector<QPointF> points;
    for (const ChartSeries& series : chart.series) {
        if (series.points.empty()) continue;
        points.clear();
        // The column count follows device pixels: a plot 300 wide at a ratio of 2 asks for 600
        // columns.
        const double pixels = plot.width() * painter.device()->devicePixelRatioF();
        for (const ChartPoint& point : columnExtremes(series.points, chart.time.start, chart.time.end,
                                                      static_cast<int>(std::ceil(pixels)))) {
            points.push_back(position(point, chart, plot));
        }
        const QPainterPath curve = monotoneCurvePath(points);
        const QColor color = seriesColor(series.role);
        if (series.role == SeriesRole::charge) {
            // The area follows the curve, drops from its last point to the plot's bottom and runs
            // back below the first. It is filled before the line is stroked, so the line stays
            // clear on top.
            QPainterPath area = curve;
            area.lineTo(points.back().x(), plot.bottom());
            area.lineTo(points.front().x(), plot.bottom());
            area.closeSubpath();
            painter.fillPath(area, withAlpha(color, areaOpacity));
        }
        QPen pen(color, series.role == SeriesRole::charge ? chargeLineWidth : lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(series.role == SeriesRole::charge ? Qt::MiterJoin : Qt::RoundJoin);
        painter.setPen(pen);
        // drawPath() fills as well as strokes, and a brush would fill the open curve as if it were
        // closed.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(curve);
    }
    painter.restore();
}

}  // namespace halvex
