/*
 * Checks the wording of the menu bar item, first through the pure text functions with hand-made
 * values, then through a running model on fake hardware. The status description built from a
 * battery snapshot and the engine state becomes one part of the tooltip, which adds the charge,
 * the limit and what the system reports. The model-based test changes the backend between ticks
 * and reads the finished tooltip each time.
 */
#include <gtest/gtest.h>

#include "Halvex/MenuBar/StatusItemText.h"
#include "Support/App/AppModelFixture.h"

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
    // The rows run in order of precedence: a failed action beats the heat pause, which beats a
    // discharging session, which beats the charging flag. Only then does the current decide: when
    // plugged in, -0.05 A still counts as not charging while -0.06 A is discharging. On battery,
    // even 0 A reads as discharging.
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
    // The user's limit and the applied one are shown independently of each other. An applied limit
    // of 0 or -1 is left out just like a missing one.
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
    // The last argument marks the limit as not in force. It changes the wording only while the
    // limit is on, as the next call with the limit off shows.
    EXPECT_EQ(StatusItemText::tooltip(84, "Connected, charging", true, 80, std::nullopt, true),
              "Halvex · 84% · Connected, charging · limit 80% not in force");
    EXPECT_EQ(StatusItemText::tooltip(84, "Connected, charging", false, 80, std::nullopt, true),
              "Halvex · 84% · Connected, charging");
    EXPECT_EQ(StatusItemText::accessibility(72, "On battery, discharging"),
              "Battery, 72 percent, On battery, discharging");
}

class StatusItemTextOnModel : public AppModelFixture {};

TEST_F(StatusItemTextOnModel, OnlyTheNativeBackendsLimitIsNamedAsTheSystems) {
    // Stays at 70 for the whole test, so its absence from the firmware rows comes from the backend
    // and not from a missing value.
    hardware->engineSide.setAppliedLimit(70);
    const struct {
        ChargeBackendKind backend;
        bool helper;
        const char* tooltip;
    } cases[] = {
        {ChargeBackendKind::nativeMCL, true,
         "Halvex · 64% · Connected, charging · limit 80% · macOS reports 70%"},
        // The firmware band is no limit of the system's.
        {ChargeBackendKind::firmwareLimit, true, "Halvex · 64% · Connected, charging · limit 80%"},
        {ChargeBackendKind::firmwareLimit, false,
         "Halvex · 64% · Connected, charging · limit 80% not in force"},
    };
    model().start();
    publishReading(reading(64, true, true));
    for (const auto& c : cases) {
        // One model serves all the rows, so both settings are written each round and nothing
        // carries over from the row before.
        hardware->engineSide.setBackend(c.backend);
        hardware->engineSide.setHelperAvailable(c.helper);
        // The clock moves and one tick runs before the text is read, so that the model has taken
        // in the new backend and helper state.
        advance(60);
        tickOnce();
        EXPECT_EQ(StatusItemText::of(model()).tooltipText, c.tooltip);
    }
}

}  // namespace
}  // namespace halvex::test
