/*
 * Puts the battery's condition into words for the status item. The description is built first and
 * then passed, with one shared percentage, to both tooltip and accessibility, so the two texts
 * made by one call of the factory agree with each other.
 */
#include "Halvex/MenuBar/StatusItemText.h"

#include "Halvex/Model/AppModel.h"

namespace halvex {

// The checks run in the same order as those behind MenuBarReading's state, with the same -0.05 A
// threshold, so words and image agree for the same input. Plugged in at -0.8 A without charging
// gives "Connected, discharging".
std::string StatusItemText::statusDescription(const BatterySnapshot& snapshot, const EngineState& engine) {
    std::string text = snapshot.isPluggedIn ? "Connected" : "On battery";
    if (engine.mode.kind() == EngineMode::Kind::failed) return text + ", action failed";
    if (engine.heatPaused) return text + ", paused for temperature";
    if (engine.mode.kind() == EngineMode::Kind::discharging) return text + ", discharging";
    if (snapshot.isCharging) return text + ", charging";
    if (snapshot.isPluggedIn && snapshot.amperageAmps >= -0.05) return text + ", not charging";
    return text + ", discharging";
}

std::string StatusItemText::tooltip(int percent, const std::string& description, bool limitEnabled,
                                    int upperLimit, std::optional<int> nativeLimit, bool limitNotInForce) {
    std::string text = "Halvex · " + std::to_string(percent) + "% · " + description;
    if (limitEnabled) text += " · limit " + std::to_string(upperLimit) + "%";
    // The remark follows the limit's own text, so it is left out when the limit is off.
    if (limitEnabled && limitNotInForce) text += " not in force";
    // An absent limit and 0 both leave this part out. With both limits at 80 the text ends in
    // "limit 80% · macOS reports 80%".
    if (nativeLimit && *nativeLimit > 0) text += " · macOS reports " + std::to_string(*nativeLimit) + "%";
    return text;
}

std::string StatusItemText::accessibility(int percent, const std::string& description) {
    return "Battery, " + std::to_string(percent) + " percent, " + description;
}

StatusItemText StatusItemText::of(const AppModel& model) {
    const int percent = model.displayPercentage();
    const auto& policy = model.settings.get().policy;
    StatusItemText text;
    text.description = statusDescription(model.snapshot.get(), model.engineState.get());
    // The applied limit is the macOS one only on the native backend; elsewhere it is
    // the firmware's or the SMC's, which macOS does not report.
    const auto& engine = model.engineState.get();
    const bool native = model.backend.get() == ChargeBackendKind::nativeMCL;
    text.tooltipText = tooltip(percent, text.description, policy.limitEnabled, policy.upperLimit,
                               native ? engine.appliedLimit : std::nullopt, model.limitNotInForce());
    text.accessibilityText = accessibility(percent, text.description);
    return text;
}

}  // namespace halvex
