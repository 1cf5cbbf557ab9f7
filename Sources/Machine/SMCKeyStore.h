#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Machine/ModelCatalogue.h"

namespace halvex {

/// The physical figures that the sensor keys report.
struct SensorReadings {
    double temperatureCelsius = 0;
    double adapterInputWatts = 0;
    double systemWatts = 0;
    double currentMilliamps = 0;
    double voltageMillivolts = 0;
    double fullChargeCapacitymAh = 0;
    double remainingCapacitymAh = 0;
};

/// The SMC key table of one model with the current contents of its registers.
class SMCKeyStore {
public:
    explicit SMCKeyStore(const LaptopModel& model);

    /// The key with this code, or null.
    const KeyDefinition* find(std::uint32_t code) const;

    /// The key's value now, `size` bytes long.
    std::vector<std::uint8_t> value(const KeyDefinition& key, const SensorReadings& readings) const;

    /// Replaces a register's bytes (`key.size` of them).
    void store(const KeyDefinition& key, const std::uint8_t* bytes);

    /// The first byte of a register; absent when the model has no such key.
    std::optional<std::uint8_t> byte(std::string_view name) const;
    /// A 4-byte register as a little-endian value; absent when the model has no such key.
    std::optional<std::uint32_t> word(std::string_view name) const;

    /// Makes `name` a constant key of `type` reading `bytes` (whatever the model has there),
    /// to stage sensor values that the battery itself never produces.
    void overrideKey(std::string_view name, std::string_view type, std::vector<std::uint8_t> bytes);
    /// Takes the key away, as on a model without it.
    void removeKey(std::string_view name);

    /// The key code of a four-character name.
    static std::uint32_t code(std::string_view name);

private:
    struct Entry {
        const KeyDefinition* key;
        std::vector<std::uint8_t> bytes;
        /// Holds the definition of an overridden key; the model's own live in the catalogue.
        std::shared_ptr<const KeyDefinition> owned;
    };
    const Entry* entry(std::string_view name) const;

    std::map<std::uint32_t, Entry> entries_;
};

}  // namespace halvex
