#pragma once

#include <QString>
#include <optional>

#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Battery/MacOSHealthInfo.h"
#include "HalvexCore/Engine/ChargePolicy.h"
#include "HalvexCore/Engine/EngineMode.h"
#include "HalvexCore/Engine/EngineState.h"

namespace halvex {

/// What the home screen says of the battery, decided from the model's values.
namespace HomeStatus {

/// A full charge, a discharge or a calibration runs.
bool sessionRuns(const EngineMode& mode);

/// What the home says while the limit is on but nothing holds it (the daemon is absent).
inline constexpr char limitNotInForceText[] = "Limit not in force";

/// The first status line under the percentage; `limitNotInForce` as `AppModel::limitNotInForce()`.
QString headline(const EngineState& engine, const BatterySnapshot& snapshot, const ChargePolicy& policy,
                 bool limitNotInForce = false);
/// The second status line: the time to the target, wall power, or the time left.
QString subline(const BatterySnapshot& snapshot, std::optional<int> minutesToTarget, int chargeTarget);

/// The health figure: the system's maximum capacity when it reported one, else the battery's own.
std::optional<double> healthValue(const std::optional<MacOSHealthInfo>& macOS,
                                  const BatterySnapshot& snapshot);
/// "Health" without a figure, else "Good", "Fair", "Worn" or "Poor".
QString healthWord(std::optional<double> health);

/// The chip beside the title.
struct Chip {
    QString text;
    QString symbol;
    /// Red for a failed action or a limit not in force; otherwise the secondary colour.
    bool attention = false;
    bool operator==(const Chip&) const = default;
};
std::optional<Chip> chip(const EngineMode& mode, const ChargePolicy& policy, bool limitNotInForce = false);

/// The four figures of the stats row.
struct Stats {
    QString health;
    QString healthLabel;
    QString cycles;
    QString temperature;
    /// The temperature has reached the heat threshold.
    bool hot = false;
    QString power;
    QString powerLabel;
    bool operator==(const Stats&) const = default;
};
Stats stats(std::optional<double> health, const BatterySnapshot& snapshot, const ChargePolicy& policy);

}  // namespace HomeStatus
}  // namespace halvex
