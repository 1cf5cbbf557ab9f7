#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace halvex {

/// The status item's fonts, made once on first use.
struct MenuBarFonts {
    /// Figures beside the glyph: 13 pt medium.
    static const QFont& text();
    /// Two lines of figures: 9.5 pt semibold.
    static const QFont& stacked();
    /// The percentage inside the wide glyph: 10 pt bold.
    static const QFont& inside();
    /// Metrics of `font` on the interface's canvases.
    static QFontMetricsF metrics(const QFont& font);
};

}  // namespace halvex
