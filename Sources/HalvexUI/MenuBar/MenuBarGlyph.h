#pragma once

#include <QColor>
#include <QRectF>

#include "Halvex/MenuBar/MenuBarConfig.h"
#include "Halvex/MenuBar/MenuBarReading.h"
#include "HalvexUI/MenuBar/BatteryMetrics.h"

class QPainter;

namespace halvex {

/// The status item's battery glyph: outline and cap, then, on a transparency
/// layer, the level fill with the percentage or the bolt cut out of it.
class MenuBarGlyph {
public:
    /// Draws the glyph of `metrics` in its slot starting at `x`.
    static void draw(QPainter& painter, double x, const BatteryMetrics& metrics, MenuBarConfig::Battery style,
                     const MenuBarConfig& config, const MenuBarReading& reading, const QColor& foreground);

    /// The body rectangle of a glyph whose slot starts at `x`.
    static QRectF body(double x, const BatteryMetrics& metrics);
    /// The level-fill rectangle inside `body` at `percent`.
    static QRectF fill(const QRectF& body, const BatteryMetrics& metrics, int percent);

    /// The percentage, and a small bolt when plugged in, cut out of the fill
    /// and painted in the foreground over the empty part of the body.
    static void drawInsideLabel(QPainter& painter, const MenuBarReading& reading, const QRectF& body,
                                const QRectF& fillRect, const QColor& foreground);
    /// The charging bolt centred in `body`, with a one-point cleared halo.
    static void drawBolt(QPainter& painter, const QRectF& body, double height, const QColor& foreground);
};

}  // namespace halvex
