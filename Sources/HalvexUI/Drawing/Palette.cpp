#include "HalvexUI/Drawing/Palette.h"

#include "HalvexUI/Drawing/Srgb.h"

namespace halvex {

// Function-local statics: made once, safely even when two threads get here first.
const QColor& Palette::green() {
    static const QColor color = srgb(0.2, 0.78, 0.45);
    return color;
}

const QColor& Palette::blue() {
    static const QColor color = srgb(0.33, 0.55, 1.0);
    return color;
}

const QColor& Palette::violet() {
    static const QColor color = srgb(0.55, 0.4, 0.98);
    return color;
}

const QColor& Palette::orange() {
    // There is no system accent palette to ask on this platform; this is the
    // interface's own orange.
    static const QColor color = srgb(1.0, 0.584, 0.0);
    return color;
}

const QColor& Palette::red() {
    static const QColor color = srgb(1.0, 0.33, 0.33);
    return color;
}

const QColor& Palette::yellow() {
    static const QColor color = srgb(0.75, 0.78, 0.2);
    return color;
}

const QColor& Palette::health(double percent) {
    // Comparisons with NaN are false, so a missing figure falls through to red.
    if (percent >= 85) return green();
    if (percent >= 78) return yellow();
    if (percent >= 70) return orange();
    return red();
}

const QColor& Palette::level(int percent, bool charging, bool warm) {
    if (warm) return Palette::warm();
    if (charging) return charge();
    if (percent <= 15) return low();
    if (percent <= 30) return Palette::warm();
    return charge();
}

}  // namespace halvex
