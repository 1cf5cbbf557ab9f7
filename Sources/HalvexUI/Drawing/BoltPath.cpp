/*
 * Builds the bolt by scaling six fixed fractions to the rectangle, so it stretches with the
 * rectangle and keeps no proportions of its own.
 */
#include "HalvexUI/Drawing/BoltPath.h"

#include <array>

namespace halvex {

QPainterPath boltPath(const QRectF& rect) {
    // Fractions of the width and height from the top-left corner.
    static constexpr std::array<std::array<double, 2>, 6> points = {{
        {0.781, 0.0},
        {0.0, 0.55},
        {0.445, 0.55},
        {0.219, 1.0},
        {1.0, 0.435},
        {0.555, 0.435},
    }};
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // In a rectangle 20 wide and 40 high at the origin, the first point lands at (15.62, 0).
        const QPointF point(rect.left() + points[i][0] * rect.width(),
                            rect.top() + points[i][1] * rect.height());
        if (i == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    path.closeSubpath();
    return path;
}

}  // namespace halvex
