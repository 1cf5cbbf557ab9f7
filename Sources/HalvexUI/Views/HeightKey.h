#pragma once

#include <algorithm>
#include <initializer_list>

namespace halvex {

/// How the popover measures its content: every view reports a height and the
/// combined value is the largest report, 0 when nothing reports.
struct HeightKey {
    static constexpr double defaultValue = 0;
    static double reduce(double value, double next) { return std::max(value, next); }
    static double combine(std::initializer_list<double> reports) {
        double value = defaultValue;
        for (const double report : reports) value = reduce(value, report);
        return value;
    }
};

}  // namespace halvex
