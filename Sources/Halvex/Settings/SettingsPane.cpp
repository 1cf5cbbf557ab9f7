/*
 * Pairs each settings pane with its text in one table, which both lookups search from the top, so
 * the two directions cannot disagree.
 */
#include "Halvex/Settings/SettingsPane.h"

#include <array>
#include <utility>

namespace halvex {
namespace {

// The size must match the number of rows: spare entries would be filled with the first pane and an
// empty text, which settingsPane() could then match.
constexpr std::array<std::pair<SettingsPane, std::string_view>, 10> kPanes{{
    {SettingsPane::general, "general"},
    {SettingsPane::charging, "charging"},
    {SettingsPane::heat, "heat"},
    {SettingsPane::discharge, "discharge"},
    {SettingsPane::calibration, "calibration"},
    {SettingsPane::schedule, "schedule"},
    {SettingsPane::power, "power"},
    {SettingsPane::energy, "energy"},
    {SettingsPane::helper, "helper"},
    {SettingsPane::about, "about"},
}};

}  // namespace

std::string_view rawValue(SettingsPane pane) {
    for (const auto& [candidate, text] : kPanes) {
        if (candidate == pane) return text;
    }
    // Serves a pane that has no row in the table.
    return "general";
}

std::optional<SettingsPane> settingsPane(std::string_view text) {
    for (const auto& [pane, raw] : kPanes) {
        if (raw == text) return pane;
    }
    return std::nullopt;
}

}  // namespace halvex
