#pragma once

#include <optional>

namespace halvex {

/// The battery as the tour's battery pictures show it.
struct ArtBattery {
    int percentage = 0;
    /// None while the limit is off.
    std::optional<int> limit;
    bool charging = false;
    bool operator==(const ArtBattery&) const = default;
};

}  // namespace halvex
