/*
 * Converts the settings to and from their stored JSON object. Reading starts from a default-made
 * value and lets each key replace its own field, so one bad key costs only that setting. The order
 * of reading matters in one place: the two older status-item keys have to be read before the menu
 * bar configuration is derived from them. Both directions spell out the keys separately and must
 * agree on them.
 */
#include "Halvex/Settings/AppSettings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "Halvex/Settings/JsonField.h"

namespace halvex {
namespace {

using nlohmann::json;

// Turns the decoding exception into an empty optional, the form of rejection the other readers
// use, so that a bad policy does not abort the reading of the remaining settings.
std::optional<ChargePolicy> policyValue(const json& value) {
    try {
        return ChargePolicy::fromJSON(value);
    } catch (const ChargePolicyDecodingError&) {
        return std::nullopt;
    }
}

/// Replaces `field` with `object[key]` when `read` accepts it.
template <typename T, typename Read>
void readKey(const json& object, const char* key, T& field, Read read) {
    // The current value is moved in as the fallback and assigned back from the result, so a field
    // keeps what it held when its key is missing or rejected. That makes whatever is in the field
    // beforehand its default.
    field = jsonFieldOr(object, key, std::move(field), read);
}

}  // namespace

json AppSettings::toJSON() const {
    json storedPolicy = policy.toJSON();
    // A number that is not finite has no JSON form; it would come back as null
    // and cost the whole policy on the next load.
    if (!std::isfinite(policy.heatThresholdCelsius)) {
        // Only the JSON copy is changed; the policy in memory keeps its value.
        storedPolicy["heatThresholdCelsius"] = ChargePolicy{}.heatThresholdCelsius;
    }
    // A key spelled differently here and in fromJSON would raise no error: the setting would
    // silently return to its default on the next load.
    return json{
        {"policy", std::move(storedPolicy)},
        {"scheduleTasks", ScheduleTask::listToJSON(scheduleTasks)},
        {"showDockIcon", showDockIcon},
        {"launchAtLogin", launchAtLogin},
        {"showPercentage", showPercentage},
        {"menuBarStyle", menuBarStyle},
        {"menuBar", menuBar.toJSON()},
        {"notificationsEnabled", notificationsEnabled},
        {"preventSleepWhileCharging", preventSleepWhileCharging},
        {"keepDisplayAwake", keepDisplayAwake},
        {"disableSleepCompletely", disableSleepCompletely},
        {"topUpMinutes", topUpMinutes},
        {"hasCompletedOnboarding", hasCompletedOnboarding},
        {"presetLimits", presetLimits},
        {"useHardwarePercentage", useHardwarePercentage},
        {"lowPowerAuto", rawValue(lowPowerAuto)},
        {"lowPowerThreshold", lowPowerThreshold},
        {"lowBatteryAlert", lowBatteryAlert},
        {"lowBatteryAlertLevel", lowBatteryAlertLevel},
        {"showPowerFlow", showPowerFlow},
        {"showTopApps", showTopApps},
        {"processRules", ProcessRule::listToJSON(processRules)},
        {"autoCheckUpdates", autoCheckUpdates},
    };
}

std::optional<AppSettings> AppSettings::fromJSON(const json& value) {
    // The only way to get no settings at all. An empty object is accepted and gives the defaults,
    // with the menu bar derived from style 1 and the percentage shown.
    if (!value.is_object()) return std::nullopt;
    AppSettings settings;
    readKey(value, "policy", settings.policy, policyValue);
    readKey(value, "scheduleTasks", settings.scheduleTasks, ScheduleTask::listFromJSON);
    readKey(value, "showDockIcon", settings.showDockIcon, jsonBool);
    readKey(value, "launchAtLogin", settings.launchAtLogin, jsonBool);
    readKey(value, "showPercentage", settings.showPercentage, jsonBool);
    readKey(value, "menuBarStyle", settings.menuBarStyle, jsonInt);
    // The older two keys stand in for a style that was never stored or cannot be read.
    settings.menuBar = MenuBarConfig::legacy(settings.menuBarStyle, settings.showPercentage);
    // The derived configuration is already in the field and so serves as the fallback here. Moving
    // this read above the derivation would overwrite a stored configuration with the derived one.
    readKey(value, "menuBar", settings.menuBar, MenuBarConfig::fromJSON);
    readKey(value, "notificationsEnabled", settings.notificationsEnabled, jsonBool);
    readKey(value, "preventSleepWhileCharging", settings.preventSleepWhileCharging, jsonBool);
    readKey(value, "keepDisplayAwake", settings.keepDisplayAwake, jsonBool);
    readKey(value, "disableSleepCompletely", settings.disableSleepCompletely, jsonBool);
    readKey(value, "topUpMinutes", settings.topUpMinutes, jsonInt);
    readKey(value, "hasCompletedOnboarding", settings.hasCompletedOnboarding, jsonBool);
    readKey(value, "presetLimits", settings.presetLimits,
            [](const json& field) { return jsonList(field, jsonInt); });
    readKey(value, "useHardwarePercentage", settings.useHardwarePercentage, jsonBool);
    // Stored as the raw text that toJSON writes, not as a number, so reordering the enumerators
    // does not change the meaning of stored settings.
    readKey(value, "lowPowerAuto", settings.lowPowerAuto, jsonCase<LowPowerAutomation, lowPowerAutomation>);
    readKey(value, "lowPowerThreshold", settings.lowPowerThreshold, jsonInt);
    readKey(value, "lowBatteryAlert", settings.lowBatteryAlert, jsonBool);
    readKey(value, "lowBatteryAlertLevel", settings.lowBatteryAlertLevel, jsonInt);
    readKey(value, "showPowerFlow", settings.showPowerFlow, jsonBool);
    readKey(value, "showTopApps", settings.showTopApps, jsonBool);
    readKey(value, "processRules", settings.processRules, ProcessRule::listFromJSON);
    readKey(value, "autoCheckUpdates", settings.autoCheckUpdates, jsonBool);
    return settings;
}

}  // namespace halvex
