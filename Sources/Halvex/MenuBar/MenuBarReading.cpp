/*
 * Reduces the engine state and a battery snapshot to the few rounded values the menu bar image
 * shows, then formats and hashes them. derive picks the state and fills in only the optional
 * figures the config asks for; wattsText and temperatureText turn those into text. Rounding
 * happens in derive, before any comparison or hashing, so 24.2 W and 24.4 W give equal readings
 * when the rest is the same.
 */
#include "Halvex/MenuBar/MenuBarReading.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Halvex/Processes/NumberText.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Engine/EngineState.h"

namespace halvex {
namespace {

const std::string emDash = "\u2014";

// The first match wins: a failure or heat pause hides whatever current flows, and an engine
// discharge outranks the snapshot.
MenuBarReading::State stateOf(const EngineState& engine, const BatterySnapshot& snapshot) {
    using State = MenuBarReading::State;
    if (engine.mode.kind() == EngineMode::Kind::failed) return State::failed;
    if (engine.heatPaused) return State::heatPaused;
    if (engine.mode.kind() == EngineMode::Kind::discharging) return State::discharging;
    if (snapshot.isCharging) return State::charging;
    // On the adapter, -0.8 A counts as discharging while -0.02 A still counts as holding.
    if (snapshot.isPluggedIn) return snapshot.amperageAmps < -0.05 ? State::discharging : State::holding;
    return State::discharging;
}

/// Whole watts from 10 W up, tenths below; halves away from zero (std::round).
double roundedWatts(double watts) {
    if (!std::isfinite(watts)) return watts;
    // 9.97 becomes 10 here, so wattsText then chooses no decimals for it.
    return watts >= 10 ? std::round(watts) : std::round(watts * 10) / 10;
}

}  // namespace

std::string MenuBarReading::wattsText() const {
    if (!watts || !std::isfinite(*watts)) return emDash;
    return fixedText(*watts, *watts >= 10 ? 0 : 1) + " W";
}

std::string MenuBarReading::temperatureText() const {
    if (!temperatureCelsius || !std::isfinite(*temperatureCelsius)) return emDash;
    return fixedText(*temperatureCelsius, 0) + "\u00B0";
}

MenuBarReading MenuBarReading::derive(const MenuBarConfig& config, const EngineState& engine,
                                      const BatterySnapshot& snapshot, int displayPercentage) {
    MenuBarReading reading;
    reading.state = stateOf(engine, snapshot);
    if (config.showWatts && snapshot.systemPowerWatts)
        reading.watts = roundedWatts(*snapshot.systemPowerWatts);
    if (config.showTemperature && snapshot.temperatureCelsius) {
        reading.temperatureCelsius = std::round(*snapshot.temperatureCelsius);
    }
    // Filled in even when showPercent is off; 104 becomes 100 and a negative value 0.
    reading.percent = std::clamp(displayPercentage, 0, 100);
    reading.pluggedIn = snapshot.isPluggedIn;
    return reading;
}

}  // namespace halvex

std::size_t std::hash<halvex::MenuBarReading>::operator()(
    const halvex::MenuBarReading& reading) const noexcept {
    // Percent, state and plug in one word; the two optional figures folded in
    // with a prime step (an absent figure differs from every present one).
    std::size_t hash = static_cast<std::size_t>(reading.percent) << 4 |
                       static_cast<std::size_t>(reading.state) << 1 |
                       static_cast<std::size_t>(reading.pluggedIn);
    // For 72 %, holding and plugged in, the word starts at 1152 + 2 + 1 = 1155. The multiplication
    // at each step makes the order of the two figures count.
    for (const auto& figure : {reading.watts, reading.temperatureCelsius}) {
        hash = hash * 1000003u + (figure ? std::hash<double>()(*figure) + 1 : 0);
    }
    return hash;
}
