#pragma once

#include <QColor>

namespace halvex {

/// The application's colours, in sRGB with full opacity. Each is made once,
/// on first use, and the role names are the very colours they name.
struct Palette {
    static const QColor& green();
    static const QColor& blue();
    static const QColor& violet();
    /// The system orange.
    static const QColor& orange();
    static const QColor& red();
    static const QColor& yellow();

    /// Charging, a healthy level.
    static const QColor& charge() { return green(); }
    /// The charge limit.
    static const QColor& limit() { return blue(); }
    /// Heat, a middle-low level.
    static const QColor& warm() { return orange(); }
    /// A low level.
    static const QColor& low() { return red(); }
};

}  // namespace halvex
