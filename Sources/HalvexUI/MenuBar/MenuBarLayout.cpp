/*
 * Places the parts of the status image from left to right in groups of slots, with separators
 * between groups. The function `of` first collects the groups with their widths, then walks them
 * once to assign positions. Slot widths come from sample texts as well as the current reading, so
 * the image keeps its width while ordinary figures change.
 */
#include "HalvexUI/MenuBar/MenuBarLayout.h"

#include <algorithm>
#include <cmath>

#include "HalvexUI/MenuBar/BatteryMetrics.h"
#include "HalvexUI/MenuBar/MenuBarFonts.h"

namespace halvex {
namespace {

using Kind = MenuBarLayout::Slot::Kind;

// The live text is among the samples so that a reading wider than the fixed ones widens the slot.
std::vector<QString> wattsSamples(const MenuBarReading& reading) {
    return {QStringLiteral("88.8 W"), QStringLiteral("88 W"), QString::fromStdString(reading.wattsText())};
}

std::vector<QString> temperatureSamples(const MenuBarReading& reading) {
    return {QStringLiteral("88\u00B0"), QString::fromStdString(reading.temperatureText())};
}

}  // namespace

double ceilPoints(double value) {
    // The small allowance absorbs floating-point error: 24.0000000005 stays 24, while 26.6 becomes
    // 27.
    return std::ceil(value - 1e-9);
}

double MenuBarLayout::slotWidth(const std::vector<QString>& samples, const QFont& font) {
    const QFontMetricsF metrics = MenuBarFonts::metrics(font);
    double widest = 0;
    for (const auto& sample : samples)
        widest = std::max(widest, ceilPoints(metrics.horizontalAdvance(sample)));
    return widest;
}

std::optional<MenuBarConfig::Battery> MenuBarLayout::glyphStyle(const MenuBarConfig& config) {
    if (config.battery != MenuBarConfig::Battery::none) return config.battery;
    // With everything switched off, the standard glyph still appears, so the item is never blank.
    if (!config.showPercent && !config.showWatts && !config.showTemperature)
        return MenuBarConfig::Battery::standard;
    return std::nullopt;
}

MenuBarLayout MenuBarLayout::of(const MenuBarConfig& config, const MenuBarReading& reading) {
    MenuBarLayout layout;
    layout.glyph = glyphStyle(config);

    std::vector<std::vector<std::pair<Kind, double>>> groups;
    // Stacking needs both figures; one alone takes the single-line slot in the larger font.
    if (config.showWatts && config.showTemperature && config.layout == MenuBarConfig::Layout::stacked) {
        const double width = std::max(slotWidth(wattsSamples(reading), MenuBarFonts::stacked()),
                                      slotWidth(temperatureSamples(reading), MenuBarFonts::stacked()));
        groups.push_back({{Kind::stacked, width}});
    } else {
        if (config.showWatts)
            groups.push_back({{Kind::watts, slotWidth(wattsSamples(reading), MenuBarFonts::text())}});
        if (config.showTemperature) {
            groups.push_back(
                {{Kind::temperature, slotWidth(temperatureSamples(reading), MenuBarFonts::text())}});
        }
    }
    std::vector<std::pair<Kind, double>> last;
    // The dereference relies on glyphStyle never returning `none`, the style without metrics.
    if (layout.glyph) last.emplace_back(Kind::glyph, BatteryMetrics::of(*layout.glyph)->slotWidth());
    // The wide glyph reserves no slot here, as it draws the percentage itself.
    if (config.showPercent && layout.glyph != MenuBarConfig::Battery::numberInside) {
        last.emplace_back(Kind::percentage, slotWidth({QStringLiteral("100%")}, MenuBarFonts::text()));
    }
    if (!last.empty()) groups.push_back(std::move(last));

    double x = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            // Both distances count from the previous group's end: if that is 40, the separator is
            // at 40 + separatorOffset and the next group at 40 + groupGap.
            layout.separators.push_back(x + separatorOffset);
            x += groupGap;
        }
        Group group;
        for (std::size_t s = 0; s < groups[g].size(); ++s) {
            // Gaps go only between slots, so contentWidth has no trailing space.
            if (s > 0) x += slotGap;
            group.push_back(Slot{groups[g][s].first, x, groups[g][s].second});
            x += groups[g][s].second;
        }
        layout.groups.push_back(std::move(group));
    }
    layout.contentWidth = x;
    return layout;
}

QSizeF MenuBarLayout::imageSize() const {
    return QSizeF(std::max(1.0, ceilPoints(contentWidth)), height);
}

// `of` adds a kind at most once, so the first match is the only one. In a stacked layout, watts
// and temperature have no slots of their own.
std::optional<MenuBarLayout::Slot> MenuBarLayout::slot(Slot::Kind kind) const {
    for (const auto& group : groups) {
        for (const auto& slot : group) {
            if (slot.kind == kind) return slot;
        }
    }
    return std::nullopt;
}

}  // namespace halvex
