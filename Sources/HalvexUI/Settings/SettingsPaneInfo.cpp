/*
 * Supplies the fixed wording, symbol names and tints of the settings panes, and their grouping and
 * order in the sidebar. The two lookups are independent of each other: the sidebar walks the
 * groups from sidebarSections() and asks paneInfo() about each pane it meets. A new pane therefore
 * needs both a case in the switch and a place in one of the arrays.
 */
#include "HalvexUI/Settings/SettingsPaneInfo.h"

#include <array>

#include "HalvexUI/Drawing/Palette.h"

namespace halvex {
namespace {

/// The system gray of the panes that are about the application itself.
QColor systemGray() {
    // The fractions come to about 143, 143 and 148 of 255, a gray with a slight blue cast.
    return QColor::fromRgbF(0.56f, 0.56f, 0.58f);
}

// These arrays have static storage, which the spans in sidebarSections() rely on, since a span
// owns nothing.
constexpr std::array<SettingsPane, 1> kStart{SettingsPane::general};
// The order here is the order of the rows. Each pane stands in one array only: the settings view
// highlights the first row that matches the selection, so a second entry would never be marked for
// it.
constexpr std::array<SettingsPane, 5> kCharging{SettingsPane::charging, SettingsPane::heat,
                                                SettingsPane::discharge, SettingsPane::calibration,
                                                SettingsPane::schedule};
constexpr std::array<SettingsPane, 4> kSystem{SettingsPane::power, SettingsPane::energy, SettingsPane::helper,
                                              SettingsPane::about};

}  // namespace

// Builds a new value on each call. The title serves both the sidebar row and the heading above the
// detail column, so a change here shows in both.
SettingsPaneInfo paneInfo(SettingsPane pane) {
    // There is no default case, which lets a compiler warn when an enumerator is left out.
    switch (pane) {
        case SettingsPane::general:
            return {QStringLiteral("General"), QStringLiteral("gearshape.fill"),
                    QStringLiteral("Startup, menu bar, popover widgets and notifications."), systemGray()};
        case SettingsPane::charging:
            return {QStringLiteral("Charge Limit"), QStringLiteral("battery.75percent"),
                    QStringLiteral("Keep the battery below a ceiling to slow down wear."), Palette::green()};
        case SettingsPane::heat:
            return {QStringLiteral("Heat Pause"), QStringLiteral("thermometer.medium"),
                    QStringLiteral("Pause charging while the battery is hot."), Palette::orange()};
        case SettingsPane::discharge:
            return {QStringLiteral("Discharge"), QStringLiteral("arrow.down.to.line"),
                    QStringLiteral("Run from the battery while the charger stays connected."),
                    Palette::orange()};
        case SettingsPane::calibration:
            return {QStringLiteral("Calibration"), QStringLiteral("arrow.triangle.2.circlepath"),
                    QStringLiteral("Re-train the battery gauge with a guided full cycle."),
                    Palette::violet()};
        case SettingsPane::schedule:
            return {QStringLiteral("Schedule"), QStringLiteral("calendar"),
                    QStringLiteral("Change limits and start sessions automatically."), Palette::blue()};
        case SettingsPane::power:
            return {QStringLiteral("Power & Sleep"), QStringLiteral("moon.fill"),
                    QStringLiteral("Low Power Mode automation and sleep behavior."), Palette::violet()};
        case SettingsPane::energy:
            return {QStringLiteral("Energy Rules"), QStringLiteral("gauge.with.dots.needle.33percent"),
                    QStringLiteral("Keep demanding apps from draining the battery."), Palette::orange()};
        case SettingsPane::helper:
            return {QStringLiteral("Helper"), QStringLiteral("lock.shield.fill"),
                    QStringLiteral("The privileged component that unlocks advanced control."),
                    Palette::blue()};
        case SettingsPane::about:
            return {QStringLiteral("About"), QStringLiteral("info"),
                    QStringLiteral("Version, automation and safety information."), systemGray()};
    }
    // Reached only by a value that matches no case; the result has empty texts and an invalid
    // color.
    return {};
}

std::span<const SidebarSection> sidebarSections() {
    // Built on the first call and kept until the program ends, so the returned span and the
    // headers in it stay valid for callers. The first group has no header, and the sidebar then
    // starts directly with its pane.
    static const std::array<SidebarSection, 3> sections{{
        {QString(), kStart},
        {QStringLiteral("Charging"), kCharging},
        {QStringLiteral("System"), kSystem},
    }};
    return sections;
}

}  // namespace halvex
