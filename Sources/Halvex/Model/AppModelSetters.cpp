/*
 * Applies the user's changes to settings, charge policy, schedule and process rules. Each change
 * edits a copy of the settings that then replaces the stored one, and policy changes also go
 * through a step that restores the limits' ranges and hands the result to the engine. Rule changes
 * are followed by enforcement, so running processes feel them at once. Setters whose outcome the
 * user should hear about either ask the engine directly or leave a flag for the next tick.
 */
#include <algorithm>
#include <cmath>

#include "Halvex/Model/AppModel.h"
#include "Halvex/Model/LoginItemManager.h"

namespace halvex {

// The callback edits a copy, so observers of settings see one finished value rather than each
// field as it changes. References into the old settings should not be relied on after the call.
// With persist false the change stays in memory until something else requests a save.
void AppModel::setSettings(const std::function<void(AppSettings&)>& change, bool persist) {
    AppSettings changed = settings.get();
    change(changed);
    settings.set(std::move(changed));
    if (persist) saveSettings();
}

void AppModel::saveSettings() {
    settingsSave_->request();
}

void AppModel::flushSettings() {
    settingsSave_->flush();
}

void AppModel::updatePolicy(const std::function<void(ChargePolicy&)>& change, bool persist) {
    setSettings(
        [&change](AppSettings& s) {
            change(s.policy);
            // The upper limit is clamped first because the lower one depends on it. An upper limit
            // of 10 with a lower one of 50 becomes 20 and 19: the lower limit stays at least one
            // below the upper, even where that takes it under 20.
            s.policy.upperLimit = std::clamp(s.policy.upperLimit, 20, 100);
            s.policy.lowerLimit = std::min(std::max(s.policy.lowerLimit, 20), s.policy.upperLimit - 1);
        },
        persist);
    // Read back from settings, so the engine gets the corrected limits and not the values the
    // caller asked for.
    engine_->setPolicy(settings.get().policy);
}

void AppModel::setUpperLimit(int value) {
    // Without the helper, a request for 60 on the native backend is stored as 80 and the user is
    // told why. Other out-of-range values are left to updatePolicy.
    if (backend.get() == ChargeBackendKind::nativeMCL && value < 80 && !helperAvailable.get()) {
        value = 80;
        errorMessage.set(
            std::string("The native macOS limit starts at 80%. Install the helper to set lower limits."));
    }
    updatePolicy([value](ChargePolicy& p) { p.upperLimit = value; }, true);
    // The engine must have the new policy before it reasserts, and its state is asked for last so
    // that an error from this request can be shown.
    engine_->reassert();
    presentOutcomeOfRequest();
}

void AppModel::setLimitEnabled(bool on) {
    updatePolicy([on](ChargePolicy& p) { p.limitEnabled = on; }, true);
    // The engine applies the change at the next tick.
    outcomeAwaitedAtTick_ = true;
}

void AppModel::setHeatProtection(bool on) {
    updatePolicy([on](ChargePolicy& p) { p.heatProtectionEnabled = on; }, true);
}

void AppModel::setSailing(bool on) {
    updatePolicy([on](ChargePolicy& p) { p.sailingEnabled = on; }, true);
    outcomeAwaitedAtTick_ = true;
}

// A lower limit at or above the upper one is pulled down, not refused: 90 under an upper limit of
// 80 is stored as 79.
void AppModel::setLowerLimit(int value) {
    updatePolicy([value](ChargePolicy& p) { p.lowerLimit = value; }, true);
    outcomeAwaitedAtTick_ = true;
}

void AppModel::setHeatThreshold(double celsius) {
    // A value that is not a number keeps the threshold it replaces.
    updatePolicy(
        [celsius](ChargePolicy& p) {
            // std::clamp would pass NaN through, since every comparison with it is false, so it
            // has to be caught here.
            if (!std::isnan(celsius)) p.heatThresholdCelsius = std::clamp(celsius, 30.0, 60.0);
        },
        true);
}

void AppModel::setDischargeFloor(int value) {
    // Clamped here because updatePolicy corrects just the two charge limits.
    updatePolicy([value](ChargePolicy& p) { p.dischargeFloor = std::clamp(value, 5, 95); }, true);
}

void AppModel::setAllowBelowFloor(bool on) {
    updatePolicy([on](ChargePolicy& p) { p.allowBelowFloor = on; }, true);
}

void AppModel::setAutoStopDischargeOnSleep(bool on) {
    updatePolicy([on](ChargePolicy& p) { p.autoStopDischargeOnSleep = on; }, true);
}

// Goes through setSettings, as the duration is not part of the policy; it is passed to the engine
// when a scheduled top-up starts. A request for 600 minutes is stored as 480.
void AppModel::setTopUpMinutes(int minutes) {
    setSettings([minutes](AppSettings& s) { s.topUpMinutes = std::clamp(minutes, 15, 480); }, true);
}

void AppModel::setLowPowerThreshold(int value) {
    setSettings([value](AppSettings& s) { s.lowPowerThreshold = std::clamp(value, 5, 95); }, true);
}

void AppModel::setLowBatteryAlertLevel(int value) {
    setSettings([value](AppSettings& s) { s.lowBatteryAlertLevel = std::clamp(value, 5, 50); }, true);
}

void AppModel::setLaunchAtLogin(bool on) {
    try {
        // The login item changes before the setting, so a failure leaves the setting as it was.
        LoginItemManager::setEnabled(*services_.loginItem, on);
    } catch (const std::exception& error) {
        errorMessage.set("Could not update the login item: " + std::string(error.what()));
        return;
    }
    setSettings([on](AppSettings& s) { s.launchAtLogin = on; }, true);
}

void AppModel::addScheduleTask() {
    setSettings([](AppSettings& s) { s.scheduleTasks.push_back(ScheduleTask{}); }, true);
}

void AppModel::removeScheduleTask(const Uuid& id) {
    setSettings(
        [&id](AppSettings& s) {
            // An unknown id removes nothing, though the settings are still stored and saved.
            std::erase_if(s.scheduleTasks, [&id](const auto& t) { return t.id == id; });
        },
        true);
}

void AppModel::updateScheduleTask(const ScheduleTask& task) {
    const auto& tasks = settings.get().scheduleTasks;
    const auto found =
        std::find_if(tasks.begin(), tasks.end(), [&task](const auto& t) { return t.id == task.id; });
    // A task deleted in the meantime is not added back.
    if (found == tasks.end()) return;
    // An index, because the callback works on a copy of the settings, and an iterator into the
    // stored list would not belong to the copy's list.
    const auto index = static_cast<std::size_t>(found - tasks.begin());
    setSettings([&task, index](AppSettings& s) { s.scheduleTasks[index] = task; }, true);
}

// Rules go by the executable's file name where a path is known: "/usr/bin/tool" gives "tool". A
// path ending in a slash has no last part, so the row's name stays.
void AppModel::addRule(const ProcessUsage& row, const ThrottleSpec& spec, bool onlyOnBattery) {
    std::string name = row.name;
    if (row.path) {
        const auto slash = row.path->find_last_of('/');
        const std::string last = slash == std::string::npos ? *row.path : row.path->substr(slash + 1);
        if (!last.empty()) name = last;
    }
    setSettings(
        [&](AppSettings& s) {
            for (auto& rule : s.processRules) {
                // The first matching rule is overwritten and switched back on, so adding a limit
                // twice does not pile up rules. The return leaves just this callback; saving and
                // enforcement still follow.
                if (rule.matches(name)) {
                    rule.spec = spec;
                    rule.onlyOnBattery = onlyOnBattery;
                    rule.enabled = true;
                    return;
                }
            }
            ProcessRule rule;
            rule.name = name;
            rule.spec = spec;
            rule.onlyOnBattery = onlyOnBattery;
            rule.enabled = true;
            s.processRules.push_back(std::move(rule));
        },
        true);
    // Released before enforcement: in the other order, the release could undo the limit the rule
    // has just set on this process.
    services_.throttler->release(row.pid);
    enforceProcessRules();
    statusMessage.set(
        name + (onlyOnBattery ? " will be limited whenever you're on battery." : " will always be limited."));
}

// Matches by id, so a rule can be renamed without losing its place; an unknown id changes nothing.
void AppModel::updateRule(const ProcessRule& rule) {
    const auto& rules = settings.get().processRules;
    const auto found =
        std::find_if(rules.begin(), rules.end(), [&rule](const auto& r) { return r.id == rule.id; });
    if (found == rules.end()) return;
    const auto index = static_cast<std::size_t>(found - rules.begin());
    setSettings([&rule, index](AppSettings& s) { s.processRules[index] = rule; }, true);
    enforceProcessRules();
}

// Enforcement reads the settings after the erase, so it works from the remaining rules. Its second
// argument is true while running on battery.
void AppModel::removeRule(const Uuid& id) {
    setSettings(
        [&id](AppSettings& s) { std::erase_if(s.processRules, [&id](const auto& r) { return r.id == id; }); },
        true);
    // Directly, so the removed rule's limits go even when no rule is left.
    services_.throttler->enforce(settings.get().processRules, !snapshot.get().isPluggedIn);
}

}  // namespace halvex
