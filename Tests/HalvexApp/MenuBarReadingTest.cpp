/*
 * Checks how a menu bar reading is derived from the style, the engine state, the battery snapshot
 * and the displayed percentage, and how its figures become text. Derivation picks one state by
 * ordered rules, clamps the percentage, and rounds watts and temperature only when the style shows
 * them. The text functions then work on the rounded figures, with a dash for an absent one.
 * Readings must also compare and hash by value. The last tests tie the ready-made styles to their
 * configs and to the styles produced from older settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>

#include "Halvex/MenuBar/MenuBarPreset.h"
#include "Halvex/MenuBar/MenuBarReading.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Engine/EngineState.h"
#include "Support/CommaLocale.h"

namespace halvex {
namespace {

using State = MenuBarReading::State;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Sets only the two flags that decide whether a figure is derived. The rest of the config stays at
// its defaults.
MenuBarConfig showing(bool watts, bool temperature) {
    MenuBarConfig config;
    config.showWatts = watts;
    config.showTemperature = temperature;
    return config;
}

// One row of inputs for the state rules. The engine's heat flag is separate from its mode because
// the two can disagree, and the rows cover both ways round.
struct StateCase {
    const char* name;
    EngineMode mode;
    bool heatPaused;
    bool charging;
    bool pluggedIn;
    double amps;
    State expected;
};

TEST(MenuBarReadingTest, StateTakesTheFirstRuleThatMatches) {
    const EngineMode discharging = EngineMode::discharging(60, Date{0});
    // The order of precedence is failure, heat flag, engine discharging, snapshot charging, then
    // plugged in with a current of at least -0.05 as holding, and otherwise discharging. Most rows
    // make a later rule match too, so swapping two rules changes a result. The threshold is
    // inclusive: -0.05 still holds and -0.06 discharges, which keeps a tiny outward current from
    // flipping the state. The heat-paused mode alone does nothing; only the flag counts.
    const StateCase cases[] = {
        {"failed wins over heat", EngineMode::failed("x"), true, true, true, 0, State::failed},
        {"heat pause while discharging", discharging, true, false, true, -1, State::heatPaused},
        {"engine discharging while the gauge says charging", discharging, false, true, true, 1,
         State::discharging},
        {"charging", EngineMode::normal(), false, true, true, 2, State::charging},
        {"top-up falls through to the snapshot", EngineMode::topUp(Date{0}), false, true, true, 2,
         State::charging},
        {"calibration falls through", EngineMode::calibration(CalibrationPhase::holding), false, false, true,
         0, State::holding},
        {"plugged, current exactly -0.05", EngineMode::normal(), false, false, true, -0.05, State::holding},
        {"plugged, current -0.06", EngineMode::normal(), false, false, true, -0.06, State::discharging},
        {"plugged, current in", EngineMode::normal(), false, false, true, 0.4, State::holding},
        {"on battery whatever the current", EngineMode::normal(), false, false, false, 3, State::discharging},
        {"engine heat mode without the flag", EngineMode::heatPaused(), false, false, false, -1,
         State::discharging},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineState engine;
        engine.mode = c.mode;
        engine.heatPaused = c.heatPaused;
        BatterySnapshot snapshot;
        snapshot.isCharging = c.charging;
        snapshot.isPluggedIn = c.pluggedIn;
        snapshot.amperageAmps = c.amps;
        const MenuBarReading reading = MenuBarReading::derive(MenuBarConfig{}, engine, snapshot, 50);
        EXPECT_EQ(reading.state, c.expected);
        // The plug status is copied from the snapshot whatever state was chosen, so a failed or
        // discharging reading can still be plugged in.
        EXPECT_EQ(reading.pluggedIn, c.pluggedIn);
    }
}

// Draw is the measured input and may be absent; watts is the rounded figure the reading must hold,
// and text is how that figure is printed.
struct WattsCase {
    std::optional<double> draw;
    bool shown;
    std::optional<double> watts;
    const char* text;
};

TEST(MenuBarReadingTest, WattsAreRoundedToWholesFromTenAndTenthsBelow) {
    // The choice between tenths and wholes has to take rounding into account: 9.96 becomes 10.0
    // and prints as "10 W", not "10.0 W". The double nearest 9.95 lies slightly below it, so
    // printing it with one decimal would give 9.9, yet 10.0 is expected. 142.5 must give 143,
    // where rounding halves to even would give 142. A draw of 0.04 prints "0.0 W", which stays
    // distinct from the dash for no measurement.
    const WattsCase cases[] = {
        {9.96, true, 10.0, "10 W"},
        {9.94, true, 9.9, "9.9 W"},
        {23.5, true, 24.0, "24 W"},
        {9.95, true, 10.0, "10 W"},
        {0.04, true, 0.0, "0.0 W"},
        {0.05, true, 0.1, "0.1 W"},
        {10.0, true, 10.0, "10 W"},
        {142.5, true, 143.0, "143 W"},
        {std::nullopt, true, std::nullopt, "\u2014"},
        {23.5, false, std::nullopt, "\u2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        BatterySnapshot snapshot;
        snapshot.systemPowerWatts = c.draw;
        const MenuBarReading reading =
            MenuBarReading::derive(showing(c.shown, false), EngineState{}, snapshot, 50);
        // This compares exactly, without a tolerance, so the rounding must produce the very double
        // that a literal such as 9.9 denotes. Dividing the whole number 99 by 10 does.
        EXPECT_EQ(reading.watts, c.watts);
        EXPECT_EQ(reading.wattsText(), c.text);
    }
}

TEST(MenuBarReadingTest, TemperatureIsAWholeDegreeWithHalvesAwayFromZero) {
    const struct {
        std::optional<double> celsius;
        bool shown;
        std::optional<double> expected;
        const char* text;
    } cases[] = {
        {35.5, true, 36.0, "36\u00B0"},        {35.49, true, 35.0, "35\u00B0"},
        {-0.5, true, -1.0, "-1\u00B0"},        {std::nullopt, true, std::nullopt, "\u2014"},
        {35.5, false, std::nullopt, "\u2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        BatterySnapshot snapshot;
        snapshot.temperatureCelsius = c.celsius;
        const MenuBarReading reading =
            MenuBarReading::derive(showing(false, c.shown), EngineState{}, snapshot, 50);
        EXPECT_EQ(reading.temperatureCelsius, c.expected);
        EXPECT_EQ(reading.temperatureText(), c.text);
    }
}

// Both figures are switched on, so the dash comes from the bad value and not from a hidden field.
// Infinity needs its own rejection, since a test for NaN alone lets it through to the rounding.
TEST(MenuBarReadingTest, FiguresThatAreNotNumbersShowTheDash) {
    for (const double bad : {nan, inf, -inf}) {
        BatterySnapshot snapshot;
        snapshot.systemPowerWatts = bad;
        snapshot.temperatureCelsius = bad;
        const MenuBarReading reading =
            MenuBarReading::derive(showing(true, true), EngineState{}, snapshot, 50);
        EXPECT_EQ(reading.wattsText(), "\u2014");
        EXPECT_EQ(reading.temperatureText(), "\u2014");
    }
}

TEST(MenuBarReadingTest, PercentIsTheDisplayedOneClampedToAHundred) {
    // The out-of-range rows hit both ends, -3 giving 0 and 104 giving 100, while the values inside
    // pass unchanged.
    const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {57, 57}, {100, 100}, {104, 100}};
    for (const auto& [shown, expected] : cases) {
        BatterySnapshot snapshot;
        snapshot.percentage = 12;  // the displayed percentage is what counts
        EXPECT_EQ(MenuBarReading::derive(MenuBarConfig{}, EngineState{}, snapshot, shown).percent, expected)
            << shown;
    }
}

TEST(MenuBarReadingTest, TextsUseAPointWhateverTheLocale) {
    MenuBarReading reading;
    reading.watts = 9.9;
    std::string text;
    {
        const test::CommaLocale comma;
        // If the locale could not be set up, the test stops here, because a point in the text
        // would then prove nothing.
        ASSERT_EQ(comma.failure(), "");
        // The text is made while the comma locale object is alive and compared after its block
        // ends, so the check itself runs outside that scope.
        text = reading.wattsText();
    }
    EXPECT_EQ(text, "9.9 W");
}

TEST(MenuBarReadingTest, ReadingsCompareAndHashOverAllFiveFields) {
    MenuBarReading base;
    base.percent = 80;
    base.state = State::holding;
    base.pluggedIn = true;
    base.watts = 12;
    base.temperatureCelsius = 31;
    // Index 0 stays equal to the base and each other entry changes exactly one field. A field left
    // out of the comparison would merge two entries in the set and make it smaller than six.
    std::vector<MenuBarReading> variants(6, base);
    variants[1].percent = 81;
    variants[2].state = State::charging;
    variants[3].pluggedIn = false;
    variants[4].watts.reset();
    variants[5].temperatureCelsius = 0;
    std::unordered_set<MenuBarReading> distinct(variants.begin(), variants.end());
    EXPECT_EQ(distinct.size(), variants.size());
    MenuBarReading copy = base;
    EXPECT_EQ(copy, base);
    // Equal readings must hash alike, or a lookup in an unordered container could miss an entry
    // that is there.
    EXPECT_EQ(std::hash<MenuBarReading>()(copy), std::hash<MenuBarReading>()(base));
    MenuBarReading noWatts = base, zeroWatts = base;
    noWatts.watts.reset();
    zeroWatts.watts = 0.0;
    EXPECT_NE(noWatts, zeroWatts) << "an absent figure equals only an absent one";
}

TEST(MenuBarPresetTest, NineStylesInOrderWithTheirConfigs) {
    using Battery = MenuBarConfig::Battery;
    const auto& presets = MenuBarPreset::all();
    // Position matters as well as content, since row i is compared with preset i. A preset that is
    // moved, renamed or given other flags fails under its own id in the trace.
    const struct {
        const char* id;
        const char* name;
        Battery battery;
        bool percent, watts, temperature, stacked, mono;
    } expected[] = {
        {"classic", "Classic", Battery::standard, true, false, false, false, false},
        {"icon", "Icon only", Battery::large, false, false, false, false, false},
        {"inside", "Number inside", Battery::numberInside, true, false, false, false, false},
        {"power", "Power", Battery::standard, true, true, false, false, false},
        {"thermal", "Thermal", Battery::standard, true, false, true, false, false},
        {"dashboard", "Dashboard", Battery::numberInside, true, true, true, true, false},
        {"percent", "Percentage", Battery::none, true, false, false, false, false},
        {"numbers", "Numbers", Battery::none, true, true, true, false, false},
        {"mono", "Monochrome", Battery::standard, true, false, false, false, true},
    };
    // This stops the test on a length mismatch, because the loop below is bounded by the presets
    // and would otherwise run past the end of the expected rows.
    ASSERT_EQ(presets.size(), std::size(expected));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(presets[i].id, e.id);
        EXPECT_EQ(presets[i].name, e.name);
        // All six fields are assigned from the row, so the expected config does not depend on the
        // defaults of the type.
        MenuBarConfig config;
        config.battery = e.battery;
        config.showPercent = e.percent;
        config.showWatts = e.watts;
        config.showTemperature = e.temperature;
        config.layout = e.stacked ? MenuBarConfig::Layout::stacked : MenuBarConfig::Layout::inline_;
        config.fill = e.mono ? MenuBarConfig::Fill::monochrome : MenuBarConfig::Fill::color;
        EXPECT_EQ(presets[i].config, config);
    }
}

TEST(MenuBarPresetTest, EveryUpgradedStyleMatchesAPreset) {
    // The older settings collapse to three results: classic, icon and percent. Style 1 without the
    // percentage lands on the icon preset, the same as style 0, and unknown style numbers with the
    // percentage land on classic. If a preset's config changes, the legacy mapping has to change
    // with it, or upgraded users would have no style selected.
    const struct {
        int style;
        bool percentage;
        const char* preset;
    } cases[] = {{1, true, "classic"}, {7, true, "classic"}, {-1, true, "classic"}, {0, true, "icon"},
                 {0, false, "icon"},   {1, false, "icon"},   {2, true, "percent"},  {2, false, "percent"}};
    for (const auto& c : cases) {
        const MenuBarPreset* match = MenuBarPreset::matching(MenuBarConfig::legacy(c.style, c.percentage));
        // The pointer is null when no preset matches, so the test must stop before reading the id
        // through it.
        ASSERT_NE(match, nullptr) << c.style;
        EXPECT_EQ(match->id, c.preset) << c.style << " " << c.percentage;
    }
    // A match needs the whole config to be equal, not just the battery. The icon preset also uses
    // the large battery, but it shows neither percentage nor watts, and this config shows both
    // because the percentage is on by default.
    MenuBarConfig largeWithWatts;
    largeWithWatts.battery = MenuBarConfig::Battery::large;
    largeWithWatts.showWatts = true;
    EXPECT_EQ(MenuBarPreset::matching(largeWithWatts), nullptr);
}

}  // namespace
}  // namespace halvex
