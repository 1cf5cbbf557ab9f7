/*
 * Makes colours and measures their contrast. Components and alpha pass through unit(), so a mix or
 * factor that overshoots stops at the limit.
 */
#include "HalvexUI/Drawing/Srgb.h"

#include <algorithm>
#include <cmath>

namespace halvex {
namespace {

float unit(double value) {
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

/// An sRGB component in 0…1 in linear light.
double linear(double component) {
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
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

// Alpha is ignored, so a see-through colour must be blended onto its ground first, as
// readableTint() does with over().
double relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // Taking the larger first makes the argument order irrelevant. White against a grey of 0.5
    // gives 1.05 / 0.264, about 4.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace halvex
