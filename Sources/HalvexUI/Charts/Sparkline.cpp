/*
 * Paints the values as a curve over a filled area, then the cap line on top. Values and cap go
 * through the same mapping from slot and value to a point in the frame, so they share one vertical
 * scale.
 */
#include "HalvexUI/Charts/Sparkline.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <vector>

#include "Halvex/Energy/UsageScale.h"
#include "HalvexUI/Charts/MonotoneCurve.h"
#include "HalvexUI/Drawing/Srgb.h"

namespace halvex {

QPointF sparklinePoint(const QRectF& frame, const UsageScale& scale, int slot, double value) {
    const double x = frame.left() + frame.width() * double(slot) / double(UsageScale::slots - 1);
    // Values beyond the top stay on the frame's upper edge, and a top of zero or less puts them on
    // the bottom edge. With a top of 50, a value of 20 gives 0.4.
    const double share = scale.top > 0 ? std::clamp(value / scale.top, 0.0, 1.0) : 0.0;
    return QPointF(x, frame.bottom() - frame.height() * share);
}

void paintSparkline(QPainter& painter, const QRectF& frame, const UsageScale& scale,
                    const SparklineColors& colors) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    std::vector<QPointF> points;
    points.reserve(scale.values.size());
    for (std::size_t index = 0; index < scale.values.size(); ++index) {
        points.push_back(sparklinePoint(frame, scale, scale.firstSlot + int(index), scale.values[index]));
    }
    if (!points.empty()) {
        const QPainterPath curve = monotoneCurvePath(points);
        // The area drops to the bottom edge below the curve's last and first points, so it covers
        // only the slots that have values.
        QPainterPath area = curve;
        area.lineTo(points.back().x(), frame.bottom());
        area.lineTo(points.front().x(), frame.bottom());
        area.closeSubpath();
        painter.fillPath(area, scaledAlpha(colors.line, 0.14));
        QPen pen(colors.line, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(curve, pen);
    }
    if (scale.capLine) {
        // Only y is taken from this point, so the slot passed does not matter.
        const double y = sparklinePoint(frame, scale, 0, *scale.capLine).y();
        QPen pen(scaledAlpha(colors.rule, 0.8), 1.0);
        pen.setDashPattern({3.0, 3.0});
        painter.setPen(pen);
        painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    }
    painter.restore();
}

}  // namespace halvex
