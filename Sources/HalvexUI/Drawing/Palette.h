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

    /// The colour of a battery health percentage: green from 85, yellow from
    /// 78, orange from 70, red below (and for a value that is not a number).
    static const QColor& health(double percent);
    /// The colour of a charge level: warm when the battery is warm, else the
    /// charge colour while charging, else low up to 15 %, warm up to 30 %,
    /// the charge colour above.
    static const QColor& level(int percent, bool charging, bool warm);
};

}  // namespace halvex
