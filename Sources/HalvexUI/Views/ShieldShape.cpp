/*
 * Traces the shield clockwise as one path, the left half mirroring the right point for point about
 * x = 214.
 */
#include "HalvexUI/Views/ShieldShape.h"

namespace halvex {

QPainterPath shieldPath(const QRectF& rect) {
    // Each axis scales by itself: in a rectangle 214 × 522, the point (428, 70) lands at (214,
    // 70).
    const auto at = [&rect](double x, double y) {
        return QPointF(rect.left() + x * rect.width() / 428, rect.top() + y * rect.height() / 522);
    };
    QPainterPath path;
    path.moveTo(at(214, 0));
    path.cubicTo(at(272, 34), at(350, 40), at(398, 40));
    path.quadTo(at(428, 40), at(428, 70));
    path.lineTo(at(428, 236));
    path.cubicTo(at(428, 386), at(324, 462), at(214, 522));
    path.cubicTo(at(104, 462), at(0, 386), at(0, 236));
    path.lineTo(at(0, 70));
    path.quadTo(at(0, 40), at(30, 40));
    path.cubicTo(at(78, 40), at(156, 34), at(214, 0));
    path.closeSubpath();
    return path;
}

}  // namespace halvex
