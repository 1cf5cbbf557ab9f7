#pragma once

#include <optional>
#include <string>

#include "HalvexCore/Engine/ChargePolicy.h"
#include "HalvexCore/Engine/EngineMode.h"
#include "HalvexCore/Hardware/ChargeBackendKind.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"
#include "Platform/Date.h"

namespace halvex {

/// What the charge engine is doing, as it publishes it to the main thread.
struct EngineState {
    EngineMode mode;
    /// The policy the engine works with.
    ChargePolicy policy;
    ChargeBackendKind backend = ChargeBackendKind::none;
    /// The root daemon answers.
    bool helperAvailable = false;
    /// The limit the hardware reports: a percentage, -1 while charging is inhibited,
    /// absent when none is applied.
    std::optional<int> appliedLimit;
    /// The engine's last error.
    std::optional<std::string> lastError;
    /// Advice of the limit policy, for example why drift is restricted.
    std::optional<std::string> note;
    std::optional<Date> sessionStartedAt;
    /// The running session's deadline; for a calibration, its current phase's.
    std::optional<Date> sessionDeadline;
    /// The running session's target percentage.
    std::optional<int> sessionTarget;
    /// Charging is paused for temperature.
    bool heatPaused = false;
    std::optional<HelperStatus> helperStatus;
    /// When the last calibration finished.
    std::optional<Date> calibratedAt;
    /// Drift holds the limit at its lower end while the battery drifts down.
    bool sailingHolding = false;

    /// A full charge, discharge or calibration runs.
    bool isBusy() const;
};

}  // namespace halvex
