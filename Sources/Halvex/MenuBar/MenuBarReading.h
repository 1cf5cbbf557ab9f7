#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Halvex/MenuBar/MenuBarConfig.h"

namespace halvex {

struct BatterySnapshot;
struct EngineState;

/// The live values the status-item image draws, made afresh for every redraw.
struct MenuBarReading {
    /// What the battery is doing; chooses the level fill's colour.
    enum class State { charging, holding, discharging, heatPaused, failed };

    /// The percentage to show, always within 0…100.
    int percent = 0;
    State state = State::discharging;
    /// The adapter is connected; the glyph then shows a bolt.
    bool pluggedIn = false;
    /// The system's draw in watts, already rounded; absent when not shown or not read.
    std::optional<double> watts;
    /// The battery temperature in whole °C; absent when not shown or not read.
    std::optional<double> temperatureCelsius;

    bool operator==(const MenuBarReading&) const = default;

    /// The watts as the image shows them: "24 W" from 10 W up, "9.9 W" below,
    /// and "—" when absent or not a number.
    std::string wattsText() const;
    /// The temperature as the image shows it: "36°", or "—" when absent or not a number.
    std::string temperatureText() const;

    /// The reading of `config` from the engine's state, the latest snapshot
    /// and the percentage shown to the user. Never fails.
    static MenuBarReading derive(const MenuBarConfig& config, const EngineState& engine,
                                 const BatterySnapshot& snapshot, int displayPercentage);
};

}  // namespace halvex

template <>
struct std::hash<halvex::MenuBarReading> {
    std::size_t operator()(const halvex::MenuBarReading& reading) const noexcept;
};
