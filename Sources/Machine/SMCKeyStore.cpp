/*
 * Keeps the bytes of a model's SMC keys in a map by key code and answers a read from those bytes
 * or by encoding a sensor figure, as the key's source says. The table starts from the model and
 * can then have keys replaced or removed. Entries point to key definitions, so the model's
 * definitions must outlive the store, while a replaced key's entry owns its own.
 */
#include "Machine/SMCKeyStore.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Platform/ByteOrder.h"

namespace halvex {
namespace {

/// A figure in the key's type: a float, or an integer rounded and clamped to its range.
std::vector<std::uint8_t> encode(const KeyDefinition& key, double figure) {
    // The size must have room for what is written: 4 bytes for a float, 2 for the integers. Bytes
    // beyond that stay zero.
    std::vector<std::uint8_t> bytes(key.size, 0);
    if (key.type == "flt ") {
        storeLittleEndian(bytes.data(), std::bit_cast<std::uint32_t>(static_cast<float>(figure)));
    } else if (key.type == "si16") {
        // -1500.6 rounds to -1501, whose pattern 0xFA23 is stored as 23 FA.
        const auto value = static_cast<std::int16_t>(std::clamp(std::lround(figure), -32768L, 32767L));
        storeLittleEndian(bytes.data(), static_cast<std::uint16_t>(value), 2);
    } else {
        // Every remaining type is taken as unsigned 16-bit: -5 becomes 0 and 70000 becomes 65535.
        const auto value = static_cast<std::uint32_t>(std::clamp(std::lround(figure), 0L, 0xffffL));
        storeLittleEndian(bytes.data(), value, 2);
    }
    return bytes;
}

}  // namespace

std::uint32_t SMCKeyStore::code(std::string_view name) {
    return fourCharCode(name);
}

SMCKeyStore::SMCKeyStore(const LaptopModel& model) {
    for (const auto& key : model.keys) {
        std::vector<std::uint8_t> bytes = key.initial;
        // Pads a short initial value with zeros and cuts a long one, so an entry has exactly the
        // key's size; store relies on this.
        bytes.resize(key.size, 0);
        entries_.insert_or_assign(code(key.name), Entry{&key, std::move(bytes), nullptr});
    }
}

const KeyDefinition* SMCKeyStore::find(std::uint32_t keyCode) const {
    const auto found = entries_.find(keyCode);
    return found == entries_.end() ? nullptr : found->second.key;
}

const SMCKeyStore::Entry* SMCKeyStore::entry(std::string_view name) const {
    const auto found = entries_.find(code(name));
    return found == entries_.end() ? nullptr : &found->second;
}

std::vector<std::uint8_t> SMCKeyStore::value(const KeyDefinition& key, const SensorReadings& readings) const {
    switch (key.source) {
        case KeySource::stored:
        case KeySource::constant:
            // Throws std::out_of_range if the key is no longer in the table.
            return entries_.at(code(key.name)).bytes;
        case KeySource::batteryTemperature:
            return encode(key, readings.temperatureCelsius);
        case KeySource::batteryTemperature2:
            // At 30 degrees the three temperature sources give 30, 30.4 and 29.7.
            return encode(key, readings.temperatureCelsius + 0.4);
        case KeySource::batteryTemperature3:
            return encode(key, readings.temperatureCelsius - 0.3);
        case KeySource::adapterInputPower:
            return encode(key, readings.adapterInputWatts);
        case KeySource::systemPower:
            return encode(key, readings.systemWatts);
        case KeySource::batteryCurrent:
            return encode(key, readings.currentMilliamps);
        case KeySource::batteryVoltage:
            return encode(key, readings.voltageMillivolts);
        case KeySource::fullChargeCapacity:
            return encode(key, readings.fullChargeCapacitymAh);
        case KeySource::remainingCapacity:
            return encode(key, readings.remainingCapacitymAh);
    }
    return std::vector<std::uint8_t>(key.size, 0);
}

void SMCKeyStore::store(const KeyDefinition& key, const std::uint8_t* bytes) {
    // The key must be the definition that find returns now: its size sets how many bytes are read
    // from the caller and written to the entry.
    auto& stored = entries_.at(code(key.name)).bytes;
    std::copy(bytes, bytes + key.size, stored.begin());
}

void SMCKeyStore::overrideKey(std::string_view name, std::string_view type, std::vector<std::uint8_t> bytes) {
    auto key = std::make_shared<KeyDefinition>(KeyDefinition{std::string(name), std::string(type),
                                                             static_cast<std::uint32_t>(bytes.size()),
                                                             keyReadable, KeySource::constant, bytes});
    // Taken before the shared pointer is moved into the entry, which leaves it null. Replacing an
    // earlier override frees that one's definition, so pointers to it must not be kept.
    const KeyDefinition* definition = key.get();
    entries_.insert_or_assign(code(name), Entry{definition, std::move(bytes), std::move(key)});
}

void SMCKeyStore::removeKey(std::string_view name) {
    entries_.erase(code(name));
}

std::optional<std::uint8_t> SMCKeyStore::byte(std::string_view name) const {
    const Entry* found = entry(name);
    if (found == nullptr || found->bytes.empty()) return std::nullopt;
    return found->bytes[0];
}

std::optional<std::uint32_t> SMCKeyStore::word(std::string_view name) const {
    const Entry* found = entry(name);
    // A key shorter than 4 bytes counts as absent; the bytes 01 02 00 00 read as 513.
    if (found == nullptr || found->bytes.size() < 4) return std::nullopt;
    return loadLittleEndian(found->bytes.data());
}

}  // namespace halvex
