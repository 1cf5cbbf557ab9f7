#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>
#include <cstdlib>
#include <functional>

#include "HalvexUI/Drawing/Appearance.h"

namespace halvex {

/// What the tests of the drawn controls share: both appearances, a control of each kind, and
/// how far apart two colours are.
namespace drawnControls {

inline constexpr Appearance appearances[] = {Appearance::light, Appearance::dark};

inline const char* nameOf(Appearance appearance) {
    return appearance == Appearance::dark ? "dark" : "light";
}

/// The sum of the three channels' differences.
inline int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

}  // namespace drawnControls

/// A control to draw: what it is, how to make it, and the size it is drawn in.
struct ControlKind {
    const char* name;
    std::function<QWidget*()> make;
    QSize size;
};

}  // namespace halvex
