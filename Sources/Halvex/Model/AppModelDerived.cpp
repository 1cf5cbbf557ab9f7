/*
 * Computes display values from the model's current snapshot, settings and engine state without
 * storing them, and writes process reports to the pasteboard. The charge figures build on each
 * other: the time estimate asks for the charge target, which in turn asks whether the configured
 * limit is really in force. The copy functions collect their whole text first, then replace the
 * pasteboard's contents and report through the status message.
 */
#include <cmath>

#include "Halvex/Model/AppModel.h"
#include "Halvex/Model/ProcessReport.h"

namespace halvex {

// Range and finiteness are tested before the cast because converting NaN or an out-of-range double
// to int is undefined behaviour. A hardware value of 79.6 shows as 80; an absent or unusable one
// falls back to the snapshot's percentage.
int AppModel::displayPercentage() const {
    const BatterySnapshot& reading = snapshot.get();
    if (settings.get().useHardwarePercentage && reading.hardwarePercentage &&
        std::isfinite(*reading.hardwarePercentage) && std::fabs(*reading.hardwarePercentage) < 1e9) {
        return static_cast<int>(std::round(*reading.hardwarePercentage));
    }
    return reading.percentage;
}

// Uses the same condition as setUpperLimit, so the minimum offered and the value that setter
// accepts agree. Change both together.
int AppModel::minimumLimit() const {
    return backend.get() == ChargeBackendKind::nativeMCL && !helperAvailable.get() ? 80 : 20;
}

// True means the configured limit is not holding. Without the helper, an applied limit of 80 still
// counts while the policy says 80, but moving the policy to 70 makes this true.
bool AppModel::limitNotInForce() const {
    const ChargePolicy& policy = settings.get().policy;
    if (!policy.limitEnabled || helperAvailable.get()) return false;
    // The native limit takes 80 % and more without the daemon; the other backends write
    // every key through it.
    const ChargeBackendKind kind = backend.get();
    if (kind == ChargeBackendKind::nativeMCL || kind == ChargeBackendKind::none) return false;
    // A limit written while the daemon was there stays in the hardware after it has gone.
    return engineState.get().appliedLimit != policy.upperLimit;
}

int AppModel::chargeTarget() const {
    const auto mode = engineState.get().mode.kind();
    // These modes charge to full whatever the policy says, so they are tested before the limit.
    if (mode == EngineMode::Kind::topUp || mode == EngineMode::Kind::calibration) return 100;
    const ChargePolicy& policy = settings.get().policy;
    // Nothing stops the charge at a limit that is not in force.
    return policy.limitEnabled && !limitNotInForce() ? policy.upperLimit : 100;
}

// An empty result means no estimate is possible; 0 means the target is already reached.
std::optional<int> AppModel::minutesToTarget() const {
    const BatterySnapshot& reading = snapshot.get();
    if (!reading.isCharging) return std::nullopt;
    const int target = chargeTarget();
    const int percentage = reading.percentage;
    if (percentage >= target) return 0;
    // The reported time is used just for a target of 100; a lower target needs the calculation
    // below.
    if (target == 100 && reading.timeRemainingMinutes) return *reading.timeRemainingMinutes;
    // The comparisons are negated so that NaN fails them too, and the 0.5 W floor keeps a trickle
    // from producing huge times.
    if (!reading.fullChargeCapacitymAh || !(reading.voltageVolts > 0) || !(reading.batteryPowerWatts > 0.5)) {
        return std::nullopt;
    }
    // Missing charge in Wh divided by power. From 50 to 80 % with 5000 mAh, 12 V and 30 W: 0.3 * 5
    // Ah * 12 V = 18 Wh, and 18 / 30 * 60 = 36 minutes.
    const double minutes = (target - percentage) / 100.0 * *reading.fullChargeCapacitymAh / 1000.0 *
                           reading.voltageVolts / reading.batteryPowerWatts * 60.0;
    if (!std::isfinite(minutes) || minutes <= 0 || minutes >= 1440) return std::nullopt;
    return static_cast<int>(std::round(minutes));
}

// With 5000 mAh at 12 V the battery holds 60 Wh, so 6 W is 10 % per hour. The guards keep the
// divisor above zero, and the sign of watts carries through to the result.
std::optional<double> AppModel::batteryPercentPerHour(double watts) const {
    const BatterySnapshot& reading = snapshot.get();
    if (!reading.fullChargeCapacitymAh || *reading.fullChargeCapacitymAh < 1 || !(reading.voltageVolts > 1)) {
        return std::nullopt;
    }
    return watts / (*reading.fullChargeCapacitymAh / 1000.0 * reading.voltageVolts) * 100.0;
}

void AppModel::copyProcesses(const std::vector<ProcessUsage>& rows) {
    const auto when = services_.calendar->components(now());
    auto throttler = services_.throttler;
    const std::string text = ProcessReport::table(rows, snapshot.get(), services_.energySort(),
                                                  when ? abbreviatedDateTimeText(*when) : std::string(),
                                                  [throttler](Pid pid) { return throttler->limitFor(pid); });
    services_.pasteboard->clearContents();
    services_.pasteboard->setString(text);
    statusMessage.set("Copied " + std::to_string(rows.size()) + " processes.");
}

void AppModel::copyProcess(const ProcessUsage& row) {
    const auto info = services_.processDetails(row.pid);
    auto throttler = services_.throttler;
    auto calendar = services_.calendar;
    const std::string text = ProcessReport::details(
        row, info, services_.processShortName,
        [calendar](Date date) {
            const auto when = calendar->components(date);
            return when ? abbreviatedDateTimeText(*when) : std::string();
        },
        [throttler](Pid pid) { return throttler->limitFor(pid); });
    services_.pasteboard->clearContents();
    services_.pasteboard->setString(text);
    statusMessage.set("Copied details for " + row.name + ".");
}

// Passing displayPercentage lets the menu bar follow the hardware percentage setting.
MenuBarReading AppModel::menuBarReading(const MenuBarConfig& config) const {
    return MenuBarReading::derive(config, engineState.get(), snapshot.get(), displayPercentage());
}

}  // namespace halvex
