#pragma once

#include <optional>

#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Hardware/ChargeBackendKind.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"

namespace halvex {

/// What the charge engine needs of the hardware controller: the backend, the
/// daemon's health and every charge-control operation. Every call is synchronous
/// and may block for the daemon's time-outs. An operation that fails throws an
/// exception whose `what()` is the user's text (MCLError, HelperError).
class ChargeHardware {
public:
    virtual ~ChargeHardware() = default;

    /// Re-probes the daemon and re-detects the backend; unless forced, skipped when
    /// the last run is recent. Never throws.
    virtual void refresh(bool force) = 0;
    /// The detected backend.
    virtual ChargeBackendKind backend() const = 0;
    /// The root daemon answered the last probe.
    virtual bool helperAvailable() const = 0;
    /// The daemon's status from the last successful probe.
    virtual std::optional<HelperStatus> lastHelperStatus() const = 0;

    /// Makes the backend stop charging at `limit` (clamped to 20...100).
    virtual void applyLimit(int limit, int currentPercentage) = 0;
    /// Removes the limit or inhibit so the battery charges normally.
    virtual void clearLimit() = 0;
    /// Lets the battery charge (true) or holds charging (false).
    virtual void setChargingAllowed(bool allowed, int currentPercentage) = 0;
    /// Holds charging at the given level.
    virtual void pauseCharging(int currentPercentage) = 0;
    /// The limit the hardware holds: a percentage, -1 while charging is inhibited,
    /// absent when there is none or it cannot be read. Never throws.
    virtual std::optional<int> currentAppliedLimit() = 0;
    /// Cuts (true) or restores (false) the power adapter; does not check the effect.
    virtual void setAdapterCut(bool cut) = 0;
    /// A fresh reading from the controller's own battery reader. Never throws.
    virtual BatterySnapshot readBattery() = 0;
};

}  // namespace halvex
