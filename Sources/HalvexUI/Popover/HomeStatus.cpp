/*
 * Derives the home screen's words, chip and figures from the engine's state, the battery snapshot
 * and the charge policy. The functions hold no state and are mostly ordered tests in which the
 * first match wins, so moving a test changes what is shown when several conditions hold at once.
 * Missing readings become a dash or a neutral word.
 */
#include "HalvexUI/Popover/HomeStatus.h"

#include <cmath>

#include "HalvexUI/Views/DurationText.h"

namespace halvex::HomeStatus {

// A heat pause and a failed mode do not count as sessions, nor does normal charging.
bool sessionRuns(const EngineMode& mode) {
    const auto kind = mode.kind();
    return kind == EngineMode::Kind::topUp || kind == EngineMode::Kind::discharging ||
           kind == EngineMode::Kind::calibration;
}

QString headline(const EngineState& engine, const BatterySnapshot& snapshot, const ChargePolicy& policy,
                 bool limitNotInForce) {
    // Ranks above a running session, whose title is hidden while the heat pause lasts.
    if (engine.heatPaused) return QStringLiteral("Paused for temperature");
    switch (engine.mode.kind()) {
        case EngineMode::Kind::calibration:
        case EngineMode::Kind::discharging:
        case EngineMode::Kind::topUp:
            return QString::fromStdString(engine.mode.title());
        // These modes have no title of their own here, so the battery's state decides below.
        case EngineMode::Kind::normal:
        case EngineMode::Kind::heatPaused:
        case EngineMode::Kind::failed:
            break;
    }
    // Said before what the battery does, which would read as the limit at work.
    if (limitNotInForce) return QString::fromUtf8(limitNotInForceText);
    if (snapshot.isCharging) return QStringLiteral("Charging");
    // One percent of slack lets the battery dip without losing the text: with a limit of 80, 79
    // still reads as held and 78 as plugged in. Charging was ruled out above.
    if (snapshot.isPluggedIn && policy.limitEnabled && snapshot.percentage >= policy.upperLimit - 1) {
        return QStringLiteral("Held at your limit");
    }
    if (snapshot.isPluggedIn) return QStringLiteral("Plugged in");
    if (snapshot.lowPowerMode) return QStringLiteral("On battery · Low Power");
    return QStringLiteral("On battery");
}

QString subline(const BatterySnapshot& snapshot, std::optional<int> minutesToTarget, int chargeTarget) {
    const QString target = QString::number(chargeTarget) + QLatin1Char('%');
    if (snapshot.isCharging) {
        // Without an estimate, or with less than a minute left, only the target is named.
        if (!minutesToTarget || *minutesToTarget < 1) return QStringLiteral("Charging to ") + target;
        return formatMinutes(*minutesToTarget) + QStringLiteral(" to ") + target;
    }
    if (snapshot.isPluggedIn) return QStringLiteral("Running on wall power");
    const auto remaining = snapshot.timeRemainingMinutes;
    // Estimates outside 1 to 1439 minutes are not shown: 0 or a full day of 1440 reads as still
    // estimating.
    if (remaining && *remaining >= 1 && *remaining <= 1439)
        return formatMinutes(*remaining) + QStringLiteral(" remaining");
    return QStringLiteral("Estimating…");
}

std::optional<double> healthValue(const std::optional<MacOSHealthInfo>& macOS,
                                  const BatterySnapshot& snapshot) {
    // The system's own figure goes first; the snapshot's stands in when it is absent.
    if (macOS && macOS->maximumCapacityPercent) return static_cast<double>(*macOS->maximumCapacityPercent);
    return snapshot.healthPercent;
}

QString healthWord(std::optional<double> health) {
    if (!health) return QStringLiteral("Health");
    // Each bound belongs to the better word: 85 is good, 84.9 is fair.
    if (*health >= 85) return QStringLiteral("Good");
    if (*health >= 78) return QStringLiteral("Fair");
    if (*health >= 70) return QStringLiteral("Worn");
    return QStringLiteral("Poor");
}

std::optional<Chip> chip(const EngineMode& mode, const ChargePolicy& policy, bool limitNotInForce) {
    // Tested first, so a failure is not hidden behind the milder chip for a limit that is off.
    if (mode.kind() == EngineMode::Kind::failed || limitNotInForce) {
        return Chip{QStringLiteral("Attention"), QStringLiteral("exclamationmark.triangle.fill"), true};
    }
    if (!policy.limitEnabled) return Chip{QStringLiteral("Limit off"), QStringLiteral("pause.fill"), false};
    return std::nullopt;
}

Stats stats(std::optional<double> health, const BatterySnapshot& snapshot, const ChargePolicy& policy) {
    static const QString dash = QStringLiteral("—");
    Stats s;
    s.health = health ? QString::asprintf("%.0f%%", *health) : dash;
    s.healthLabel = healthWord(health);
    s.cycles = snapshot.cycleCount ? QString::number(*snapshot.cycleCount) : dash;
    s.temperature =
        snapshot.temperatureCelsius ? QString::asprintf("%.0f°", *snapshot.temperatureCelsius) : dash;
    // A missing temperature counts as 0, which stays below any positive threshold; reaching the
    // threshold exactly is already hot.
    s.hot = snapshot.temperatureCelsius.value_or(0) >= policy.heatThresholdCelsius;
    // The sign is dropped because the label carries the direction: -12.34 shows as 12.3 W with
    // Out.
    s.power = QString::asprintf("%.1f W", std::fabs(snapshot.batteryPowerWatts));
    // The bound follows the one decimal shown: a trickle of 0.04 prints as 0.0 W and is not called
    // In.
    s.powerLabel = snapshot.batteryPowerWatts >= 0.05 ? QStringLiteral("In") : QStringLiteral("Out");
    return s;
}

}  // namespace halvex::HomeStatus
