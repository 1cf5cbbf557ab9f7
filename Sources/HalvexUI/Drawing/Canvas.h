#pragma once

#include <QImage>
#include <QSizeF>

namespace halvex {

/// A transparent image to draw on in points: `size` points at `devicePixelRatio`
/// pixels per point (rounded up to whole pixels), tagged sRGB. A painter on it
/// works in points, so the same drawing code serves 1x and 2x.
QImage makeCanvas(QSizeF size, double devicePixelRatio = 1.0);
/// Pixels per point of the canvases the interface draws on; fonts are sized
/// from it.
inline constexpr double canvasDotsPerInch = 96.0;

}  // namespace halvex
