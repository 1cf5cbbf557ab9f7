#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Date.h"

namespace halvex {

/// One reading of the battery and the power adapter. A time stamp in the
/// distant past means that no reading has been taken. Equal when every field,
/// the time stamp included, is equal.
struct BatterySnapshot {
    /// Percent of full, as the system shows it.
    int percentage = 0;
    bool isCharging = false;
    /// External power is connected.
    bool isPluggedIn = false;
    bool fullyCharged = false;
    /// Minutes to empty on battery, to full while charging, as the gauge reports.
    std::optional<int> timeRemainingMinutes;
    std::optional<double> temperatureCelsius;
    double voltageVolts = 0;
    /// Negative while the battery discharges.
    double amperageAmps = 0;
    /// With the sign of the current.
    double batteryPowerWatts = 0;
    /// Drawn by the whole system.
    std::optional<double> systemPowerWatts;
    /// The adapter's rating, else the measured input.
    std::optional<int> adapterWatts;
    std::optional<double> adapterVoltageVolts;
    std::optional<double> adapterCurrentAmps;
    std::optional<std::string> adapterName;
    std::optional<int> designCapacitymAh;
    std::optional<int> fullChargeCapacitymAh;
    std::optional<int> nominalCapacitymAh;
    std::optional<int> cycleCount;
    std::optional<double> healthPercent;
    std::optional<std::string> serialNumber;
    /// The charger's raw reason code; 64 bits so that no firmware code is lost.
    std::optional<std::int64_t> notChargingReason;
    std::optional<int> remainingCapacitymAh;
    /// The gauge's own charge level in percent.
    std::optional<double> hardwarePercentage;
    /// Flowing in from the adapter.
    std::optional<double> systemInputWatts;
    bool lowPowerMode = false;
    /// When the reading was taken.
    Date timestamp = Date::distantPast();

    /// On battery, or on the adapter without charging while current flows out.
    bool isDischarging() const;
    /// "Charging", "Connected, not charging" or "On battery".
    std::string powerFlowDescription() const;
    /// The remaining time as "1h 5m" or "59m", or "--" when there is no usable one.
    std::string timeRemainingDescription() const;

    bool operator==(const BatterySnapshot&) const = default;
};

}  // namespace halvex
