#pragma once

#include <optional>
#include <string>

#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Engine/EngineState.h"

namespace halvex {

class AppModel;

/// The words of the status item: its short state, tooltip and accessibility text.
struct StatusItemText {
    /// "Connected" or "On battery", then what the battery is doing.
    static std::string statusDescription(const BatterySnapshot& snapshot, const EngineState& engine);
    /// "Halvex · 72% · <description>", the limit while it is on (and that it is not in
    /// force when nothing holds it), and the native limit the system reports when above 0
    /// (absent on a backend without one).
    static std::string tooltip(int percent, const std::string& description, bool limitEnabled, int upperLimit,
                               std::optional<int> nativeLimit, bool limitNotInForce = false);
    /// "Battery, 72 percent, <description>".
    static std::string accessibility(int percent, const std::string& description);

    /// The three texts for the model's state now.
    static StatusItemText of(const AppModel& model);

    std::string description;
    std::string tooltipText;
    std::string accessibilityText;
};

}  // namespace halvex
