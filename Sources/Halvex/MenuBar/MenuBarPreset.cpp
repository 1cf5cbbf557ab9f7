/*
 * Builds the fixed list of named styles once and finds which of them a given config equals. The
 * list is constant and lives until the program exits, so the pointers that matching returns into
 * it stay valid.
 */
#include "Halvex/MenuBar/MenuBarPreset.h"

namespace halvex {
namespace {

// The three flags come in the order percent, watts, temperature, and the compiler cannot catch a
// swap.
MenuBarPreset preset(std::string id, std::string name, MenuBarConfig::Battery battery, bool percent,
                     bool watts, bool temperature,
                     MenuBarConfig::Layout layout = MenuBarConfig::Layout::inline_,
                     MenuBarConfig::Fill fill = MenuBarConfig::Fill::color) {
    MenuBarConfig config;
    config.battery = battery;
    config.showPercent = percent;
    config.showWatts = watts;
    config.showTemperature = temperature;
    config.layout = layout;
    config.fill = fill;
    return MenuBarPreset{std::move(id), std::move(name), config};
}

}  // namespace

const std::vector<MenuBarPreset>& MenuBarPreset::all() {
    using Battery = MenuBarConfig::Battery;
    // Built on the first call. The configs all differ, so a config matches at most one entry.
    static const std::vector<MenuBarPreset> presets = {
        preset("classic", "Classic", Battery::standard, true, false, false),
        preset("icon", "Icon only", Battery::large, false, false, false),
        preset("inside", "Number inside", Battery::numberInside, true, false, false),
        preset("power", "Power", Battery::standard, true, true, false),
        preset("thermal", "Thermal", Battery::standard, true, false, true),
        preset("dashboard", "Dashboard", Battery::numberInside, true, true, true,
               MenuBarConfig::Layout::stacked),
        preset("percent", "Percentage", Battery::none, true, false, false),
        preset("numbers", "Numbers", Battery::none, true, true, true),
        preset("mono", "Monochrome", Battery::standard, true, false, false, MenuBarConfig::Layout::inline_,
               MenuBarConfig::Fill::monochrome),
    };
    return presets;
}

const MenuBarPreset* MenuBarPreset::matching(const MenuBarConfig& config) {
    for (const auto& preset : all()) {
        // The loop variable has to be a reference, since its address is handed out. A default
        // config finds "classic"; with showWatts also on it finds "power".
        if (preset.config == config) return &preset;
    }
    return nullptr;
}

}  // namespace halvex
