/*
 * Builds the battery's registry entry as one JSON object from the machine's status and the
 * charger's decision, keeping no state. Volts, amps and watts become rounded thousandths. Figures
 * that appear under several names, such as capacities, remaining time and adapter details, are
 * worked out once and reused, so that their copies agree.
 */
#include "Machine/RegistryEntry.h"

#include <cmath>

namespace halvex {
namespace {

using json = nlohmann::json;

/// The registry says "unknown" for a time it cannot estimate.
constexpr std::int64_t unknownMinutes = 65535;
/// What the adapter delivers at, for its current.
constexpr double adapterVolts = 20.0;
/// The registry's family code of a USB-C power adapter.
constexpr std::int64_t usbCAdapterFamily = -536854528;
/// How far the gauge's nominal capacity sits above its full-charge capacity.
constexpr std::int64_t nominalMarginmAh = 41;

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int64_t whole(double value) {
    return std::llround(value);
}

/// A signed telemetry count as the registry stores it: the 64-bit pattern, unsigned.
std::uint64_t telemetry(double value) {
    // Goes through the signed integer because converting a negative double straight to an unsigned
    // type is undefined. For example, -7000 becomes 18446744073709544616.
    return static_cast<std::uint64_t>(whole(value));
}

std::int64_t minutesTo(double mAh, double currentmA) {
    // No current gives 0, not the unknown value, and keeps the division below from a zero divisor.
    if (currentmA == 0) return 0;
    // The sign is dropped because discharge current is negative: 3000 mAh at -600 mA is 5 hours,
    // so 300 minutes.
    const double minutes = std::abs(mAh / currentmA) * 60;
    // The cap is compared as a double, so a huge quotient from a tiny current never reaches the
    // rounding to an integer.
    return minutes >= static_cast<double>(unknownMinutes) ? unknownMinutes : whole(minutes);
}

std::int64_t notChargingReason(const MachineStatus& status, const ChargerDecision& decision) {
    // The order decides which single reason is reported: a full battery comes before an inhibited
    // charger, and the limit is what remains when neither holds.
    if (status.charging || !status.externalConnected) return 0;
    if (status.fullyCharged) return notcharging::fullyCharged;
    if (decision.inhibited) return notcharging::inhibited;
    return notcharging::limitReached;
}

json adapterDetails(const MachineStatus& status) {
    if (!status.adapterAttached) return {{"FamilyCode", 0}};
    // A 96 W adapter reads 20000 mV and 96 / 20 * 1000 = 4800 mA.
    return {{"Watts", status.adapterWatts},
            {"AdapterVoltage", whole(adapterVolts * 1000)},
            {"Current", whole(status.adapterWatts / adapterVolts * 1000)},
            {"Name", std::to_string(status.adapterWatts) + "W USB-C Power Adapter"},
            {"FamilyCode", usbCAdapterFamily},
            {"IsWireless", false}};
}

}  // namespace

json batteryRegistryEntry(const MachineStatus& status, const ChargerDecision& decision,
                          const std::string& serialNumber) {
    const double currentmA = status.currentAmps * 1000;
    const double batterymW = status.batteryWatts * 1000;
    const std::int64_t fullCharge = whole(status.fullChargeCapacitymAh);
    const std::int64_t remaining = whole(status.remainingmAh);

    // Time to full while charging, time to empty on battery, and 0 when plugged in without
    // charging. In that last case both average times below read 65535.
    std::int64_t timeRemaining = 0;
    if (status.charging) {
        timeRemaining = minutesTo(status.fullChargeCapacitymAh - status.remainingmAh, currentmA);
    } else if (!status.externalConnected) {
        timeRemaining = minutesTo(status.remainingmAh, currentmA);
    }
    const json details = adapterDetails(status);

    // The JSON library makes an object of a braced list only if every element is a pair that
    // starts with a string, so new properties must keep that shape. Battery power appears twice in
    // different forms: at -7 W, BatteryData has -7000 while PowerTelemetryData has its unsigned
    // pattern. Temperature is in hundredths of a degree, 30 giving 3000.
    return {
        {"CurrentCapacity", status.percentage},
        {"MaxCapacity", 100},
        {"DesignCapacity", whole(status.designCapacitymAh)},
        {"NominalChargeCapacity", fullCharge + nominalMarginmAh},
        {"AppleRawCurrentCapacity", remaining},
        {"AppleRawMaxCapacity", fullCharge},
        {"CycleCount", status.cycleCount},
        {"Serial", serialNumber},
        {"BatteryInstalled", true},
        {"PermanentFailureStatus", 0},
        {"ExternalConnected", status.externalConnected},
        {"AppleRawExternalConnected", status.externalConnected},
        {"ExternalChargeCapable", status.externalConnected},
        {"IsCharging", status.charging},
        {"FullyCharged", status.fullyCharged},
        {"TimeRemaining", timeRemaining},
        {"AvgTimeToEmpty", status.externalConnected ? unknownMinutes : timeRemaining},
        {"AvgTimeToFull", status.charging ? timeRemaining : unknownMinutes},
        {"Voltage", whole(status.voltageVolts * 1000)},
        {"Amperage", whole(currentmA)},
        {"InstantAmperage", whole(currentmA)},
        {"Temperature", whole(status.temperatureCelsius * 100)},
        {"BatteryData",
         {{"DesignCapacity", whole(status.designCapacitymAh)},
          {"FullChargeCapacity", fullCharge},
          {"RemainingCapacity", remaining},
          {"CurrentCapacity", status.percentage},
          {"CycleCount", status.cycleCount},
          {"Voltage", whole(status.voltageVolts * 1000)},
          {"BatteryPower", whole(batterymW)}}},
        {"AdapterDetails", details},
        {"AppleRawAdapterDetails", status.adapterAttached ? json::array({details}) : json::array()},
        {"PowerTelemetryData",
         {{"SystemLoad", whole(status.systemWatts * 1000)},
          {"SystemPowerIn", whole(status.adapterInputWatts * 1000)},
          {"BatteryPower", telemetry(batterymW)}}},
        {"ChargerData",
         {{"NotChargingReason", notChargingReason(status, decision)},
          {"ChargingCurrent", status.charging ? whole(currentmA) : 0},
          {"ChargingVoltage", status.charging ? whole(status.voltageVolts * 1000) : 0}}},
    };
}

}  // namespace halvex
