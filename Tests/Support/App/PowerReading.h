#pragma once

#include <optional>

#include "HalvexCore/Battery/BatterySnapshot.h"

namespace halvex::test {

/// A reading of where power flows: adapter input, battery (positive while it
/// charges) and system draw, in watts.
inline BatterySnapshot powerReading(bool plugged, std::optional<double> input, double battery,
                                    std::optional<double> system = std::nullopt) {
    BatterySnapshot s;
    s.isPluggedIn = plugged;
    s.systemInputWatts = input;
    s.batteryPowerWatts = battery;
    s.systemPowerWatts = system;
    return s;
}

}  // namespace halvex::test
