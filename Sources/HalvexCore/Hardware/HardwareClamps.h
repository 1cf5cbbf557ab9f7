#pragma once

#include <algorithm>
#include <cstdint>

namespace halvex {

/// The controller's own bounds on what it sends, so that no caller relies on the
/// daemon's checks alone.
namespace HardwareClamps {

/// The limits the controller sends; others are clamped to them.
inline constexpr int minimumLimit = 20;
inline constexpr int maximumLimit = 100;

/// A charge limit or hold level.
constexpr int limit(int percent) {
    return std::clamp(percent, minimumLimit, maximumLimit);
}

/// The firmware band's lower bound for an upper bound of `upper` percent.
constexpr int bandLowerBound(int upper) {
    return std::max(upper, 23) - 3;
}

/// A one-byte SMC value.
constexpr std::uint8_t byte(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace HardwareClamps

}  // namespace halvex
