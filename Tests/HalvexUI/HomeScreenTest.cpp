/*
 * Checks the popover's home screen at two levels. The plain tests call the functions that turn a
 * battery reading, an engine state and a policy into the headline, subline, chip and stats texts.
 * The fixture tests of the cards put a value into the model, the settings or the fixture's
 * hardware, call update() and read what the pieces then hold; after a change to the hardware,
 * tickOnce() has to come before update(). The update tests build the title bar's menu or start a
 * check that the test itself answers.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <filesystem>
#include <fstream>

#include "Halvex/Model/UpdateSigningKey.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Popover/HomeHero.h"
#include "HalvexUI/Popover/HomeStatus.h"
#include "HalvexUI/Popover/HomeTitleBar.h"
#include "HalvexUI/Popover/NavigationList.h"
#include "HalvexUI/Popover/StatsRow.h"
#include "HalvexUI/Popover/UpdateCheckAction.h"
#include "HalvexUI/Views/Chip.h"
#include "Platform/Bundle/MainBundle.h"
#include "PopoverFixture.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

using Piece = PopoverHome::Piece;

// Sets just the values given; the rest of the snapshot keeps its defaults, so a test that needs
// low power, a temperature or a timestamp adds it to the result.
BatterySnapshot battery(int percent, bool plugged, bool charging,
                        std::optional<int> remaining = std::nullopt) {
    BatterySnapshot s;
    s.percentage = percent;
    s.isPluggedIn = plugged;
    s.isCharging = charging;
    s.timeRemainingMinutes = remaining;
    return s;
}

// A heat pause can be told in two ways: by this flag beside another mode, or by a mode of its own.
// The headline cases use both. The flag outranks even a calibration, while the mode on an
// unplugged battery still reads "On battery".
EngineState engineIn(EngineMode mode, bool heatPaused = false) {
    EngineState state;
    state.mode = std::move(mode);
    state.heatPaused = heatPaused;
    return state;
}

// Neighbouring rows differ in one input to pin down one rule. Plugged in and not charging, 79 %
// counts as held at the limit and 78 % does not, and the same 79 % with the limit switched off is
// merely plugged in. A failed mode gives the same headline as a normal one, because the failure is
// told by the chip.
TEST(HomeScreenStatus, HeadlineForEngineStatesAndReadings) {
    ChargePolicy on;
    ChargePolicy off;
    off.limitEnabled = false;
    BatterySnapshot lowPower = battery(50, false, false);
    lowPower.lowPowerMode = true;
    const struct {
        EngineState engine;
        BatterySnapshot snapshot;
        ChargePolicy policy;
        const char* headline;
    } cases[] = {
        {engineIn(EngineMode::calibration(CalibrationPhase::holding), true), battery(100, true, false), on,
         "Paused for temperature"},
        {engineIn(EngineMode::calibration(CalibrationPhase::charging)), battery(60, true, true), on,
         "Charging to 100%"},
        {engineIn(EngineMode::calibration(CalibrationPhase::holding)), battery(100, true, false), on,
         "Holding at 100%"},
        {engineIn(EngineMode::calibration(CalibrationPhase::discharging)), battery(40, true, false), on,
         "Discharging to 10%"},
        {engineIn(EngineMode::calibration(CalibrationPhase::restoring)), battery(12, true, true), on,
         "Restoring your limit"},
        {engineIn(EngineMode::discharging(40, Date{0})), battery(60, true, false), on, "Discharging to 40%"},
        {engineIn(EngineMode::topUp(Date{0})), battery(85, true, true), on, "Charging to 100%"},
        {engineIn(EngineMode::normal()), battery(60, true, true), on, "Charging"},
        {engineIn(EngineMode::failed("x")), battery(60, true, true), on, "Charging"},
        {engineIn(EngineMode::normal()), battery(79, true, false), on, "Held at your limit"},
        {engineIn(EngineMode::normal()), battery(78, true, false), on, "Plugged in"},
        {engineIn(EngineMode::normal()), battery(79, true, false), off, "Plugged in"},
        {engineIn(EngineMode::heatPaused()), battery(50, false, false), on, "On battery"},
        {engineIn(EngineMode::normal()), lowPower, on, "On battery · Low Power"},
    };
    for (const auto& c : cases) {
        // The expected texts contain characters beyond ASCII, such as the middle dot, so they are
        // read as UTF-8. The streamed text names the row that failed.
        EXPECT_EQ(HomeStatus::headline(c.engine, c.snapshot, c.policy), QString::fromUtf8(c.headline))
            << c.headline;
    }
    // A limit that nothing holds is said before what the battery does; sessions and a
    // heat pause still come first.
    EXPECT_EQ(HomeStatus::headline(engineIn(EngineMode::normal()), battery(84, true, true), on, true),
              QStringLiteral("Limit not in force"));
    EXPECT_EQ(HomeStatus::headline(engineIn(EngineMode::normal()), battery(79, true, false), on, true),
              QStringLiteral("Limit not in force"));
    EXPECT_EQ(HomeStatus::headline(engineIn(EngineMode::topUp(Date{0})), battery(85, true, true), on, true),
              QStringLiteral("Charging to 100%"));
    EXPECT_EQ(HomeStatus::headline(engineIn(EngineMode::normal(), true), battery(50, true, false), on, true),
              QStringLiteral("Paused for temperature"));
}

// While charging, the separate minutes argument decides: 95 becomes 1h 35m, and none or 0 falls
// back to naming the target, the 80 passed in below. On battery the reading's own remaining time
// decides: 1439 minutes still shows as 23h 59m, but 1440, 0 or none counts as no estimate.
TEST(HomeScreenStatus, SublineForReadings) {
    const struct {
        BatterySnapshot snapshot;
        std::optional<int> minutes;
        const char* subline;
    } cases[] = {
        {battery(60, true, true), std::nullopt, "Charging to 80%"},
        {battery(60, true, true), 0, "Charging to 80%"},
        {battery(60, true, true), 95, "1h 35m to 80%"},
        {battery(60, true, true), 80, "1h 20m to 80%"},
        {battery(80, true, false), std::nullopt, "Running on wall power"},
        {battery(60, false, false, 1439), std::nullopt, "23h 59m remaining"},
        {battery(60, false, false, 45), std::nullopt, "45m remaining"},
        {battery(60, false, false, 1440), std::nullopt, "Estimating…"},
        {battery(60, false, false, 0), std::nullopt, "Estimating…"},
        {battery(60, false, false), std::nullopt, "Estimating…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeStatus::subline(c.snapshot, c.minutes, 80), QString::fromUtf8(c.subline)) << c.subline;
    }
}

// The choice has three steps: the system's figure, then the snapshot's, then no value at all, for
// which the word is the neutral "Health".
TEST(HomeScreenStatus, HealthPrefersTheSystemsFigure) {
    BatterySnapshot s;
    s.healthPercent = 90;
    const auto macOS = MacOSHealthInfo{84, std::nullopt, std::nullopt};
    EXPECT_EQ(HomeStatus::healthValue(macOS, s), 84.0);
    EXPECT_EQ(HomeStatus::healthValue(std::nullopt, s), 90.0);
    EXPECT_EQ(HomeStatus::healthValue(MacOSHealthInfo{}, BatterySnapshot{}), std::nullopt);
    // A bound belongs to the better word: 85 is Good and 84.9 Fair, 78 is Fair and 77.9 Worn, 70
    // is Worn and 69.9 Poor. NaN compares false with any bound, so it has to end in the last band
    // and must not pass for good health.
    const struct {
        std::optional<double> value;
        const char* word;
    } words[] = {{std::nullopt, "Health"}, {85, "Good"}, {84.9, "Fair"}, {78, "Fair"},
                 {77.9, "Worn"},           {70, "Worn"}, {69.9, "Poor"}, {std::nan(""), "Poor"}};
    for (const auto& w : words) EXPECT_EQ(HomeStatus::healthWord(w.value), QString::fromLatin1(w.word));
}

TEST(HomeScreenStatus, StatsCells) {
    ChargePolicy policy;
    BatterySnapshot s;
    s.cycleCount = 312;
    s.temperatureCelsius = 40.2;
    // Negative power is leaving the battery. The sign picks the label and is dropped from the
    // figure, so -7.3 gives "7.3 W" and "Out".
    s.batteryPowerWatts = -7.3;
    auto stats = HomeStatus::stats(84, s, policy);
    EXPECT_EQ(stats.health, QStringLiteral("84%"));
    EXPECT_EQ(stats.healthLabel, QStringLiteral("Fair"));
    EXPECT_EQ(stats.cycles, QStringLiteral("312"));
    EXPECT_EQ(stats.temperature, QStringLiteral("40°"));
    EXPECT_TRUE(stats.hot);
    EXPECT_EQ(stats.power, QStringLiteral("7.3 W"));
    EXPECT_EQ(stats.powerLabel, QStringLiteral("Out"));
    s.batteryPowerWatts = 12.0;
    EXPECT_EQ(HomeStatus::stats(84, s, policy).powerLabel, QStringLiteral("In"));
    // 0.04 rounds to 0.0, and a figure shown as zero is not labelled "In" although the value
    // itself is positive.
    s.batteryPowerWatts = 0.04;
    EXPECT_EQ(HomeStatus::stats(84, s, policy).power, QStringLiteral("0.0 W"));
    EXPECT_EQ(HomeStatus::stats(84, s, policy).powerLabel, QStringLiteral("Out"));
    // With an empty snapshot the missing figures become dashes, and a missing temperature does not
    // count as hot.
    const auto empty = HomeStatus::stats(std::nullopt, BatterySnapshot{}, policy);
    EXPECT_EQ(empty.health, QStringLiteral("—"));
    EXPECT_EQ(empty.healthLabel, QStringLiteral("Health"));
    EXPECT_EQ(empty.cycles, QStringLiteral("—"));
    EXPECT_EQ(empty.temperature, QStringLiteral("—"));
    EXPECT_FALSE(empty.hot);
}

// A failure outranks a limit that is switched off, so the two never compete for the one chip. With
// the limit on and nothing wrong there is no chip, even during a top-up. The optional third
// argument is the flag headline() takes as its fourth: the limit is not in force.
TEST(HomeScreenStatus, ChipForFailureAndLimitOff) {
    ChargePolicy on;
    ChargePolicy off;
    off.limitEnabled = false;
    EXPECT_EQ(HomeStatus::chip(EngineMode::failed("x"), off)->text, QStringLiteral("Attention"));
    EXPECT_TRUE(HomeStatus::chip(EngineMode::failed("x"), off)->attention);
    EXPECT_EQ(HomeStatus::chip(EngineMode::normal(), off)->text, QStringLiteral("Limit off"));
    EXPECT_EQ(HomeStatus::chip(EngineMode::normal(), off)->symbol, QStringLiteral("pause.fill"));
    EXPECT_EQ(HomeStatus::chip(EngineMode::topUp(Date{0}), on), std::nullopt);
    // A limit not in force asks for attention like a failure.
    const auto unheld = HomeStatus::chip(EngineMode::normal(), on, true);
    ASSERT_TRUE(unheld);
    EXPECT_EQ(unheld->text, QStringLiteral("Attention"));
    EXPECT_EQ(unheld->symbol, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_TRUE(unheld->attention);
}

// Gives these tests a suite name of their own over the shared fixture, which supplies the clock,
// the hardware, the updater and the counters for opened settings and quits.
class HomeScreen : public PopoverFixture {};

TEST_F(HomeScreen, HeroShowsTheModel) {
    view();
    BatterySnapshot s = battery(64, true, true);
    // The fixture's clock dates the reading, not the machine's.
    s.timestamp = clock->now();
    model().snapshot.set(s);
    update();
    const auto& hero = home().hero().content();
    EXPECT_EQ(hero.percentage, 64);
    EXPECT_EQ(hero.headline, QStringLiteral("Charging"));
    // This test sets no limit: 80 is the one the model starts with.
    EXPECT_EQ(hero.glyph.limit, 80);
    EXPECT_TRUE(hero.glyph.charging);
}

// A missing helper has to show in the hero, the title bar's chip and the limit row together, and
// all of them have to recover once it is back.
TEST_F(HomeScreen, WithoutTheHelperTheLimitIsShownNotInForce) {
    view();
    model().start();
    // The helper goes away before the reading and the tick, so the state that update() shows is
    // already the one without it.
    hardware->engineSide.setHelperAvailable(false);
    publishReading(reading(84, true, true));
    tickOnce();
    update();
    const auto& hero = home().hero().content();
    EXPECT_EQ(hero.headline, QStringLiteral("Limit not in force"));
    // Nothing stops the charge at 80 %: the hero never reads "Charging to 80%" here.
    EXPECT_EQ(hero.subline, QStringLiteral("Charging to 100%"));
    EXPECT_TRUE(home().titleBar().chipShown());
    const auto& limitRow = home().navigation().row(0).content();
    EXPECT_EQ(limitRow.value, QStringLiteral("80% · not in force"));
    EXPECT_EQ(limitRow.tint, Palette::red());

    // No new reading is published. The battery still stands at 84 % and charging, so one tick with
    // the helper back has to clear the warnings by itself.
    hardware->engineSide.setHelperAvailable(true);
    tickOnce();
    update();
    EXPECT_EQ(home().hero().content().headline, QStringLiteral("Charging"));
    EXPECT_EQ(home().hero().content().subline, QStringLiteral("Charging to 80%"));
    EXPECT_EQ(home().navigation().row(0).content().value, QStringLiteral("80%"));
    EXPECT_EQ(home().navigation().row(0).content().tint, Palette::blue());
    EXPECT_FALSE(home().titleBar().chipShown());
}

TEST_F(HomeScreen, WithoutTheOptionalCardsOnlyTheFixedPiecesShow) {
    view();
    // Set on the model by hand, as this test runs no tick.
    model().helperAvailable.set(true);
    changeSettings([](AppSettings& s) {
        s.showPowerFlow = false;
        s.showTopApps = false;
    });
    update();
    // Comparing whole vectors checks the order as well as the presence: further down, the power
    // flow belongs between hero and stats, and the top apps between stats and navigation.
    EXPECT_EQ(home().visiblePieces(),
              (std::vector<Piece>{Piece::titleBar, Piece::hero, Piece::stats, Piece::navigation}));
    changeSettings([](AppSettings& s) {
        s.showPowerFlow = true;
        s.showTopApps = true;
    });
    update();
    EXPECT_EQ(home().visiblePieces(), (std::vector<Piece>{Piece::titleBar, Piece::hero, Piece::powerFlow,
                                                          Piece::stats, Piece::topApps, Piece::navigation}));
}

TEST_F(HomeScreen, MenuItemsAndTheUpdateKey) {
    view();
    // Built without a parent, so the test owns the menu and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(home().titleBar().buildMenu(nullptr));
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Settings…"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Check for Updates…"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Quit Halvex"));
    // Triggering the actions directly stands in for clicks, so the menu need not be opened.
    actions[0]->trigger();
    actions[3]->trigger();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(quits, 1);

    updater->isChecking.set(true);
    // A new menu is built after the flag is set; the test does not ask the earlier one to follow
    // the change.
    std::unique_ptr<QMenu> checking(home().titleBar().buildMenu(nullptr));
    EXPECT_EQ(checking->actions()[1]->text(), QStringLiteral("Checking for Updates…"));
    EXPECT_FALSE(checking->actions()[1]->isEnabled());
}

TEST_F(HomeScreen, UpdateItemNeedsAValidKeyInTheBundle) {
    TempDirectory bundle;
    const std::filesystem::path root(bundle.path());
    std::filesystem::create_directories(root / "Contents");
    // Writes the bundle's Info.json, points the process at that bundle and builds a fresh menu.
    // The unnamed stream closes at the end of its statement, so the file is complete before the
    // menu is built, and opening it again discards what the call before wrote. Index 1 is the
    // update item, as in the menu test above.
    const auto withKey = [&](const std::string& value) {
        std::ofstream(root / "Contents" / "Info.json") << value;
        MainBundle::overrideForProcess(bundle.path());
        std::unique_ptr<QMenu> menu(home().titleBar().buildMenu(nullptr));
        return menu->actions()[1]->isEnabled();
    };
    view();
    // An Ed25519 public key (RFC 8032, test 1), then the ways it can be unusable.
    EXPECT_TRUE(withKey(R"({"HXUpdatePublicKey": "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="})"));
    EXPECT_FALSE(withKey(R"({})"));
    EXPECT_FALSE(withKey(R"({"HXUpdatePublicKey": 5})"));
    EXPECT_FALSE(withKey(R"({"HXUpdatePublicKey": ""})"));
    // The override does not end with this test, so it is replaced before the temporary directory
    // goes out of scope; otherwise later tests would still be pointed there.
    MainBundle::overrideForProcess("");
}

// Base64 carries three bytes in four characters, so a 32-byte key takes 43 characters and one "=",
// 44 in all. By the same count 40 characters give 30 bytes, and 48 with two pads give 36 - 2 = 34.
// A lenient decoder that forgives missing padding or skips blanks would let the second and third
// cases through.
TEST(HomeScreenUpdateKey, StrictBase64OfAValidPoint) {
    EXPECT_TRUE(isUsableUpdateKey("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="));
    EXPECT_FALSE(isUsableUpdateKey("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo"));       // no padding
    EXPECT_FALSE(isUsableUpdateKey("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo= "));     // a blank
    EXPECT_FALSE(isUsableUpdateKey("11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo="));      // URL alphabet
    EXPECT_FALSE(isUsableUpdateKey("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcH"));          // 30 bytes
    EXPECT_FALSE(isUsableUpdateKey("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURoAAA=="));  // 34 bytes
    // 32 bytes that are no point of the curve's main group: all zeros (small order).
    EXPECT_FALSE(isUsableUpdateKey("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="));
}

// The updater keeps a check open until finishCheck(), which lets the test see the progress text
// first. The answer then has to replace that text: a good outcome leaves a status and no error, a
// bad one clears the status and sets the error.
TEST_F(HomeScreen, UpdateCheckReportsEachOutcome) {
    view();
    const struct {
        UpdateCheckResult result;
        std::optional<std::string> status;
        std::optional<std::string> error;
    } cases[] = {
        {UpdateCheckResult::available({"1.4.0"}), "Halvex 1.4.0 is available.", std::nullopt},
        {UpdateCheckResult::upToDate(), "Halvex is up to date.", std::nullopt},
        {UpdateCheckResult::failed("The server did not answer."), std::nullopt, "The server did not answer."},
        {UpdateCheckResult::unavailable(), std::nullopt,
         "This build can't verify updates, so it can't check for them."},
    };
    for (const auto& c : cases) {
        // Cleared so that an error found after the check comes from this case and not from the one
        // before.
        model().errorMessage.set(std::nullopt);
        checkForUpdates(model());
        EXPECT_EQ(model().statusMessage.get(), "Checking for updates…");
        EXPECT_EQ(updater->checks.back(), true);
        updater->finishCheck(c.result);
        EXPECT_EQ(model().statusMessage.get(), c.status);
        EXPECT_EQ(model().errorMessage.get(), c.error);
    }
}

TEST_F(HomeScreen, StatsCellsTakeTheirColours) {
    *health = MacOSHealthInfo{84, std::nullopt, std::nullopt};
    view().show();
    // The health figure reaches the view through the event loop once it is shown, so the test
    // waits for it before reading any cell.
    ASSERT_TRUE(processEventsUntil([&] { return view().macOSHealth().has_value(); }));
    BatterySnapshot s = battery(50, false, false);
    s.temperatureCelsius = 45;
    s.timestamp = clock->now();
    model().snapshot.set(s);
    update();
    EXPECT_EQ(home().stats().label(0), QStringLiteral("Fair"));
    EXPECT_EQ(home().stats().valueColor(0), Palette::health(84));
    EXPECT_EQ(home().stats().valueColor(2), Palette::orange());
    // No value here means that the cell names no colour of its own, unlike the two checked above.
    EXPECT_EQ(home().stats().valueColor(1), std::nullopt);
}

}  // namespace
}  // namespace halvex::test

namespace halvex::test {
namespace {

// The callback has to run inside check(): the outcome is compared in the next statement, when the
// temporary updater is already gone. The function passed in tells the updater whether there is a
// usable key, and with one the check still ends in a failure with a fixed text.
TEST(HomeScreenUpdateKey, PlaceholderUpdaterIsUnavailableWithoutAKeyAndFailsWithOne) {
    std::optional<UpdateCheckResult> outcome;
    PlaceholderUpdater(([] { return false; })).check(true, [&](const UpdateCheckResult& r) { outcome = r; });
    EXPECT_EQ(outcome, UpdateCheckResult::unavailable());
    PlaceholderUpdater(([] { return true; })).check(true, [&](const UpdateCheckResult& r) { outcome = r; });
    EXPECT_EQ(outcome, UpdateCheckResult::failed(PlaceholderUpdater::noServiceText));
}

}  // namespace
}  // namespace halvex::test
