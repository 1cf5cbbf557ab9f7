/*
 * Maps each battery style to fixed glyph dimensions, or to nothing when the style draws no glyph.
 */
#include "HalvexUI/MenuBar/BatteryMetrics.h"

namespace halvex {

std::optional<BatteryMetrics> BatteryMetrics::of(MenuBarConfig::Battery style) {
    switch (style) {
        case MenuBarConfig::Battery::none:
            return std::nullopt;
        case MenuBarConfig::Battery::standard:
            // Its slot is 24 + 1.6 + 1 = 26.6 points wide.
            return BatteryMetrics{QSizeF(24, 12), 3.5, QSizeF(1.6, 4.5), 1.1, 2.0};
        case MenuBarConfig::Battery::large:
            return BatteryMetrics{QSizeF(28, 13.5), 4.0, QSizeF(1.8, 5.0), 1.2, 2.0};
        case MenuBarConfig::Battery::numberInside:
            return BatteryMetrics{QSizeF(31, 14), 4.0, QSizeF(1.8, 5.0), 1.2, 1.6};
    }
    // Reached only by a value outside the styles listed above.
    return std::nullopt;
}

}  // namespace halvex
