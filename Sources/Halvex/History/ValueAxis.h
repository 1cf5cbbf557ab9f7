#pragma once

#include <span>
#include <string>
#include <vector>

#include "Halvex/History/ChartMetric.h"

namespace halvex {

/// One labelled value on a chart's vertical axis.
struct ValueMark {
    double value = 0;
    std::string label;
    bool operator==(const ValueMark&) const = default;
};

/// A chart's vertical scale: the values from `lower` to `upper`, and the marks on it.
struct ValueAxis {
    double lower = 0;
    double upper = 1;
    std::vector<ValueMark> marks;
    bool operator==(const ValueAxis&) const = default;

    /// At most this many intervals between marks.
    static constexpr int maxIntervals = 3;

    /// The scale of `metric` for the plotted `values`. Charge is always 0 to 100
    /// marked at 0, 50 and 100. Power and temperature reach from the least to the
    /// greatest value rounded out to marks 1, 2 or 5 times a power of ten apart
    /// (never closer than 1, as labels are whole numbers); power always takes in 0,
    /// temperature does not. A flat series is padded by 1 each way. Without values
    /// the scale is 0 to 1 and has no marks.
    static ValueAxis of(ChartMetric metric, std::span<const double> values);

    /// The smallest step 1, 2 or 5 times a power of ten, and at least `minimum`,
    /// that covers `lower`…`upper` in at most `maxIntervals` whole steps.
    static double niceStep(double lower, double upper, double minimum);
};

}  // namespace halvex
