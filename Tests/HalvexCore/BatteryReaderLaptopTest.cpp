/*
 * Compares battery snapshots with the status of a simulated laptop while its power state changes.
 * A helper reads both and checks the fields they share, and the tests then add what the laptop's
 * status does not cover, such as descriptions and adapter details. The laptop has to be running
 * before the SMC connection is opened, which the order of the fixture's members ensures. The last
 * tests take away the battery, the laptop and the connection.
 */
#include <gtest/gtest.h>

#include "HalvexCore/Battery/BatteryReader.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

class BatteryReaderLaptopTest : public ::testing::Test {
protected:
    test::SimulatedLaptop laptop;
    std::shared_ptr<SMCConnection> smc = SMCConnection::open();
    BatteryReader reader{smc};

    /// Reads a snapshot and expects it to agree with the laptop's own status.
    BatterySnapshot expectAgreement() {
        const MachineStatus status = laptop.machine().status();
        const BatterySnapshot snapshot = reader.read();
        EXPECT_EQ(snapshot.percentage, status.percentage);
        EXPECT_EQ(snapshot.isPluggedIn, status.externalConnected);
        EXPECT_EQ(snapshot.isCharging, status.charging);
        EXPECT_EQ(snapshot.fullyCharged, status.fullyCharged);
        EXPECT_NEAR(snapshot.voltageVolts, status.voltageVolts, 0.001);
        EXPECT_NEAR(snapshot.amperageAmps, status.currentAmps, 0.001);
        EXPECT_NEAR(snapshot.batteryPowerWatts, status.batteryWatts, 0.05);
        // The fallback of -1 turns an absent reading into a mismatch instead of an exception from
        // an empty optional.
        EXPECT_NEAR(snapshot.temperatureCelsius.value_or(-1), status.temperatureCelsius, 0.01);
        EXPECT_NEAR(snapshot.systemPowerWatts.value_or(-1), status.systemWatts, 0.01);
        EXPECT_NEAR(snapshot.hardwarePercentage.value_or(-1), status.levelPercent, 0.05);
        EXPECT_EQ(snapshot.cycleCount, status.cycleCount);
        EXPECT_EQ(snapshot.serialNumber, status.serialNumber);
        // The laptop keeps capacities with fractions, and the cast drops them to match the
        // snapshot's whole mAh.
        EXPECT_EQ(snapshot.designCapacitymAh, static_cast<int>(status.designCapacitymAh));
        EXPECT_EQ(snapshot.fullChargeCapacitymAh, static_cast<int>(status.fullChargeCapacitymAh));
        EXPECT_NE(snapshot.timestamp, Date::distantPast());
        return snapshot;
    }
};

TEST_F(BatteryReaderLaptopTest, PlugUnplugAndACutChangeTheSnapshotAsTheLaptopSays) {
    BatterySnapshot snapshot = expectAgreement();
    EXPECT_TRUE(snapshot.isCharging);
    EXPECT_EQ(snapshot.powerFlowDescription(), "Charging");
    EXPECT_EQ(snapshot.adapterWatts, 96);
    EXPECT_EQ(snapshot.adapterName, "96W USB-C Power Adapter");
    EXPECT_GT(snapshot.systemInputWatts.value_or(0), 0);
    // While charging there must be an estimate too, not just on battery.
    EXPECT_TRUE(snapshot.timeRemainingMinutes.has_value());

    laptop.machine().unplug();
    snapshot = expectAgreement();
    EXPECT_FALSE(snapshot.isPluggedIn);
    EXPECT_TRUE(snapshot.isDischarging());
    EXPECT_EQ(snapshot.powerFlowDescription(), "On battery");
    EXPECT_LT(snapshot.batteryPowerWatts, 0);
    EXPECT_EQ(snapshot.adapterWatts, 0);  // no rating, so the measured input: none
    EXPECT_EQ(snapshot.systemInputWatts, 0.0);
    EXPECT_NE(snapshot.timeRemainingDescription(), "--");

    laptop.machine().plug(140);
    snapshot = expectAgreement();
    EXPECT_EQ(snapshot.adapterWatts, 140);

    // Plugged in here means that power flows in: isPluggedIn turns false and the current negative,
    // while the adapter's rating of 140 W stays readable.
    smc->writeUInt8("CHIE", 8);  // the adapter stays attached but carries nothing
    snapshot = expectAgreement();
    EXPECT_FALSE(snapshot.isPluggedIn);
    EXPECT_EQ(snapshot.adapterWatts, 140);
    EXPECT_LT(snapshot.amperageAmps, 0);
    // The adapter must carry power again, or the full battery below would not be reported as
    // connected.
    smc->writeUInt8("CHIE", 0);

    laptop.machine().setCharge(100);
    snapshot = expectAgreement();
    EXPECT_TRUE(snapshot.fullyCharged);
    EXPECT_EQ(snapshot.powerFlowDescription(), "Connected, not charging");
    EXPECT_EQ(snapshot.notChargingReason, 1);
}

TEST_F(BatteryReaderLaptopTest, ADesktopOrAStoppedLaptopGivesNoReading) {
    laptop.machine().setModel("desktop");
    // No battery gives the default snapshot, not an error.
    EXPECT_EQ(reader.read(), BatterySnapshot{});
    laptop.machine().setModel("legacy");
    // The same reader finds the battery again after the model changes, so it must not remember the
    // earlier miss.
    EXPECT_NE(reader.read(), BatterySnapshot{});
    laptop.stop();
    EXPECT_EQ(reader.read(), BatterySnapshot{});
}

TEST_F(BatteryReaderLaptopTest, WithoutAConnectionTheRegistryStillGivesTheReading) {
    const BatterySnapshot snapshot = BatteryReader(nullptr).read();
    const MachineStatus status = laptop.machine().status();
    EXPECT_EQ(snapshot.percentage, status.percentage);
    // Temperature has no source in the registry, so it stays empty, while system and battery power
    // are still available without the SMC.
    EXPECT_FALSE(snapshot.temperatureCelsius.has_value());
    EXPECT_NEAR(snapshot.systemPowerWatts.value_or(-1), status.systemWatts, 0.001);
    EXPECT_NEAR(snapshot.batteryPowerWatts, status.batteryWatts, 0.01);
}

}  // namespace
}  // namespace halvex
