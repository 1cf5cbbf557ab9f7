/*
 * Builds the fixed table of laptops the simulator can be, each described by a list of SMC key
 * definitions. Small helpers turn a name, type and starting value into one key, and `laptop` joins
 * the power sensors, the battery sensors and a model's own control registers in that order. The
 * table is built on the first call of `modelCatalogue` and is constant from then on. Lookup by
 * name and the list of names both walk it in the order in which the models were added.
 */
#include "Machine/ModelCatalogue.h"

#include "Platform/ByteOrder.h"

namespace halvex {
namespace {

constexpr std::uint8_t readWrite = keyReadable | keyWritable;

// A sensor carries no initial bytes and cannot be written, since its value is worked out from
// `source`.
KeyDefinition sensor(std::string name, std::string type, std::uint32_t size, KeySource source) {
    return {std::move(name), std::move(type), size, keyReadable, source, {}};
}

KeyDefinition byteRegister(std::string name, std::string type, std::uint8_t initial) {
    return {std::move(name), std::move(type), 1, readWrite, KeySource::stored, {initial}};
}

// Keeps the first two little-endian bytes, low byte first, so that the length of `initial` equals
// the declared size of 2.
KeyDefinition halfWordRegister(std::string name, std::uint16_t initial) {
    const auto bytes = littleEndianBytes(initial);
    return {std::move(name), "ui16", 2, readWrite, KeySource::stored, {bytes.begin(), bytes.begin() + 2}};
}

// The low byte comes first: an initial value of 100 is held as the bytes 64 00 00 00 in
// hexadecimal.
KeyDefinition wordRegister(std::string name, std::uint32_t initial) {
    const auto bytes = littleEndianBytes(initial);
    return {std::move(name), "ui32", 4, readWrite, KeySource::stored, {bytes.begin(), bytes.end()}};
}

/// A 40-byte text key: values longer than a key record's 32 data bytes exist.
KeyDefinition packDescription() {
    const std::string text = "Halvex simulated 3S1P pack, 6249 mAh";
    // The text has 36 characters, so the last four of the 40 bytes stay zero and the value keeps
    // its declared size.
    std::vector<std::uint8_t> bytes(40, 0);
    // The second bound cuts a text longer than 40 characters instead of writing past the buffer.
    for (std::size_t i = 0; i < text.size() && i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(text[i]);
    return {"BMDN", "ch8*", 40, keyReadable, KeySource::constant, std::move(bytes)};
}

std::vector<KeyDefinition> powerSensors() {
    return {sensor("PDTR", "flt ", 4, KeySource::adapterInputPower),
            sensor("PSTR", "flt ", 4, KeySource::systemPower)};
}

std::vector<KeyDefinition> batterySensors() {
    return {sensor("TB0T", "flt ", 4, KeySource::batteryTemperature),
            sensor("TB1T", "flt ", 4, KeySource::batteryTemperature2),
            sensor("TB2T", "flt ", 4, KeySource::batteryTemperature3),
            sensor("B0AC", "si16", 2, KeySource::batteryCurrent),
            sensor("B0AV", "ui16", 2, KeySource::batteryVoltage),
            sensor("B0FC", "ui16", 2, KeySource::fullChargeCapacity),
            sensor("B0RM", "ui16", 2, KeySource::remainingCapacity),
            packDescription()};
}

// Always describes a machine with a battery. `control` holds only what sets the model apart, as
// the sensors are the same for every laptop built here.
LaptopModel laptop(std::string name, std::string description, bool nativeLimit,
                   std::vector<KeyDefinition> control) {
    LaptopModel model{std::move(name), std::move(description), true, nativeLimit, powerSensors()};
    const auto sensors = batterySensors();
    model.keys.insert(model.keys.end(), sensors.begin(), sensors.end());
    model.keys.insert(model.keys.end(), control.begin(), control.end());
    return model;
}

// The registers used by several models are made once and copied into each list. Limit registers
// start at 100 or, for bfE0, at 97, while the switches start at 0.
std::vector<LaptopModel> makeCatalogue() {
    const auto chie = byteRegister("CHIE", "hex_", 0);
    const auto ch0j = byteRegister("CH0J", "ui8 ", 0);
    const auto ch0i = byteRegister("CH0I", "ui8 ", 0);
    const auto aclc = byteRegister("ACLC", "ui8 ", 0);
    const auto chwa = byteRegister("CHWA", "ui8 ", 0);
    const auto chte = wordRegister("CHTE", 0);
    std::vector<LaptopModel> models;
    models.push_back(
        laptop("firmware", "firmware charge band (bfF0/bfD0/bfE0)", false,
               {wordRegister("bfF0", 0), wordRegister("bfD0", 100), wordRegister("bfE0", 97), chie, aclc}));
    models.push_back(
        laptop("native", "system charge limit, charge inhibit (CHTE)", true, {chte, chie, aclc}));
    models.push_back(laptop("tahoe", "charge inhibit (CHTE)", false, {chte, chie, aclc}));
    models.push_back(
        laptop("legacy", "charge inhibit (CH0B/CH0C)", false,
               {byteRegister("CH0B", "hex_", 0), byteRegister("CH0C", "hex_", 0), ch0j, ch0i, chwa}));
    models.push_back(laptop("bclm", "charge limit register (BCLM)", false,
                            {byteRegister("BCLM", "ui8 ", 100), ch0i, chwa}));
    models.push_back(laptop("none", "no charge control", false, {}));
    // Firmware quirks that charge-control detection has to see through.
    models.push_back(laptop("short-band", "two-byte bfF0, charge inhibit (CHTE)", false,
                            {halfWordRegister("bfF0", 0), chte, chie}));
    // CH0B is here without the CH0C that accompanies it in "legacy", so finding one of the two
    // does not prove that the pair exists.
    models.push_back(laptop("ch0b-only", "CH0B without CH0C, charge limit register (BCLM)", false,
                            {byteRegister("CH0B", "hex_", 0), byteRegister("BCLM", "ui8 ", 100), ch0i}));
    // Built without `laptop`, which would add the battery sensors and set `hasBattery`.
    models.push_back(LaptopModel{"desktop", "desktop without a battery", false, false, powerSensors()});
    return models;
}

}  // namespace

const std::vector<LaptopModel>& modelCatalogue() {
    // A local static is initialised once even when threads race for it, and it is never changed,
    // so pointers from `findModel` stay valid until the program exits.
    static const std::vector<LaptopModel> catalogue = makeCatalogue();
    return catalogue;
}

// The name must match exactly, including case.
const LaptopModel* findModel(std::string_view name) {
    for (const auto& model : modelCatalogue()) {
        if (model.name == name) return &model;
    }
    return nullptr;
}

std::string modelNames() {
    std::string names;
    for (const auto& model : modelCatalogue()) {
        if (!names.empty()) names += ", ";
        names += model.name;
    }
    return names;
}

}  // namespace halvex
