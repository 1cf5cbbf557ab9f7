#pragma once

#include <algorithm>
#include <cstdint>

namespace halvex {

/// The controller's own bounds on what it sends, so that no caller relies on the
/// daemon's checks alone.
namespace HardwareClamps {

/// A charge limit or hold level, 20...100 percent.
constexpr int limit(int percent) {
    return std::clamp(percent, 20, 100);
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
