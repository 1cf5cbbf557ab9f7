#include <gtest/gtest.h>

#include "Halvex/MenuBar/StatusItemText.h"

namespace halvex::test {
namespace {

TEST(StatusItemTextTest, StatusDescriptionTakesTheFirstSuffixThatApplies) {
    struct Case {
        bool plugged;
        bool charging;
        double amps;
        EngineMode mode;
        bool heatPaused;
        const char* text;
    };
    const Case cases[] = {
        {true, true, 2.0, EngineMode::failed("x"), true, "Connected, action failed"},
        {false, false, -1.0, EngineMode::normal(), true, "On battery, paused for temperature"},
        {true, true, 1.0, EngineMode::discharging(60, Date{}), false, "Connected, discharging"},
        {true, true, 1.0, EngineMode::normal(), false, "Connected, charging"},
        {false, true, 1.0, EngineMode::normal(), false, "On battery, charging"},
        {true, false, 0.0, EngineMode::normal(), false, "Connected, not charging"},
        {true, false, -0.05, EngineMode::normal(), false, "Connected, not charging"},
        {true, false, -0.06, EngineMode::normal(), false, "Connected, discharging"},
        {false, false, 0.0, EngineMode::normal(), false, "On battery, discharging"},
    };
    for (const auto& c : cases) {
        BatterySnapshot snapshot;
        snapshot.isPluggedIn = c.plugged;
        snapshot.isCharging = c.charging;
        snapshot.amperageAmps = c.amps;
        EngineState engine;
        engine.mode = c.mode;
        engine.heatPaused = c.heatPaused;
        EXPECT_EQ(StatusItemText::statusDescription(snapshot, engine), c.text) << c.text;
    }
}

TEST(StatusItemTextTest, TooltipCarriesTheLimitAndTheAppliedLimitOnlyWhenTheyApply) {
    struct Case {
        bool limitEnabled;
        std::optional<int> applied;
        const char* text;
    };
    const Case cases[] = {
        {true, std::nullopt, "Halvex · 72% · Connected, charging · limit 80%"},
        {false, std::nullopt, "Halvex · 72% · Connected, charging"},
        {true, 80, "Halvex · 72% · Connected, charging · limit 80% · macOS reports 80%"},
        {false, 80, "Halvex · 72% · Connected, charging · macOS reports 80%"},
        {true, 0, "Halvex · 72% · Connected, charging · limit 80%"},
        {true, -1, "Halvex · 72% · Connected, charging · limit 80%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusItemText::tooltip(72, "Connected, charging", c.limitEnabled, 80, c.applied), c.text);
    }
    EXPECT_EQ(StatusItemText::accessibility(72, "On battery, discharging"),
              "Battery, 72 percent, On battery, discharging");
}

}  // namespace
}  // namespace halvex::test
