#pragma once

#include <string>

namespace halvex {

/// The fixed figures of a battery pack.
struct BatterySpecification {
    double designCapacitymAh = 6249;
    double fullChargeCapacitymAh = 5830;
    int cycleCount = 187;
    std::string serialNumber = "HVX3142A7C9E5D1F2";
};

/// What the battery sees from outside during one step.
struct PowerInput {
    /// The adapter is connected and not cut, so it carries the system.
    bool externalPower = false;
    /// The charger lets the battery take charge.
    bool chargingAllowed = false;
    /// Charging stops at this level (percent).
    double targetPercent = 100;
    double systemLoadWatts = 7;
};

/// A lithium-ion pack: charge level, voltage, current and temperature. Charging follows
/// constant current to 80 % and then tapers; on battery the system load drains it.
class SimulatedBattery {
public:
    explicit SimulatedBattery(BatterySpecification specification = {}, double levelPercent = 62,
                              double temperatureCelsius = 30);

    /// Moves the pack `seconds` forward under `input`; callers keep steps short (seconds).
    void step(double seconds, const PowerInput& input);
    /// Sets the current for `input` at the present level without moving time.
    void settle(const PowerInput& input);

    const BatterySpecification& specification() const { return specification_; }
    /// Level of charge in percent of the full-charge capacity, 0 to 100.
    double levelPercent() const { return levelPercent_; }
    /// The level as the system shows it.
    int percentage() const;
    double remainingmAh() const { return levelPercent_ / 100 * specification_.fullChargeCapacitymAh; }
    void setLevelPercent(double percent);

    double temperatureCelsius() const { return temperatureCelsius_; }
    /// Puts pack and surroundings at `celsius`; the pack warms above it while current flows.
    void setTemperature(double celsius);

    double voltageVolts() const;
    /// Positive while charging, negative while discharging.
    double currentAmps() const { return currentAmps_; }
    double powerWatts() const { return voltageVolts() * currentAmps_; }

private:
    double currentFor(const PowerInput& input) const;
    double openCircuitVolts() const;

    BatterySpecification specification_;
    double levelPercent_;
    double temperatureCelsius_;
    double ambientCelsius_;
    double currentAmps_ = 0;
};

}  // namespace halvex
