/*
 * Checks the registry properties a simulated machine reports for its battery, comparing several of
 * them with the status the same machine gives. A test puts the machine in some state, through its
 * charge, plug, model or raw SMC writes, and then fetches a fresh entry, since the parsed copy
 * does not follow later changes. The clock is driven by hand and no test here moves it, so status
 * and entry describe the same moment. The last test covers staged SMC keys.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Machine/Machine.h"
#include "Machine/RegistryEntry.h"
#include "MachineTestSupport.h"

namespace halvex {
namespace {

using nlohmann::json;

class RegistryEntryTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Machine machine{clock, "firmware"};

    json entry() {
        auto properties = machine.registryProperties("AppleSmartBattery");
        // Not ASSERT, which cannot be used in a function that returns a value. A missing entry
        // gives a null json instead, and the caller's first at() on it throws.
        EXPECT_TRUE(properties.has_value());
        // As the platform layer receives it: typed by the wire's own rules.
        return properties ? json::parse(properties->dump()) : json();
    }
};

TEST_F(RegistryEntryTest, ChargingTheEntryReadsAsTheBatteryDoes) {
    machine.setCharge(40);
    const MachineStatus status = machine.status();
    const json p = entry();
    EXPECT_EQ(p.at("CurrentCapacity"), 40);
    EXPECT_EQ(p.at("ExternalConnected"), true);
    EXPECT_EQ(p.at("AppleRawExternalConnected"), true);
    EXPECT_EQ(p.at("IsCharging"), true);
    EXPECT_EQ(p.at("FullyCharged"), false);
    EXPECT_EQ(p.at("Amperage"), std::llround(status.currentAmps * 1000));
    EXPECT_EQ(p.at("Voltage"), std::llround(status.voltageVolts * 1000));
    EXPECT_EQ(p.at("CycleCount"), 187);
    EXPECT_EQ(p.at("Serial"), "HVX3142A7C9E5D1F2");
    EXPECT_EQ(p.at("DesignCapacity"), 6249);
    EXPECT_EQ(p.at("AppleRawMaxCapacity"), 5830);
    // 40 percent of 5830 is 2332 mAh, counted from the full charge the battery holds now and not
    // from its design capacity of 6249.
    EXPECT_EQ(p.at("AppleRawCurrentCapacity"), std::llround(5830 * 0.4));
    EXPECT_EQ(p.at("BatteryData").at("FullChargeCapacity"), 5830);
    EXPECT_EQ(p.at("AdapterDetails").at("Watts"), 96);
    EXPECT_EQ(p.at("AdapterDetails").at("Name"), "96W USB-C Power Adapter");
    EXPECT_EQ(p.at("AppleRawAdapterDetails").size(), 1u);
    EXPECT_EQ(p.at("PowerTelemetryData").at("SystemLoad"), 7000);
    EXPECT_GT(p.at("PowerTelemetryData").at("SystemPowerIn").get<std::int64_t>(), 7000);
    EXPECT_EQ(p.at("ChargerData").at("NotChargingReason"), 0);
    // Minutes to full: the missing charge at the present current.
    const double minutes = (5830 - 5830 * 0.4) / (status.currentAmps * 1000) * 60;
    // At 40 percent 3498 mAh are missing, so a current of 3498 mA would give 60 minutes.
    EXPECT_EQ(p.at("TimeRemaining"), std::llround(minutes));
    // json compares 40 and 40.0 as equal, so the checks above would let a float through; the type
    // needs a check of its own.
    for (const char* count : {"CurrentCapacity", "Voltage", "Amperage", "TimeRemaining", "DesignCapacity"}) {
        EXPECT_TRUE(p.at(count).is_number_integer()) << count;
    }
}

TEST_F(RegistryEntryTest, OnBatteryNegativeCountsKeepTheRegistrysShape) {
    machine.unplug();
    const MachineStatus status = machine.status();
    const json p = entry();
    EXPECT_EQ(p.at("ExternalConnected"), false);
    EXPECT_EQ(p.at("IsCharging"), false);
    EXPECT_LT(p.at("Amperage").get<std::int64_t>(), 0);
    // Telemetry keeps a negative count as its unsigned 64-bit pattern.
    const json& telemetry = p.at("PowerTelemetryData").at("BatteryPower");
    // A plain negative number would be parsed as signed. As a pattern, -7000 is written
    // 18446744073709544616, and the cast below turns it back into -7000.
    EXPECT_TRUE(telemetry.is_number_unsigned());
    EXPECT_EQ(static_cast<std::int64_t>(telemetry.get<std::uint64_t>()),
              std::llround(status.batteryWatts * 1000));
    EXPECT_EQ(p.at("PowerTelemetryData").at("SystemPowerIn"), 0);
    EXPECT_EQ(p.at("AdapterDetails"), json({{"FamilyCode", 0}}));
    EXPECT_EQ(p.at("AppleRawAdapterDetails"), json::array());
    // The current is negative on battery, so it is negated to give a positive time.
    const double minutes = status.remainingmAh / -(status.currentAmps * 1000) * 60;
    EXPECT_EQ(p.at("TimeRemaining"), std::llround(minutes));
    EXPECT_EQ(p.at("AvgTimeToFull"), 65535);
}

TEST_F(RegistryEntryTest, TheChargersReasonForNotCharging) {
    test::smcWrite(machine, "CHIE", {8});  // cut: attached, but on battery
    json p = entry();
    EXPECT_EQ(p.at("ExternalConnected"), false);
    EXPECT_EQ(p.at("AdapterDetails").at("Watts"), 96);
    EXPECT_EQ(p.at("ChargerData").at("NotChargingReason"), 0);
    test::smcWrite(machine, "CHIE", {0});

    test::smcWrite(machine, "bfD0", {60, 0, 0, 0});
    test::smcWrite(machine, "bfE0", {55, 0, 0, 0});
    test::smcWrite(machine, "bfF0", {2, 0, 0, 0});
    p = entry();
    EXPECT_EQ(p.at("IsCharging"), false);
    EXPECT_EQ(p.at("TimeRemaining"), 0);
    EXPECT_EQ(p.at("ChargerData").at("NotChargingReason"), notcharging::limitReached);

    machine.setModel("tahoe");
    test::smcWrite(machine, "CHTE", {1, 0, 0, 0});
    EXPECT_EQ(entry().at("ChargerData").at("NotChargingReason"), notcharging::inhibited);

    // The charge is raised before the inhibit is lifted, so the reason read below belongs to the
    // full battery.
    machine.setCharge(100);
    test::smcWrite(machine, "CHTE", {0, 0, 0, 0});
    p = entry();
    EXPECT_EQ(p.at("FullyCharged"), true);
    EXPECT_EQ(p.at("ChargerData").at("NotChargingReason"), notcharging::fullyCharged);
}

TEST_F(RegistryEntryTest, ADesktopHasNoBatteryEntry) {
    machine.setModel("desktop");
    EXPECT_EQ(machine.registryProperties("AppleSmartBattery"), std::nullopt);
    EXPECT_EQ(machine.registryProperties("NoSuchClass"), std::nullopt);
    EXPECT_TRUE(machine.registryProperties("AppleSMC").has_value());
}

TEST_F(RegistryEntryTest, StagedSensorKeysLastUntilTheModelChanges) {
    machine.overrideSMCKey("TB0T", "si8 ", {0x7f});
    EXPECT_EQ(test::smcRead(machine, "TB0T"), std::vector<std::uint8_t>{0x7f});
    machine.overrideSMCKey("ZZZZ", "ui16", {1, 2});  // a key the model lacks
    EXPECT_EQ(test::smcRead(machine, "ZZZZ"), (std::vector<std::uint8_t>{1, 2}));
    machine.removeSMCKey("PSTR");
    EXPECT_TRUE(test::smcRead(machine, "PSTR").empty());
    // The model set is the one already in use, yet setting it again drops staged, added and
    // removed keys alike. Sizes tell them apart: the staged TB0T had one byte, the model's own has
    // four.
    machine.setModel("firmware");
    EXPECT_EQ(test::smcRead(machine, "TB0T").size(), 4u);
    EXPECT_EQ(test::smcRead(machine, "PSTR").size(), 4u);
    EXPECT_TRUE(test::smcRead(machine, "ZZZZ").empty());
}

}  // namespace
}  // namespace halvex
