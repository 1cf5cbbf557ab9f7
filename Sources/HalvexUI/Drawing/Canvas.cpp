/*
 * Allocates a cleared image sized in device pixels and sets the ratio that lets painters address
 * it in points.
 */
#include "HalvexUI/Drawing/Canvas.h"

#include <QColorSpace>
#include <algorithm>
#include <cmath>

namespace halvex {

QImage makeCanvas(QSizeF size, double devicePixelRatio) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Subtracting 1e-9 keeps rounding noise from adding a pixel: 30.0000000001 becomes 30, not 31.
    // The minimum of 1 gives an empty size a valid image.
    const int width = std::max(1, static_cast<int>(std::ceil(size.width() * ratio - 1e-9)));
    const int height = std::max(1, static_cast<int>(std::ceil(size.height() * ratio - 1e-9)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    // Fonts are sized in points of 1/96 inch, whatever the pixel ratio.
    const int dotsPerMeter = static_cast<int>(std::lround(canvasDotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

}  // namespace halvex
