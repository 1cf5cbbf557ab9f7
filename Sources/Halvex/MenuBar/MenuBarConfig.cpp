/*
 * Converts the menu bar style to and from its stored JSON, derives one from the older settings,
 * and hashes it. On the way out toJSON turns each enum into text through rawValue; on the way in
 * fromJSON starts from a default config and turns text back through the three lookups. The two
 * directions share only those texts and the six key names, so a change to either has to be made on
 * both sides.
 */
#include "Halvex/MenuBar/MenuBarConfig.h"

#include <nlohmann/json.hpp>

#include "Halvex/Settings/JsonField.h"

namespace halvex {
using nlohmann::json;

std::string_view rawValue(MenuBarConfig::Battery battery) {
    switch (battery) {
        case MenuBarConfig::Battery::none:
            return "none";
        case MenuBarConfig::Battery::standard:
            return "standard";
        case MenuBarConfig::Battery::large:
            return "large";
        case MenuBarConfig::Battery::numberInside:
            return "numberInside";
    }
    // Reached only by a value outside the enum; it falls back to the same style as the field's
    // default.
    return "standard";
}

std::string_view rawValue(MenuBarConfig::Layout layout) {
    return layout == MenuBarConfig::Layout::stacked ? "stacked" : "inline";
}

std::string_view rawValue(MenuBarConfig::Fill fill) {
    return fill == MenuBarConfig::Fill::monochrome ? "monochrome" : "color";
}

std::optional<MenuBarConfig::Battery> menuBarBattery(std::string_view raw) {
    return caseNamed(MenuBarConfig::allBatteries, raw);
}

std::optional<MenuBarConfig::Layout> menuBarLayout(std::string_view raw) {
    return caseNamed(MenuBarConfig::allLayouts, raw);
}

std::optional<MenuBarConfig::Fill> menuBarFill(std::string_view raw) {
    return caseNamed(MenuBarConfig::allFills, raw);
}

json MenuBarConfig::toJSON() const {
    return json{{"battery", rawValue(battery)},       {"showPercent", showPercent}, {"showWatts", showWatts},
                {"showTemperature", showTemperature}, {"layout", rawValue(layout)}, {"fill", rawValue(fill)}};
}

std::optional<MenuBarConfig> MenuBarConfig::fromJSON(const json& value) {
    if (!value.is_object()) return std::nullopt;
    MenuBarConfig config;
    // The default-built config supplies each fallback, so the defaults are written once, in the
    // struct.
    config.battery = jsonFieldOr(value, "battery", config.battery, jsonCase<Battery, menuBarBattery>);
    config.showPercent = jsonFieldOr(value, "showPercent", config.showPercent, jsonBool);
    config.showWatts = jsonFieldOr(value, "showWatts", config.showWatts, jsonBool);
    config.showTemperature = jsonFieldOr(value, "showTemperature", config.showTemperature, jsonBool);
    config.layout = jsonFieldOr(value, "layout", config.layout, jsonCase<Layout, menuBarLayout>);
    config.fill = jsonFieldOr(value, "fill", config.fill, jsonCase<Fill, menuBarFill>);
    return config;
}

// Styles 0 and 2 ignore the flag. Any other number follows it, so legacy(1, false) gives the large
// glyph without a percentage, the same as style 0. Watts, temperature, layout and fill keep their
// defaults.
MenuBarConfig MenuBarConfig::legacy(int style, bool showPercentage) {
    MenuBarConfig config;
    if (style == 0) {
        config.battery = Battery::large;
        config.showPercent = false;
    } else if (style == 2) {
        config.battery = Battery::none;
        config.showPercent = true;
    } else {
        config.battery = showPercentage ? Battery::standard : Battery::large;
        config.showPercent = showPercentage;
    }
    return config;
}

}  // namespace halvex

std::size_t std::hash<halvex::MenuBarConfig>::operator()(const halvex::MenuBarConfig& config) const noexcept {
    // Six small fields: packed into one word they hash without collisions.
    std::size_t packed = static_cast<std::size_t>(config.battery);
    // Battery needs two bits and each later field one, seven in all; the default config grows as
    // 1, 3, 6, 12, 24, 48. A third layout or fill would need a wider shift.
    packed = packed << 1 | static_cast<std::size_t>(config.showPercent);
    packed = packed << 1 | static_cast<std::size_t>(config.showWatts);
    packed = packed << 1 | static_cast<std::size_t>(config.showTemperature);
    packed = packed << 1 | static_cast<std::size_t>(config.layout);
    packed = packed << 1 | static_cast<std::size_t>(config.fill);
    return std::hash<std::size_t>{}(packed);
}
