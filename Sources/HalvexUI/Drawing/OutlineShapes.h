#pragma once

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointF>

#include "HalvexUI/Drawing/SystemFont.h"

namespace halvex {

/// Line width of the drawn symbols' outlines, in design units (about 100 high), per weight.
inline double outlineLine(FontWeight weight) {
    return 8.0 + 1.5 * static_cast<int>(weight);
}

/// `path` widened into an outline `width` wide with round ends and joins.
inline QPainterPath symbolStroke(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

inline QPainterPath symbolCircle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

}  // namespace halvex
