#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Machine/PowerAssertionTable.h"

namespace halvex {

/// A reading of the whole simulated laptop, for people and tests.
struct MachineStatus {
    std::string model;
    std::string modelDescription;
    bool hasBattery = true;

    int percentage = 0;
    double levelPercent = 0;
    double remainingmAh = 0;
    double fullChargeCapacitymAh = 0;
    double designCapacitymAh = 0;
    int cycleCount = 0;
    std::string serialNumber;

    /// An adapter is attached.
    bool adapterAttached = false;
    int adapterWatts = 0;
    bool adapterCut = false;
    /// The system runs on the adapter (attached and not cut).
    bool externalConnected = false;
    bool charging = false;
    bool fullyCharged = false;
    /// Why the battery charges or not, e.g. "limit reached".
    std::string chargeState;
    std::optional<int> limitPercent;
    std::string limitDescription;

    double temperatureCelsius = 0;
    double voltageVolts = 0;
    double currentAmps = 0;
    double batteryWatts = 0;
    double systemWatts = 0;
    double adapterInputWatts = 0;
    double speed = 1;

    bool nativeLimitSupported = false;
    bool nativeLimitEnabled = false;
    /// The native limit in percent; absent when none was ever set.
    std::optional<int> nativeLimit;

    bool sleepDisabled = false;
    bool lowPowerMode = false;
    /// The console user; 0 while nobody is logged in.
    std::uint32_t consoleUid = 0;
    std::uint32_t consoleGid = 0;

    /// The held power assertions shown (see `maxAssertionsShown`), and how many are held.
    std::vector<PowerAssertion> assertions;
    std::size_t assertionsHeld = 0;
    /// However many are held, a status fits in one reply of the control connection.
    static constexpr std::size_t maxAssertionsShown = 32;

    /// The human-readable report of `halvex-machine status`.
    std::string describe() const;
};

void to_json(nlohmann::json& json, const MachineStatus& status);
/// Throws nlohmann::json::exception on a malformed object.
void from_json(const nlohmann::json& json, MachineStatus& status);

}  // namespace halvex
