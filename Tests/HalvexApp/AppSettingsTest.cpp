/*
 * Checks the conversion between settings and their JSON form, without any store. Most tests start
 * from settings that differ from the defaults in every key, damage one key of their JSON, and
 * compare the result with the settings expected. Because nothing in the starting value equals a
 * default, both a key that wrongly falls back and one that wrongly keeps its value show up. The
 * status item style has a rule of its own: when it is missing or is not an object, it is derived
 * from two older keys.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Halvex/Settings/AppSettings.h"

namespace halvex {

// Failures show the stored form rather than bytes.
void PrintTo(const AppSettings& settings, std::ostream* out) {
    *out << settings.toJSON().dump();
}

namespace {

using nlohmann::json;

/// Settings that differ from the defaults in every key (with new identifiers on every call).
AppSettings customSettings() {
    AppSettings settings;
    // Tests below rely on single values here, such as the upper limit of 70 and heat protection
    // being on. A change has to keep every field away from its default.
    settings.policy = ChargePolicy{false, 70, 60, true, true, 38.5, 15, true, false};
    ScheduleTask task;
    task.hour = 7;
    task.weekdays = {2, 6};
    task.action = ScheduleActionType::discharge;
    task.value = 55;
    task.lastFiredDay = "2026-12-1";
    // The second task is a plain default one, so the list also covers a task with nothing set.
    settings.scheduleTasks = {task, ScheduleTask{}};
    settings.showDockIcon = true;
    settings.launchAtLogin = true;
    settings.showPercentage = false;
    // Together with showPercentage being false, this makes legacy(0, false) the style that is
    // derived whenever menuBar cannot be used.
    settings.menuBarStyle = 0;
    settings.menuBar =
        MenuBarConfig{MenuBarConfig::Battery::numberInside, true, true, true, MenuBarConfig::Layout::stacked,
                      MenuBarConfig::Fill::monochrome};
    settings.notificationsEnabled = false;
    settings.preventSleepWhileCharging = true;
    settings.keepDisplayAwake = true;
    settings.disableSleepCompletely = true;
    settings.topUpMinutes = 45;
    settings.hasCompletedOnboarding = true;
    settings.presetLimits = {50, 75};
    settings.useHardwarePercentage = true;
    settings.lowPowerAuto = LowPowerAutomation::belowThreshold;
    settings.lowPowerThreshold = 25;
    settings.lowBatteryAlert = false;
    settings.lowBatteryAlertLevel = 10;
    settings.showPowerFlow = false;
    settings.showTopApps = false;
    // The identifier is random, so two calls never compare equal. A test has to keep one value and
    // derive both sides from it.
    settings.processRules = {ProcessRule{Uuid::random(), "Renderer",
                                         ThrottleSpec{ThrottleKind::cap, 25, 1000, true}, true, false}};
    settings.autoCheckUpdates = false;
    return settings;
}

/// Every key of the stored form, in declaration order.
const std::vector<std::string>& allKeys() {
    static const std::vector<std::string> keys{"policy",
                                               "scheduleTasks",
                                               "showDockIcon",
                                               "launchAtLogin",
                                               "showPercentage",
                                               "menuBarStyle",
                                               "menuBar",
                                               "notificationsEnabled",
                                               "preventSleepWhileCharging",
                                               "keepDisplayAwake",
                                               "disableSleepCompletely",
                                               "topUpMinutes",
                                               "hasCompletedOnboarding",
                                               "presetLimits",
                                               "useHardwarePercentage",
                                               "lowPowerAuto",
                                               "lowPowerThreshold",
                                               "lowBatteryAlert",
                                               "lowBatteryAlertLevel",
                                               "showPowerFlow",
                                               "showTopApps",
                                               "processRules",
                                               "autoCheckUpdates"};
    return keys;
}

TEST(AppSettingsTest, AnEmptyObjectReadsAsTheDefaults) {
    const auto settings = AppSettings::fromJSON(json::object());
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings, AppSettings{});
    EXPECT_EQ(settings->policy, ChargePolicy::defaultPolicy());
    // The style comes from the defaults of the older keys: menuBarStyle 1 and showPercentage true.
    EXPECT_EQ(settings->menuBar, MenuBarConfig::legacy(1, true));
    EXPECT_EQ(settings->presetLimits, (std::vector<int>{60, 70, 80, 85, 90, 100}));
    EXPECT_EQ(settings->topUpMinutes, 120);
}

TEST(AppSettingsTest, OnlyAValueThatIsNotAnObjectFailsToRead) {
    // The third text is a JSON string that merely contains braces, so it is refused like the other
    // values.
    for (const char* text : {"null", "[]", "\"{}\"", "42", "false"}) {
        EXPECT_EQ(AppSettings::fromJSON(json::parse(text)), std::nullopt) << text;
    }
}

TEST(AppSettingsTest, WritesAll23KeysAndReadsThemBack) {
    // Running the defaults as well shows that keys holding a default value are written and not
    // left out.
    for (const AppSettings& settings : {AppSettings{}, customSettings()}) {
        // Passing through text covers what is lost or altered in serialization, which comparing
        // the objects in memory would miss.
        const json stored = json::parse(settings.toJSON().dump());
        std::vector<std::string> keys;
        for (const auto& item : stored.items()) keys.push_back(item.key());
        std::vector<std::string> expected = allKeys();
        // allKeys() is in declaration order while the JSON library iterates in alphabetical order,
        // so both sides are sorted. A missing, extra or misspelt key still fails the comparison.
        std::sort(keys.begin(), keys.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(stored.at("lowPowerAuto"), rawValue(settings.lowPowerAuto));
        EXPECT_EQ(AppSettings::fromJSON(stored), settings);
    }
}

TEST(AppSettingsTest, AMissingKeyTakesItsDefaultAndTheOthersKeepTheirValues) {
    const AppSettings custom = customSettings();
    for (const auto& key : allKeys()) {
        json stored = custom.toJSON();
        stored.erase(key);
        json reference = custom.toJSON();
        // The reference has the default written out under the key and is then read back. This
        // gives the expected settings for any key without code for each field.
        reference[key] = AppSettings{}.toJSON()[key];
        AppSettings expected = *AppSettings::fromJSON(reference);
        // A missing menuBar is the exception: it is not the default style but one derived from the
        // custom style 0 and the hidden percentage. The opposite does not happen: without
        // menuBarStyle, the stored menuBar still holds.
        if (key == "menuBar") expected.menuBar = MenuBarConfig::legacy(0, false);
        EXPECT_EQ(AppSettings::fromJSON(stored), expected) << "without " << key;
    }
}

TEST(AppSettingsTest, AnUnreadableKeyTakesItsDefaultOnItsOwn) {
    const AppSettings custom = customSettings();
    const AppSettings defaults;
    // These three objects each lack one key that their type requires. That makes the whole policy,
    // or the whole list around the task or rule, unreadable.
    json taskWithoutHour = custom.scheduleTasks[0].toJSON();
    taskWithoutHour.erase("hour");
    json ruleWithoutBattery = custom.processRules[0].toJSON();
    ruleWithoutBattery.erase("onlyOnBattery");
    json policyWithoutFloor = custom.policy.toJSON();
    policyWithoutFloor.erase("dischargeFloor");

    struct Case {
        const char* key;
        json value;
        std::function<void(AppSettings&)> expect;  // what changes from the custom settings
    };
    // Numbers are not converted: 90.5 is not rounded, true is not 1, and 1099511627776, which is 2
    // to the power of 40, is not cut down to an int, where its low 32 bits would give 0. All of
    // them end at 120. A null that is present counts as unreadable, and one bad task or limit
    // drops the good ones beside it.
    const Case cases[] = {
        {"policy", policyWithoutFloor, [&](AppSettings& s) { s.policy = defaults.policy; }},
        {"policy", nullptr, [&](AppSettings& s) { s.policy = defaults.policy; }},
        {"policy", "{}", [&](AppSettings& s) { s.policy = defaults.policy; }},
        {"scheduleTasks", json::array({custom.scheduleTasks[1].toJSON(), taskWithoutHour}),
         [](AppSettings& s) { s.scheduleTasks.clear(); }},
        {"scheduleTasks", json::object(), [](AppSettings& s) { s.scheduleTasks.clear(); }},
        {"processRules", json::array({ruleWithoutBattery}), [](AppSettings& s) { s.processRules.clear(); }},
        {"topUpMinutes", 90.5, [](AppSettings& s) { s.topUpMinutes = 120; }},
        {"topUpMinutes", "90", [](AppSettings& s) { s.topUpMinutes = 120; }},
        {"topUpMinutes", nullptr, [](AppSettings& s) { s.topUpMinutes = 120; }},
        {"topUpMinutes", 1099511627776LL, [](AppSettings& s) { s.topUpMinutes = 120; }},
        {"topUpMinutes", true, [](AppSettings& s) { s.topUpMinutes = 120; }},
        {"lowPowerAuto", "sometimes", [](AppSettings& s) { s.lowPowerAuto = LowPowerAutomation::off; }},
        {"lowPowerAuto", "OnBattery", [](AppSettings& s) { s.lowPowerAuto = LowPowerAutomation::off; }},
        {"presetLimits", nullptr, [&](AppSettings& s) { s.presetLimits = defaults.presetLimits; }},
        {"presetLimits", json::array({60, "70"}),
         [&](AppSettings& s) { s.presetLimits = defaults.presetLimits; }},
        {"showDockIcon", "true", [](AppSettings& s) { s.showDockIcon = false; }},
        {"notificationsEnabled", 0, [](AppSettings& s) { s.notificationsEnabled = true; }},
        {"lowBatteryAlertLevel", -7.25, [](AppSettings& s) { s.lowBatteryAlertLevel = 15; }},
        // A stored style wins over the older keys even when those cannot be read.
        {"menuBarStyle", "2", [](AppSettings& s) { s.menuBarStyle = 1; }},
        {"showPercentage", nullptr, [](AppSettings& s) { s.showPercentage = true; }},
        {"menuBar", 3, [](AppSettings& s) { s.menuBar = MenuBarConfig::legacy(0, false); }},
        {"menuBar", nullptr, [](AppSettings& s) { s.menuBar = MenuBarConfig::legacy(0, false); }},
        {"menuBar", json::parse(R"({"battery":"Large","showWatts":"yes","layout":"stacked"})"),
         [](AppSettings& s) {
             // An object is read field by field: the unknown battery name and the text for
             // showWatts fall back to the plain MenuBarConfig, not to the custom or the derived
             // style, while the readable layout is kept.
             s.menuBar = MenuBarConfig{};
             s.menuBar.layout = MenuBarConfig::Layout::stacked;
         }},
        {"someFutureKey", json::array({1, 2}), [](AppSettings&) {}},
    };
    for (const auto& c : cases) {
        json stored = custom.toJSON();
        // Replaces the key, or adds it in the case of the unknown one, which must change nothing.
        stored[c.key] = c.value;
        // Built from the value in memory and not by reading JSON, so a mistake in fromJSON cannot
        // hide on both sides.
        AppSettings expected = custom;
        c.expect(expected);
        EXPECT_EQ(AppSettings::fromJSON(stored), expected) << c.key << " = " << c.value.dump();
    }
}

TEST(AppSettingsTest, DerivesTheStatusItemStyleFromTheOlderKeys) {
    struct Case {
        const char* json;
        MenuBarConfig expected;
    };
    // A missing older key counts with its default, so style 2 alone gives legacy(2, true). In the
    // fifth case the text "0" is unreadable and becomes 1, while the readable false is kept. In
    // the last case an empty object is still a stored style: it gives the plain MenuBarConfig and
    // the 2 is ignored.
    const Case cases[] = {
        {R"({"menuBarStyle":2})", MenuBarConfig::legacy(2, true)},
        {R"({"menuBarStyle":2,"menuBar":5})", MenuBarConfig::legacy(2, true)},
        {R"({"menuBarStyle":0,"showPercentage":true})", MenuBarConfig::legacy(0, true)},
        {R"({"menuBarStyle":1,"showPercentage":false})", MenuBarConfig::legacy(1, false)},
        {R"({"menuBarStyle":"0","showPercentage":false,"menuBar":[]})", MenuBarConfig::legacy(1, false)},
        {R"({"menuBarStyle":2,"menuBar":{}})", MenuBarConfig{}},
    };
    for (const auto& c : cases) {
        const auto settings = AppSettings::fromJSON(json::parse(c.json));
        ASSERT_TRUE(settings) << c.json;
        EXPECT_EQ(settings->menuBar, c.expected) << c.json;
    }
    EXPECT_EQ(MenuBarConfig::legacy(2, true).battery, MenuBarConfig::Battery::none);
}

TEST(AppSettingsTest, ARuleWhoseLimitLacksACapStillReads) {
    json stored = customSettings().toJSON();
    // The cap is optional, unlike onlyOnBattery, whose absence empties the whole rule list. Here
    // the rule stays and its cap becomes 50 in place of the stored 25.
    stored["processRules"][0]["spec"].erase("cap");
    const auto settings = AppSettings::fromJSON(stored);
    ASSERT_TRUE(settings);
    ASSERT_EQ(settings->processRules.size(), 1u);
    EXPECT_EQ(settings->processRules[0].spec.cap, 50);
    EXPECT_EQ(settings->processRules[0].name, "Renderer");
}

TEST(AppSettingsTest, ANonFiniteHeatThresholdIsWrittenAsTheDefault) {
    // JSON has no form for NaN or infinity, and the library writes both as null. The writer
    // therefore has to put in a finite number, 40, or the threshold would come back as an
    // unreadable value.
    for (const double threshold : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        AppSettings settings = customSettings();
        settings.policy.heatThresholdCelsius = threshold;
        const json stored = json::parse(settings.toJSON().dump());
        EXPECT_EQ(stored["policy"]["heatThresholdCelsius"], 40.0);
        const auto back = AppSettings::fromJSON(stored);
        ASSERT_TRUE(back);
        // Only the threshold fell back; the rest of the policy is kept.
        EXPECT_EQ(back->policy.upperLimit, 70);
        EXPECT_TRUE(back->policy.heatProtectionEnabled);
    }
}

TEST(AppSettingsTest, AnEnormousListReadsWhole) {
    json stored = json::object();
    stored["presetLimits"] = json::array();
    // The values run from 0 to 100 again and again. The check is on the length: the reader neither
    // shortens a long list nor drops repeated limits.
    for (int index = 0; index < 100000; ++index) stored["presetLimits"].push_back(index % 101);
    const auto settings = AppSettings::fromJSON(stored);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->presetLimits.size(), 100000u);
}

}  // namespace
}  // namespace halvex
