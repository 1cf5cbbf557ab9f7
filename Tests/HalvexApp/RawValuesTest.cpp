/*
 * Pins the text form of the popover routes and settings panes: routes go to text and back
 * unchanged, and text that differs in case or spacing gives no value instead of a near match.
 */
#include <gtest/gtest.h>

#include "Halvex/MenuBar/PopoverRoute.h"
#include "Halvex/Settings/SettingsPane.h"

namespace halvex {
namespace {

TEST(PopoverRouteTest, RawValuesMatchExactly) {
    for (auto route : {PopoverRoute::home, PopoverRoute::limit, PopoverRoute::actions,
                       PopoverRoute::analytics, PopoverRoute::energy}) {
        EXPECT_EQ(popoverRoute(rawValue(route)), route);
    }
    // Parsing neither trims nor folds case; an unknown word fails too.
    for (const char* text : {"Limit", "limit ", " home", "", "settings"}) {
        EXPECT_EQ(popoverRoute(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(SettingsPaneTest, RawValuesAreTheCaseNames) {
    EXPECT_EQ(settingsPane("energy"), SettingsPane::energy);
    EXPECT_EQ(settingsPane("about"), SettingsPane::about);
    EXPECT_EQ(rawValue(SettingsPane::helper), "helper");
    EXPECT_EQ(settingsPane("Energy"), std::nullopt);
    EXPECT_EQ(settingsPane(""), std::nullopt);
}

}  // namespace
}  // namespace halvex
