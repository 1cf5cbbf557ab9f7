#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace halvex {

/// When Low Power Mode is switched on automatically.
enum class LowPowerAutomation {
    off,             ///< never
    onBattery,       ///< whenever the Mac runs on battery
    belowThreshold,  ///< on battery at or below the settings' threshold
};

/// Every case, in order.
inline constexpr std::array<LowPowerAutomation, 3> allLowPowerAutomations = {
    LowPowerAutomation::off, LowPowerAutomation::onBattery, LowPowerAutomation::belowThreshold};

/// The case's raw value: its identity and its stored form (the case name).
std::string_view rawValue(LowPowerAutomation automation);
/// The case with exactly this raw value (letter case counts).
std::optional<LowPowerAutomation> lowPowerAutomation(std::string_view raw);
/// The case's display text.
std::string_view title(LowPowerAutomation automation);

}  // namespace halvex
