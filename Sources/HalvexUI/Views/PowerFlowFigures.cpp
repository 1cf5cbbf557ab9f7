/*
 * Turns one battery reading into the texts, tints and line states of the power diagram, without
 * drawing anything. Battery power is positive while charging and negative while discharging, and
 * the signs, colours and line direction follow from that. Missing or unusable readings become a
 * dash, "Idle" or an estimate.
 */
#include "HalvexUI/Views/PowerFlowFigures.h"

#include <cmath>

namespace halvex {

QString PowerFlowFigures::watts(double value) {
    // A figure that is not a number has nothing to say.
    if (!std::isfinite(value)) return QStringLiteral("—");
    return value >= 10 ? QString::asprintf("%.0f W", value) : QString::asprintf("%.1f W", value);
}

PowerFlowFigures PowerFlowFigures::from(const BatterySnapshot& snapshot) {
    PowerFlowFigures f;
    const bool plugged = snapshot.isPluggedIn;
    std::optional<double> input;
    // Above 0.05 W the figure prints as at least "0.1 W"; at or below it, a plugged adapter reads
    // "Idle".
    if (plugged && snapshot.systemInputWatts && *snapshot.systemInputWatts > 0.05)
        input = snapshot.systemInputWatts;
    const double b = std::isfinite(snapshot.batteryPowerWatts) ? snapshot.batteryPowerWatts : 0.0;

    f.adapter = FlowNode{"powerplug.fill", QStringLiteral("Adapter"),
                         input ? watts(*input) : (plugged ? QStringLiteral("Idle") : QStringLiteral("—")),
                         plugged ? FlowTint::blue : FlowTint::secondary};

    QString systemValue;
    if (snapshot.systemPowerWatts && *snapshot.systemPowerWatts > 0) {
        systemValue = watts(*snapshot.systemPowerWatts);
    } else {
        // What comes in and does not charge the battery runs the system: 30 W in with 10 W
        // charging gives 20 W; unplugged at -8 W gives 0 + 8 = 8 W. A negative result is shown as
        // zero.
        const double estimate = input.value_or(0.0) - b;
        systemValue = watts(estimate >= 0 ? estimate : 0.0);
    }
    f.system = FlowNode{"laptopcomputer", QStringLiteral("System"), systemValue, FlowTint::primary};

    QString batteryValue = QStringLiteral("Idle");
    // The sign is put in front by hand, so watts gets the size alone: -8 becomes "−8.0 W".
    if (std::fabs(b) > 0.1)
        batteryValue = (b > 0 ? QStringLiteral("+") : QStringLiteral("−")) + watts(std::fabs(b));
    const FlowTint batteryTint =
        b > 0.1 ? FlowTint::green : (b < -0.1 ? FlowTint::orange : FlowTint::secondary);
    f.battery = FlowNode{b >= 0.1 ? "battery.100.bolt" : "battery.75", QStringLiteral("Battery"),
                         batteryValue, batteryTint};

    f.adapterToSystem = FlowLink{input && *input > 0.1, false, FlowTint::blue};
    f.systemToBattery = FlowLink{std::fabs(b) > 0.1, b < 0, b >= 0 ? FlowTint::green : FlowTint::orange};
    return f;
}

}  // namespace halvex
