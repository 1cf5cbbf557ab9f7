#include "HalvexUI/Drawing/Srgb.h"

#include <algorithm>

namespace halvex {
namespace {

float unit(double value) {
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

}  // namespace

QColor srgb(double red, double green, double blue, double alpha) {
    return QColor::fromRgbF(unit(red), unit(green), unit(blue), unit(alpha));
}

QColor grey(double white, double alpha) {
    return srgb(white, white, white, alpha);
}

QColor withAlpha(const QColor& color, double alpha) {
    QColor result = color;
    result.setAlphaF(unit(alpha));
    return result;
}

QColor scaledAlpha(const QColor& color, double factor) {
    return withAlpha(color, color.alphaF() * factor);
}

}  // namespace halvex
