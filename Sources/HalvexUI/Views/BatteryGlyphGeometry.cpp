/*
 * Turns a level, an optional limit and a body size into the rectangles and widths a battery glyph
 * is painted from. It keeps no state. Strokes and gaps scale with the height down to fixed
 * minimums, and the level, the range and the mark are measured along the interior those leave.
 */
#include "HalvexUI/Views/BatteryGlyphGeometry.h"

#include <algorithm>
#include <cmath>

namespace halvex {

BatteryGlyphGeometry BatteryGlyphGeometry::make(double percentage, std::optional<int> limit, double width,
                                                double height) {
    BatteryGlyphGeometry g{};
    const double h = height;
    g.outline = std::max(0.055 * h, 1.5);
    g.corner = 0.3 * h;
    g.halo = std::max(0.07 * h, 2.0);
    g.tick = std::max(0.6 * g.outline, 1.5);
    g.nubWidth = std::max(0.085 * h, 2.5);
    g.body = QRectF(0, 0, width, height);
    const double inset = g.outline + g.halo;
    g.interior = g.body.adjusted(inset, inset, -inset, -inset);
    g.interiorRadius = std::max(g.corner - inset, 1.5);
    const double w = std::max(g.interior.width(), 0.0);
    // std::clamp would pass NaN through, so a level that isn't finite becomes 0 first.
    const double fraction = std::isfinite(percentage) ? std::clamp(percentage, 0.0, 100.0) / 100 : 0.0;
    g.fillWidth = w * fraction;
    // A limit of 100 or more marks nothing: the whole interior is allowed.
    const bool usable = limit && *limit <= 99;
    g.rangeWidth = w;
    if (usable) {
        // With w at 50 and a limit of 80, u is 40; a negative limit counts as 0.
        const double u = w * std::max(*limit, 0) / 100.0;
        g.rangeWidth = u;
        g.mark = QRectF(g.interior.left() + u - g.tick / 2, g.interior.top(), g.tick, g.interior.height());
    }
    const double nubHeight = 0.34 * h;
    g.nub = QRectF(width + g.outline, (h - nubHeight) / 2, g.nubWidth, nubHeight);
    g.size = QSizeF(width + g.outline + g.nubWidth, h);
    return g;
}

}  // namespace halvex
