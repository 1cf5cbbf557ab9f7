#pragma once

#include <QPainterPath>
#include <QRectF>

namespace halvex {

/// The interface's lightning bolt: a closed six-point polygon that fills
/// `rect`, its widest point touching the right edge at 43.5 % of the height
/// and its lowest point at 21.9 % of the width.
QPainterPath boltPath(const QRectF& rect);

}  // namespace halvex
