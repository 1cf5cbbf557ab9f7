#pragma once

#include <QPainterPath>
#include <QRectF>

namespace halvex {

/// The brand mark's shield: a closed outline designed in a 428 × 522 box and
/// stretched to `rect`. It starts and ends at the middle of the top edge and
/// its lowest point is the middle of the bottom edge.
QPainterPath shieldPath(const QRectF& rect);

}  // namespace halvex
