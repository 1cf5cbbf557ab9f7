#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

/// Where an SMC key's value comes from.
enum class KeySource {
    stored,               // a register: holds what was last written, starts at `initial`
    constant,             // fixed bytes, `initial`
    batteryTemperature,   // degrees Celsius
    batteryTemperature2,  // a second probe on the pack, a little warmer
    batteryTemperature3,  // a third probe, a little cooler
    adapterInputPower,    // watts flowing in from the adapter
    systemPower,          // watts the whole system draws
    batteryCurrent,       // milliamperes, negative while discharging
    batteryVoltage,       // millivolts
    fullChargeCapacity,   // milliampere-hours
    remainingCapacity,    // milliampere-hours
};

/// Attribute bits of a key.
inline constexpr std::uint8_t keyReadable = 0x80;
inline constexpr std::uint8_t keyWritable = 0x40;

/// One SMC key of a laptop model.
struct KeyDefinition {
    std::string name;  // four characters
    std::string type;  // four characters, e.g. "ui8 ", "flt "
    std::uint32_t size = 0;
    std::uint8_t attributes = keyReadable;
    KeySource source = KeySource::constant;
    std::vector<std::uint8_t> initial;
};

/// One laptop model: its SMC key table and what its firmware and system offer.
struct LaptopModel {
    std::string name;
    std::string description;
    bool hasBattery = true;
    /// The system's own charge limit is available on this model.
    bool nativeLimitSupported = false;
    std::vector<KeyDefinition> keys;
};

/// Every model the simulated laptop can be, in display order.
const std::vector<LaptopModel>& modelCatalogue();

/// The model named `name`, or null.
const LaptopModel* findModel(std::string_view name);

/// The models' names separated by ", ".
std::string modelNames();

}  // namespace halvex
