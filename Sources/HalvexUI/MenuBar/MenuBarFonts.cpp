#include "HalvexUI/MenuBar/MenuBarFonts.h"

#include <QImage>

#include "HalvexUI/Drawing/Canvas.h"
#include "HalvexUI/Drawing/SystemFont.h"

namespace halvex {

const QFont& MenuBarFonts::text() {
    static const QFont font = SystemFont::font(13, FontWeight::medium);
    return font;
}

const QFont& MenuBarFonts::stacked() {
    static const QFont font = SystemFont::font(9.5, FontWeight::semibold);
    return font;
}

const QFont& MenuBarFonts::inside() {
    static const QFont font = SystemFont::font(10, FontWeight::bold);
    return font;
}

QFontMetricsF MenuBarFonts::metrics(const QFont& font) {
    // Measured against a canvas, not the screen, so widths do not depend on the display.
    static const QImage reference = makeCanvas(QSizeF(1, 1));
    return QFontMetricsF(font, &reference);
}

}  // namespace halvex
