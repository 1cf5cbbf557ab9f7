#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "Halvex/MenuBar/MenuBarConfig.h"
#include "Halvex/Processes/ProcessRule.h"
#include "Halvex/Settings/LowPowerAutomation.h"
#include "Halvex/Settings/ScheduleTask.h"
#include "HalvexCore/Engine/ChargePolicy.h"

namespace halvex {

class UserDefaults;

/// The application's persisted settings: one JSON object in the user defaults.
/// A default-made value holds every default.
struct AppSettings {
    /// The user-defaults key of the stored settings.
    static constexpr char defaultsKey[] = "com.halvex.settings.v1";
    /// Where stored settings that could not be read whole are kept before a save replaces them.
    static constexpr char unreadableKey[] = "com.halvex.settings.v1.unreadable";

    ChargePolicy policy;
    std::vector<ScheduleTask> scheduleTasks;
    bool showDockIcon = false;
    bool launchAtLogin = false;
    /// Older status-item setting, read to derive `menuBar` when that is not stored.
    bool showPercentage = true;
    /// Older status-item style: 0 icon only, 1 icon with percentage, 2 percentage only.
    int menuBarStyle = 1;
    MenuBarConfig menuBar;
    bool notificationsEnabled = true;
    bool preventSleepWhileCharging = false;
    bool keepDisplayAwake = false;
    /// The daemon keeps system sleep disabled.
    bool disableSleepCompletely = false;
    /// Length of a top-up started from the menu or a link.
    int topUpMinutes = 120;
    bool hasCompletedOnboarding = false;
    /// The charge-limit presets the limit controls offer.
    std::vector<int> presetLimits{60, 70, 80, 85, 90, 100};
    /// Show the gauge's raw percentage instead of the system's.
    bool useHardwarePercentage = false;
    LowPowerAutomation lowPowerAuto = LowPowerAutomation::off;
    /// Battery percentage at or below which `belowThreshold` switches Low Power Mode on.
    int lowPowerThreshold = 30;
    bool lowBatteryAlert = true;
    int lowBatteryAlertLevel = 15;
    bool showPowerFlow = true;
    bool showTopApps = true;
    std::vector<ProcessRule> processRules;
    bool autoCheckUpdates = true;

    bool operator==(const AppSettings&) const = default;

    /// The stored form: an object with all 23 keys. A heat threshold that is not
    /// a finite number is written as the default threshold.
    nlohmann::json toJSON() const;
    /// Reads the stored form forgivingly: nothing only when the value is not an
    /// object; every key that is missing, null or unreadable takes its default on
    /// its own (a list is read whole), and a missing or unreadable `menuBar` is
    /// derived from `menuBarStyle` and `showPercentage`. Unknown keys are ignored.
    static std::optional<AppSettings> fromJSON(const nlohmann::json& value);

    /// The settings stored in `defaults`, or nothing when no data value is
    /// stored or it is not a JSON object.
    static std::optional<AppSettings> load(const UserDefaults& defaults);
    /// `load` from the standard user defaults; nothing when they cannot be opened.
    static std::optional<AppSettings> load();
    /// Stores the whole value as JSON data under `defaultsKey`. A stored value that
    /// does not read back whole (not JSON data, or a key whose value was rejected)
    /// is first copied under `unreadableKey`, so that a save never loses it. Returns whether the settings
    /// were stored; on failure the stored value stays as it was.
    bool save(UserDefaults& defaults) const;
    /// `save` into the standard user defaults.
    bool save() const;
};

}  // namespace halvex
