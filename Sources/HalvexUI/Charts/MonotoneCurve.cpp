/*
 * Turns points into a smooth path. Tangents start as the average of the slopes on either side, are
 * then limited interval by interval, and finally set the control points of one cubic per interval.
 */
#include "HalvexUI/Charts/MonotoneCurve.h"

#include <cmath>

namespace halvex {

std::vector<double> monotoneTangents(std::span<const QPointF> points) {
    const std::size_t n = points.size();
    std::vector<double> tangents(n, 0.0);
    if (n < 2) return tangents;
    std::vector<double> secants(n - 1, 0.0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double dx = points[k + 1].x() - points[k].x();
        // A step that does not increase x gets slope 0, which avoids a division by zero and later
        // flattens the tangents at both its ends.
        secants[k] = dx > 0 ? (points[k + 1].y() - points[k].y()) / dx : 0.0;
    }
    tangents[0] = secants[0];
    tangents[n - 1] = secants[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k) {
        // A local peak or valley, or a flat side, gets a flat tangent.
        tangents[k] = secants[k - 1] * secants[k] <= 0 ? 0.0 : (secants[k - 1] + secants[k]) / 2;
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (secants[k] == 0) {
            tangents[k] = 0;
            tangents[k + 1] = 0;
            continue;
        }
        // With secants 1 and 9 the middle tangent starts at 5. In the first interval a = 1 and b =
        // 5, the radius is about 5.1, and the pair shrinks to about 0.59 and 2.94.
        const double a = tangents[k] / secants[k];
        const double b = tangents[k + 1] / secants[k];
        // Outside the circle of radius 3 the cubic would overshoot: scale both back onto it.
        const double radius = std::hypot(a, b);
        if (radius > 3) {
            const double scale = 3 / radius;
            tangents[k] = scale * a * secants[k];
            tangents[k + 1] = scale * b * secants[k];
        }
    }
    return tangents;
}

QPainterPath monotoneCurvePath(std::span<const QPointF> points) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points[0]);
    const std::vector<double> tangents = monotoneTangents(points);
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const QPointF& from = points[k];
        const QPointF& to = points[k + 1];
        const double third = (to.x() - from.x()) / 3;
        if (third <= 0) {
            path.lineTo(to);
            continue;
        }
        // Control points a third of the step away in x make x advance evenly along the cubic, so
        // the tangents act as true slopes dy/dx.
        path.cubicTo(QPointF(from.x() + third, from.y() + tangents[k] * third),
                     QPointF(to.x() - third, to.y() - tangents[k + 1] * third), to);
    }
    return path;
}

}  // namespace halvex
