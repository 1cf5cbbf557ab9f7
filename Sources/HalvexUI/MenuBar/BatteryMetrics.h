#pragma once

#include <QSizeF>
#include <optional>

#include "Halvex/MenuBar/MenuBarConfig.h"

namespace halvex {

/// The geometry of one status-item battery glyph, in points.
struct BatteryMetrics {
    QSizeF body;
    /// Corner radius of the body.
    double corner = 0;
    /// Size of the terminal cap.
    QSizeF nub;
    /// Outline line width.
    double stroke = 0;
    /// Gap between the outline path and the level fill.
    double inset = 0;

    /// The metrics of a glyph style; none for `none`.
    static std::optional<BatteryMetrics> of(MenuBarConfig::Battery style);
    /// The width the glyph takes in the image: body, cap and the gap between.
    double slotWidth() const { return body.width() + nub.width() + 1; }
};

}  // namespace halvex
