#pragma once

#include <QRectF>
#include <QSizeF>
#include <optional>

namespace halvex {

/// Where the parts of a battery glyph go, for a body `width` × `height` whose
/// top-left corner is the origin.
struct BatteryGlyphGeometry {
    double outline;  ///< outline width; also the gap between body and nub
    double corner;   ///< body corner radius
    double halo;     ///< gap between outline and interior; the knock-out's reach
    double tick;     ///< width of the limit mark
    double nubWidth;
    QRectF body;
    QRectF interior;
    double interiorRadius;       ///< corner radius of the interior's clip
    double fillWidth;            ///< width of the level fill
    double rangeWidth;           ///< width of the shaded allowed range
    std::optional<QRectF> mark;  ///< the limit mark, when the limit is usable (unclipped)
    QRectF nub;
    QSizeF size;  ///< the whole glyph, nub included

    /// `percentage` may be fractional while a change is animated.
    static BatteryGlyphGeometry make(double percentage, std::optional<int> limit, double width,
                                     double height);
};

}  // namespace halvex
