/*
 * Simulates a battery pack over time. A step finds the current for its input, moves the level by
 * the charge carried, lets the temperature follow, and then finds the current again for the new
 * level. Voltage and power are computed from level and current when asked for. Setting the level
 * leaves the current as it was until the next settle or step.
 */
#include "Machine/SimulatedBattery.h"

#include <algorithm>
#include <cmath>

namespace halvex {
namespace {

/// Charge current as a fraction of capacity per hour: constant to 80 %, then tapering.
double chargeRate(double levelPercent) {
    constexpr double bulk = 0.7;
    constexpr double trickle = 0.05;
    if (levelPercent < 80) return bulk;
    // Falls in a straight line from 0.7 at 80 % through 0.375 at 90 % to 0.05 at 100 %.
    return bulk - (bulk - trickle) * (levelPercent - 80) / 20;
}

constexpr double internalResistanceOhms = 0.04;
/// How fast the pack's temperature follows its surroundings.
constexpr double thermalTimeConstantSeconds = 600;
/// Degrees above the surroundings per watt flowing through the pack.
constexpr double selfHeatingPerWatt = 0.1;

}  // namespace

SimulatedBattery::SimulatedBattery(BatterySpecification specification, double levelPercent,
                                   double temperatureCelsius)
    : specification_(specification),
      levelPercent_(std::clamp(levelPercent, 0.0, 100.0)),
      temperatureCelsius_(temperatureCelsius),
      ambientCelsius_(temperatureCelsius) {}

int SimulatedBattery::percentage() const {
    return static_cast<int>(std::lround(levelPercent_));
}

void SimulatedBattery::setLevelPercent(double percent) {
    levelPercent_ = std::clamp(percent, 0.0, 100.0);
}

void SimulatedBattery::setTemperature(double celsius) {
    temperatureCelsius_ = celsius;
    // The surroundings move too, or later steps would pull the pack back to the old temperature.
    ambientCelsius_ = celsius;
}

double SimulatedBattery::openCircuitVolts() const {
    // Runs from 11.1 V empty to 12.7 V full.
    return 11.1 + 1.6 * levelPercent_ / 100;
}

double SimulatedBattery::voltageVolts() const {
    return openCircuitVolts() + internalResistanceOhms * currentAmps_;
}

double SimulatedBattery::currentFor(const PowerInput& input) const {
    if (input.externalPower) {
        const double target = std::min(input.targetPercent, 100.0);
        // A pack above the target holds its level, since external power carries the load.
        if (!input.chargingAllowed || levelPercent_ >= target) return 0;
        return chargeRate(levelPercent_) * specification_.fullChargeCapacitymAh / 1000;
    }
    if (levelPercent_ <= 0) return 0;  // an empty pack carries nothing; the system is off
    // Uses the open-circuit voltage because the terminal voltage itself depends on this current.
    // At 62 %, 7 W gives about -0.58 A.
    return -input.systemLoadWatts / openCircuitVolts();
}

void SimulatedBattery::settle(const PowerInput& input) {
    currentAmps_ = currentFor(input);
}

void SimulatedBattery::step(double seconds, const PowerInput& input) {
    // Written as a negation so that NaN also moves no time.
    if (!(seconds > 0)) return settle(input);
    currentAmps_ = currentFor(input);
    const double capacityAh = specification_.fullChargeCapacitymAh / 1000;
    // At 0.7 of capacity per hour, 60 seconds add about 1.17 %.
    double level = levelPercent_ + currentAmps_ * seconds / 3600 / capacityAh * 100;
    // Keeps a long step from charging past the target.
    if (currentAmps_ > 0) level = std::min(level, std::min(input.targetPercent, 100.0));
    levelPercent_ = std::clamp(level, 0.0, 100.0);

    const double target = ambientCelsius_ + selfHeatingPerWatt * std::abs(powerWatts());
    // The exponential form never overshoots, whatever the step's length; 600 seconds cover about
    // 63 % of the gap.
    temperatureCelsius_ +=
        (target - temperatureCelsius_) * (1 - std::exp(-seconds / thermalTimeConstantSeconds));
    // A pack that has just reached its target or run empty shows zero current at once.
    settle(input);
}

}  // namespace halvex
