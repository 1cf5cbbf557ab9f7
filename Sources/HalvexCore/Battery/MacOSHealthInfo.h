#pragma once

#include <optional>
#include <string>

namespace halvex {

/// The battery health figures that macOS itself shows.
struct MacOSHealthInfo {
    std::optional<int> maximumCapacityPercent;
    std::optional<std::string> condition;
    std::optional<int> cycleCount;

    bool operator==(const MacOSHealthInfo&) const = default;
};

}  // namespace halvex
