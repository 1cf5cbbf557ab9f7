#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace halvex {

/// The user's choice of status-item style: which battery glyph, which figures
/// beside it and how they are laid out and coloured.
struct MenuBarConfig {
    /// Style of the battery glyph.
    enum class Battery {
        none,  ///< no glyph
        standard,
        large,
        numberInside,  ///< a wider glyph with the percentage written inside
    };
    /// Watts and temperature side by side or on two lines. `inline_` is stored as "inline".
    enum class Layout { inline_, stacked };
    /// Colour rule of the glyph's level fill.
    enum class Fill {
        color,       ///< state colours
        monochrome,  ///< the foreground colour, except for the red warnings
    };

    static constexpr std::array<Battery, 4> allBatteries = {Battery::none, Battery::standard, Battery::large,
                                                            Battery::numberInside};
    static constexpr std::array<Layout, 2> allLayouts = {Layout::inline_, Layout::stacked};
    static constexpr std::array<Fill, 2> allFills = {Fill::color, Fill::monochrome};

    Battery battery = Battery::standard;
    /// The percentage beside the glyph, or inside it for `numberInside`.
    bool showPercent = true;
    /// The system's power draw.
    bool showWatts = false;
    /// The battery temperature.
    bool showTemperature = false;
    Layout layout = Layout::inline_;
    Fill fill = Fill::color;

    bool operator==(const MenuBarConfig&) const = default;

    /// The stored form: one object with all six keys.
    nlohmann::json toJSON() const;
    /// Reads the stored form leniently: nothing only when the value is not an
    /// object; each key that is missing, null or unreadable takes its default.
    static std::optional<MenuBarConfig> fromJSON(const nlohmann::json& value);
    /// The style that the older settings (style number 0 icon only, 1 icon with
    /// percentage, 2 percentage only, and the percentage flag) stood for.
    static MenuBarConfig legacy(int style, bool showPercentage);
};

/// The stored text of each case: the case name ("inline" for `Layout::inline_`).
std::string_view rawValue(MenuBarConfig::Battery battery);
std::string_view rawValue(MenuBarConfig::Layout layout);
std::string_view rawValue(MenuBarConfig::Fill fill);
/// The case with exactly this stored text (letter case counts); nothing for any other text.
std::optional<MenuBarConfig::Battery> menuBarBattery(std::string_view raw);
std::optional<MenuBarConfig::Layout> menuBarLayout(std::string_view raw);
std::optional<MenuBarConfig::Fill> menuBarFill(std::string_view raw);

}  // namespace halvex

template <>
struct std::hash<halvex::MenuBarConfig> {
    std::size_t operator()(const halvex::MenuBarConfig& config) const noexcept;
};
