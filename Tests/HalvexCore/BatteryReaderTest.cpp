/*
 * Checks field by field how the reader merges registry properties with SMC sensors, and which
 * source wins when they disagree, are missing or make no sense. Each case stages a registry
 * dictionary and sensor keys, then states the whole expected snapshot and the exact order of
 * sensor reads. A fixture applies these to a simulated laptop, a fake registry and a manual clock,
 * so that even the timestamp can be compared. Separate tests cover a failed property copy and the
 * low-power flag.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "HalvexCore/Battery/BatteryReader.h"
#include "Platform/ByteOrder.h"
#include "Platform/IOKit/SMCKeyRecord.h"
#include "SMCCore/smc.h"
#include "Support/FixtureRegistry.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {

template <typename T>
void printOptional(std::ostream& out, const char* name, const std::optional<T>& value) {
    out << " " << name << "=";
    if (value) {
        out << *value;
    } else {
        // A dash keeps an empty field apart from one that holds 0, a difference many of the cases
        // depend on.
        out << "-";
    }
}

// GoogleTest finds this through the namespace of BatterySnapshot, so it must stay in halvex and
// outside the unnamed namespace. Otherwise a mismatch would not be printed in this readable form.
void PrintTo(const BatterySnapshot& s, std::ostream* out) {
    *out << "{percentage=" << s.percentage << " charging=" << s.isCharging << " plugged=" << s.isPluggedIn
         << " full=" << s.fullyCharged;
    printOptional(*out, "minutes", s.timeRemainingMinutes);
    printOptional(*out, "temperature", s.temperatureCelsius);
    *out << " V=" << s.voltageVolts << " A=" << s.amperageAmps << " batteryW=" << s.batteryPowerWatts;
    printOptional(*out, "systemW", s.systemPowerWatts);
    printOptional(*out, "adapterW", s.adapterWatts);
    printOptional(*out, "adapterV", s.adapterVoltageVolts);
    printOptional(*out, "adapterA", s.adapterCurrentAmps);
    printOptional(*out, "adapterName", s.adapterName);
    printOptional(*out, "design", s.designCapacitymAh);
    printOptional(*out, "fullCharge", s.fullChargeCapacitymAh);
    printOptional(*out, "nominal", s.nominalCapacitymAh);
    printOptional(*out, "cycles", s.cycleCount);
    printOptional(*out, "health", s.healthPercent);
    printOptional(*out, "serial", s.serialNumber);
    printOptional(*out, "reason", s.notChargingReason);
    printOptional(*out, "remaining", s.remainingCapacitymAh);
    printOptional(*out, "hardware%", s.hardwarePercentage);
    printOptional(*out, "inputW", s.systemInputWatts);
    *out << " lowPower=" << s.lowPowerMode << " time=" << s.timestamp.secondsSinceReference << "}";
}

namespace {

using nlohmann::json;

std::vector<std::uint8_t> floatBytes(float value) {
    // The SMC's float type is staged as the raw bits of the number, lowest byte first.
    const auto bytes = littleEndianBytes(std::bit_cast<std::uint32_t>(value));
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> shortBytes(std::uint16_t value) {
    const auto bytes = littleEndianBytes(value);
    // Takes two bytes, the width of the si16 and ui16 types; a negative number is cast first, so
    // -1500 is staged as 64036.
    return {bytes.begin(), bytes.begin() + 2};
}

/// One staged SMC key: its type and bytes, or (with an empty type) no such key.
struct Sensor {
    std::string key;
    std::string type;
    std::vector<std::uint8_t> bytes;
};

Sensor flt(std::string key, float value) {
    // Type codes have four characters, so the trailing space is part of the name.
    return {std::move(key), "flt ", floatBytes(value)};
}

Sensor missing(std::string key) {
    return {std::move(key), "", {}};
}

/// The registry's 64-bit pattern of a negative count.
std::uint64_t pattern(std::int64_t value) {
    // For example, -1500 becomes 18446744073709550116, which the reader has to turn back into
    // -1500.
    return static_cast<std::uint64_t>(value);
}

// The manual clock stands at this time, so a successful reading carries exactly this timestamp.
const Date now{790000000.0};

// The expected result of a successful reading starts here; a failed one is compared with a plain
// BatterySnapshot, which lacks this timestamp.
BatterySnapshot stamped() {
    BatterySnapshot snapshot;
    snapshot.timestamp = now;
    return snapshot;
}

// An empty registry means that there is no battery entry at all, unlike an entry whose properties
// are wrong. The reads list is compared exactly, so an additional, skipped or reordered sensor
// read fails the case.
struct ReadingCase {
    std::string name;
    std::optional<json> registry;
    bool withSMC;
    std::vector<Sensor> sensors;
    BatterySnapshot expected;
    std::vector<std::string> reads;
};

std::vector<ReadingCase> cases() {
    std::vector<ReadingCase> all;

    {
        ReadingCase c{"charging", json{}, true, {}, stamped(), {"TB0T", "PSTR", "PDTR", "B0AC", "B0AV"}};
        // Sources disagree on purpose so that the winner shows: ExternalConnected beats the raw
        // flag, 62 % beats the battery data's 61, Amperage beats InstantAmperage, and the battery
        // data's design capacity of 6249 beats the top level's 6000.
        c.registry = {
            {"CurrentCapacity", 62},
            {"MaxCapacity", 100},
            {"ExternalConnected", true},
            {"AppleRawExternalConnected", false},
            {"IsCharging", true},
            {"FullyCharged", false},
            {"TimeRemaining", 95},
            {"Voltage", 12640},
            {"Amperage", 4081},
            {"InstantAmperage", 4100},
            {"CycleCount", 187},
            {"BatterySerialNumber", "F8Y2A"},
            {"Serial", "second choice"},
            {"NominalChargeCapacity", 5871},
            {"DesignCapacity", 6000},
            {"BatteryData",
             {{"FullChargeCapacity", 5830},
              {"DesignCapacity", 6249},
              {"BatteryPower", 51580},
              {"CurrentCapacity", 61},
              {"RemainingCapacity", 1}}},
            {"AdapterDetails",
             {{"Watts", 96}, {"AdapterVoltage", 20000}, {"Current", 4800}, {"Name", "96W USB-C"}}},
            {"AppleRawAdapterDetails", json::array({{{"Watts", 30}}})},
            {"PowerTelemetryData", {{"SystemLoad", 7000}, {"SystemPowerIn", 63100}, {"BatteryPower", 51580}}},
            {"AppleRawCurrentCapacity", 3615},
            {"AppleRawMaxCapacity", 5830},
            {"ChargerData", {{"NotChargingReason", 0}}}};
        c.sensors = {flt("TB0T", 31.5f),
                     flt("PDTR", 60.5f),
                     flt("PSTR", 12.25f),
                     {"B0AC", "si16", shortBytes(4000)},
                     {"B0AV", "ui16", shortBytes(12600)}};
        auto& e = c.expected;
        e.percentage = 62;
        e.isCharging = true;
        e.isPluggedIn = true;
        e.timeRemainingMinutes = 95;
        e.temperatureCelsius = 31.5;
        // Expected numbers are spelled as the same arithmetic on the raw milli-units, because the
        // snapshots are compared with == and a differently rounded last bit could matter.
        e.voltageVolts = 12640 / 1000.0;
        e.amperageAmps = 4081 / 1000.0;
        // 4.0 A times 12.6 V gives 50.4 W, not the 51.58 W of the telemetry.
        e.batteryPowerWatts = 4000 / 1000.0 * (12600 / 1000.0);  // the SMC's pair wins
        e.systemPowerWatts = 12.25;                              // PSTR over the telemetry
        e.adapterWatts = 96;
        e.adapterVoltageVolts = 20.0;
        e.adapterCurrentAmps = 4.8;
        e.adapterName = "96W USB-C";
        e.designCapacitymAh = 6249;
        e.fullChargeCapacitymAh = 5830;
        e.nominalCapacitymAh = 5871;
        e.cycleCount = 187;
        // Health is full-charge capacity over design capacity, here about 93.3 %.
        e.healthPercent = 5830.0 / 6249.0 * 100;
        e.serialNumber = "F8Y2A";
        e.notChargingReason = 0;
        e.remainingCapacitymAh = 3615;
        // The raw counters give about 62.01 %, a finer figure than the whole percentage above.
        e.hardwarePercentage = 3615.0 / 5830.0 * 100;
        e.systemInputWatts = 60.5;  // PDTR over the telemetry
        all.push_back(c);
    }
    {
        // The adapter details hold no Watts, so PDTR is read early, before PSTR, to stand in for
        // the rating.
        ReadingCase c{"on battery", json{}, true, {}, stamped(), {"TB0T", "PDTR", "PSTR", "B0AC", "B0AV"}};
        // A time of 65535 means no estimate and leaves the minutes empty. The numeric
        // BatterySerialNumber has the wrong type, so Serial is used. Negative counts arrive as
        // unsigned 64-bit patterns and must come out signed.
        c.registry = {
            {"CurrentCapacity", 0},
            {"ExternalConnected", false},
            {"AppleRawExternalConnected", true},
            {"IsCharging", 0},
            {"FullyCharged", 0},
            {"TimeRemaining", 65535},
            {"Voltage", 12100},
            {"Amperage", pattern(-1500)},
            {"CycleCount", 12},
            {"BatterySerialNumber", 42},
            {"Serial", "S2"},
            {"DesignCapacity", 5100},
            {"BatteryData", {{"CurrentCapacity", 57}, {"FullChargeCapacity", 5000}, {"BatteryPower", -1}}},
            {"AdapterDetails", {{"FamilyCode", 0}}},
            {"PowerTelemetryData",
             {{"SystemLoad", 18150}, {"SystemPowerIn", 0}, {"BatteryPower", pattern(-18150)}}},
            {"ChargerData", {{"NotChargingReason", pattern(-2)}}},
            {"AppleRawCurrentCapacity", 2850},
            {"AppleRawMaxCapacity", 5000}};
        c.sensors = {flt("TB0T", 28.0f),
                     flt("PDTR", -2.5f),
                     flt("PSTR", 18.5f),
                     {"B0AC", "si16", shortBytes(static_cast<std::uint16_t>(-1500))},
                     {"B0AV", "ui16", shortBytes(12100)}};
        auto& e = c.expected;
        e.percentage = 57;  // the battery data's, as the top level reads 0
        e.temperatureCelsius = 28.0;
        e.voltageVolts = 12100 / 1000.0;
        e.amperageAmps = -1500 / 1000.0;
        e.batteryPowerWatts = -1500 / 1000.0 * (12100 / 1000.0);
        e.systemPowerWatts = 18.5;
        e.adapterWatts = -3;  // the measured input, rounded half away from zero
        e.designCapacitymAh = 5100;
        e.fullChargeCapacitymAh = 5000;
        e.cycleCount = 12;
        e.healthPercent = 5000.0 / 5100.0 * 100;
        e.serialNumber = "S2";
        e.notChargingReason = -2;
        e.remainingCapacitymAh = 2850;
        e.hardwarePercentage = 2850.0 / 5000.0 * 100;
        e.systemInputWatts = 0.0;  // the telemetry's; PDTR is only read again when plugged in
        all.push_back(c);
    }
    {
        // PDTR is listed twice: first as a substitute for the missing adapter rating, then as the
        // input power because the laptop is plugged in. Both reads give NaN, so both fields stay
        // empty.
        ReadingCase c{"missing and mistyped dictionaries",
                      json{},
                      true,
                      {},
                      stamped(),
                      {"TB0T", "PDTR", "PSTR", "PDTR", "B0AC", "B0AV"}};
        // ExternalConnected is missing, so the raw flag decides. Adapter details come from the
        // first element of the raw list, but its name is not taken over. Dictionaries of the wrong
        // type count as absent.
        c.registry = {{"CurrentCapacity", 80},
                      {"AppleRawExternalConnected", true},
                      {"IsCharging", false},
                      {"Voltage", 12600},
                      {"Amperage", -1500},
                      {"DesignCapacity", 0},
                      {"BatteryData", json::array({1, 2})},
                      {"AppleRawAdapterDetails",
                       json::array({{{"AdapterVoltage", 15000}, {"Current", 2000}, {"Name", "not taken"}}})},
                      {"PowerTelemetryData", "telemetry"},
                      {"ChargerData", 5},
                      {"AppleRawCurrentCapacity", 6000},
                      {"AppleRawMaxCapacity", 5000}};
        // 120 degrees is rejected, and so is the 5 V battery reading, which means the SMC's pair
        // is not used for battery power. The negative zero of PSTR is a valid reading and equals
        // 0.
        c.sensors = {flt("TB0T", 120.0f),
                     flt("PDTR", std::numeric_limits<float>::quiet_NaN()),
                     flt("PSTR", -0.0f),
                     {"B0AC", "si16", shortBytes(1000)},
                     {"B0AV", "ui16", shortBytes(5000)}};
        auto& e = c.expected;
        e.percentage = 80;
        e.isPluggedIn = true;
        e.voltageVolts = 12.6;
        e.amperageAmps = -1.5;
        e.batteryPowerWatts = 12600 / 1000.0 * (-1500 / 1000.0);  // voltage times current without telemetry
        e.systemPowerWatts = 0.0;
        e.adapterVoltageVolts = 15.0;
        e.adapterCurrentAmps = 2.0;
        // A design capacity of 0 is reported as it is, but no health is derived from it, as that
        // would divide by zero.
        e.designCapacitymAh = 0;
        e.remainingCapacitymAh = 6000;
        // 6000 of 5000 would be 120 %, so the result is capped at 100.
        e.hardwarePercentage = 100.0;
        all.push_back(c);
    }
    {
        // B0AC is staged with an unexpected type, so the pair cannot be completed and B0AV is not
        // read.
        ReadingCase c{"out-of-range values", json{}, true, {}, stamped(), {"TB0T", "PDTR", "PSTR", "B0AC"}};
        // Numbers that do not fit are treated as absent, so 1e300 gives way to the battery data's
        // 33 %, and a cycle count of 2^32 stays empty. Fractions are cut: 1439.9 becomes 1439 and
        // -250.7 becomes -250. A flag is true for a nonzero number such as 2.5, but not for NaN or
        // text.
        c.registry = {{"CurrentCapacity", 1e300},
                      {"ExternalConnected", "yes"},
                      {"IsCharging", std::nan("")},
                      {"FullyCharged", 2.5},
                      {"TimeRemaining", 1439.9},
                      {"Voltage", std::numeric_limits<double>::infinity()},
                      {"Amperage", "-1500"},
                      {"InstantAmperage", -250.7},
                      {"CycleCount", 4294967296LL},
                      {"Serial", json::array({"x"})},
                      {"NominalChargeCapacity", -1},
                      {"BatteryData",
                       {{"CurrentCapacity", 33},
                        {"FullChargeCapacity", 5000},
                        {"DesignCapacity", 0},
                        {"BatteryPower", 1e30}}},
                      {"AdapterDetails", {{"Watts", 1e20}, {"Name", 96}, {"AdapterVoltage", -1e300}}},
                      {"PowerTelemetryData",
                       {{"BatteryPower", std::numeric_limits<std::int64_t>::min()}, {"SystemLoad", true}}}};
        // The temperature of -20, the input of 1e12 W and the system load of 500 W are all
        // rejected as implausible.
        c.sensors = {flt("TB0T", -20.0f),
                     flt("PDTR", 1e12f),
                     flt("PSTR", 500.0f),
                     {"B0AC", "si8 ", {0x10}},
                     {"B0AV", "ui16", shortBytes(12000)}};
        auto& e = c.expected;
        e.percentage = 33;
        e.fullyCharged = true;
        e.timeRemainingMinutes = 1439;
        e.amperageAmps = -250 / 1000.0;
        e.fullChargeCapacitymAh = 5000;
        e.nominalCapacitymAh = -1;
        e.designCapacitymAh = 0;
        // With PSTR rejected the telemetry is used, where true counts as 1 mW.
        e.systemPowerWatts = 1 / 1000.0;
        all.push_back(c);
    }
    {
        // A missing key is still asked for, so it appears in the list. B0AV does not, because the
        // pair is given up once B0AC fails.
        ReadingCase c{"sensors the SMC does not have", json{}, true, {}, stamped(),
                      {"TB0T", "PSTR", "PDTR", "B0AC"}};
        c.registry = {
            {"CurrentCapacity", 50}, {"ExternalConnected", true}, {"AdapterDetails", {{"Watts", 67}}}};
        c.sensors = {missing("TB0T"), missing("PSTR"), missing("PDTR"), missing("B0AC")};
        c.expected.percentage = 50;
        c.expected.isPluggedIn = true;
        c.expected.adapterWatts = 67;
        all.push_back(c);
    }
    {
        // With no connection there are no sensor reads, and battery power is 12 V times 0.5 A,
        // which is 6 W.
        ReadingCase c{"registry only", json{}, false, {}, stamped(), {}};
        c.registry = {{"CurrentCapacity", 90}, {"Voltage", 12000}, {"Amperage", 500}};
        c.expected.percentage = 90;
        c.expected.voltageVolts = 12.0;
        c.expected.amperageAmps = 0.5;
        c.expected.batteryPowerWatts = 12000 / 1000.0 * (500 / 1000.0);
        all.push_back(c);
    }
    // Without a usable dictionary the reader returns before touching the SMC, hence the empty read
    // list and the snapshot without a timestamp.
    all.push_back({"desktop (no battery entry)", std::nullopt, true, {}, BatterySnapshot{}, {}});
    all.push_back(
        {"properties that are not a dictionary", json::array({1}), true, {}, BatterySnapshot{}, {}});
    return all;
}

class BatteryReaderTest : public ::testing::Test {
protected:
    test::SimulatedLaptop laptop;  // the firmware model has every sensor key
    std::shared_ptr<SMCConnection> smc = SMCConnection::open();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(now);

    // A fatal assertion has to be here rather than in the constructor; if it fails, the test body
    // is not run.
    void SetUp() override { ASSERT_NE(smc, nullptr); }

    /// The keys read since the trace was cleared, in order.
    std::vector<std::string> keysRead() {
        std::vector<std::string> keys;
        for (const auto& entry : laptop.machine().smcTrace()) {
            // A key read starts with a request for the key's type and size, so counting these
            // requests lists a key once per read. The repeated PDTR above relies on that request
            // being made again for the second read.
            if (entry.request.command() != SMCKeyRecord::readKeyInfo) continue;
            // Four characters of the key and the terminating zero.
            char name[5];
            HXSMC_FourCCString(entry.request.key(), name);
            keys.emplace_back(name);
        }
        return keys;
    }
};

TEST_F(BatteryReaderTest, EveryFieldFollowsTheRegistryAndTheSensors) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        laptop.machine().setModel("firmware");  // drops the previous case's staged keys
        for (const auto& sensor : c.sensors) {
            if (sensor.type.empty()) {
                laptop.machine().removeSMCKey(sensor.key);
            } else {
                laptop.machine().overrideSMCKey(sensor.key, sensor.type, sensor.bytes);
            }
        }
        // A new registry per case starts with its own count of objects handed out.
        auto registry = std::make_shared<test::FixtureRegistry>(c.registry);
        const BatteryReader reader(c.withSMC ? smc : nullptr, registry, clock);
        // Cleared after staging and construction, so the trace holds just what read() itself asks
        // for.
        laptop.machine().clearSMCTrace();
        EXPECT_EQ(reader.read(), c.expected);
        EXPECT_EQ(keysRead(), c.reads);
        // Registry objects taken during the reading must have been released again, also in the
        // cases that return early.
        EXPECT_EQ(registry->outstanding(), 0);
    }
}

TEST_F(BatteryReaderTest, AFailedCopyGivesTheInitialSnapshot) {
    auto registry = std::make_shared<test::FixtureRegistry>(json{{"CurrentCapacity", 50}});
    // The battery entry is found, but copying its properties fails. The result must be the same as
    // with no battery, without sensor reads, and the entry must still be released.
    registry->failCopyWith(iokit::kIOReturnNoMemory);
    laptop.machine().clearSMCTrace();
    EXPECT_EQ(BatteryReader(smc, registry, clock).read(), BatterySnapshot{});
    EXPECT_TRUE(keysRead().empty());
    EXPECT_EQ(registry->outstanding(), 0);
}

TEST_F(BatteryReaderTest, TheLowPowerModeFlagComesFromTheSystem) {
    auto registry = std::make_shared<test::FixtureRegistry>(json{{"CurrentCapacity", 50}});
    const BatteryReader reader(nullptr, registry, clock);
    EXPECT_FALSE(reader.read().lowPowerMode);
    laptop.machine().system().setLowPowerMode(true);
    // The same reader sees the change, so the flag is fetched on each reading and not kept from
    // construction.
    EXPECT_TRUE(reader.read().lowPowerMode);
}

}  // namespace
}  // namespace halvex
