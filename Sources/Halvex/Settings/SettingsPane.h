#pragma once

#include <optional>
#include <string_view>

namespace halvex {

/// The settings window's panes, in sidebar order; each raw value is its case name.
enum class SettingsPane {
    general,
    charging,
    heat,
    discharge,
    calibration,
    schedule,
    power,
    energy,
    helper,
    about
};

std::string_view rawValue(SettingsPane pane);
/// The pane whose raw value is exactly `text`; none for any other text.
std::optional<SettingsPane> settingsPane(std::string_view text);

}  // namespace halvex
