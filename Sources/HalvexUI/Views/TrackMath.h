#pragma once

#include <algorithm>
#include <cmath>

namespace halvex {

/// The percentage line of a slider track: 0 at `margin` from the left edge and
/// 100 at `margin` from the right edge of a control `width` wide.
struct TrackMath {
    double width;
    double margin;  ///< half the thumb's diameter

    /// The usable width; a control at most one point wider than its thumb maps as if it were 1.
    double usable() const { return std::max(width - 2 * margin, 1.0); }
    double x(double percent) const { return margin + percent / 100 * (width - 2 * margin); }
    /// The percentage under `x`, rounded to the nearest whole number, halves away from zero.
    long percentAt(double x) const { return std::lround((x - margin) / usable() * 100); }
};

}  // namespace halvex
