#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "Machine/FirmwareCharger.h"
#include "Machine/MachineStatus.h"

namespace halvex {

/// The battery charger's reasons for not charging, as bits of its raw reason code.
namespace notcharging {
inline constexpr std::int64_t fullyCharged = 1 << 0;
inline constexpr std::int64_t limitReached = 1 << 2;
inline constexpr std::int64_t inhibited = 1 << 3;
}  // namespace notcharging

/// The battery's registry entry ("AppleSmartBattery"): its properties from the same state
/// that the SMC keys report, typed as the registry types them (counts in mAh, mV, mA
/// and mW as integers, signed 64-bit telemetry as its unsigned bit pattern, flags as
/// booleans). Only for a laptop with a battery.
nlohmann::json batteryRegistryEntry(const MachineStatus& status, const ChargerDecision& decision,
                                    const std::string& serialNumber);

}  // namespace halvex
