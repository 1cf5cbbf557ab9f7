#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace halvex {

struct UsageScale;

/// The colours of a sparkline.
struct SparklineColors {
    QColor line;  ///< the curve, and its area at 14 %
    QColor rule;  ///< the cap rule, drawn at 80 %
};

/// Draws `scale`'s values into `frame` as a monotone curve over a faint area,
/// right-aligned on the scale's slots, with the cap as a dashed rule across the
/// whole width. No axes.
void paintSparkline(QPainter& painter, const QRectF& frame, const UsageScale& scale,
                    const SparklineColors& colors);

/// The point of slot `slot` at `value` in `frame` for `scale`.
QPointF sparklinePoint(const QRectF& frame, const UsageScale& scale, int slot, double value);

}  // namespace halvex
