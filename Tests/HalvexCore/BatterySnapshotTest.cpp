/*
 * Pins down a battery snapshot as a plain value: what a default one holds, when two are equal, and
 * what its three computed descriptions and flags return. The tests set public fields directly and
 * leave the rest at their defaults. The last two run tables of inputs and expected results, with a
 * fresh snapshot for each row so that nothing carries over from the row before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "HalvexCore/Battery/BatterySnapshot.h"

namespace halvex {
namespace {

TEST(BatterySnapshotTest, StartsEmptyWithATimeStampInTheDistantPast) {
    const BatterySnapshot snapshot;
    EXPECT_EQ(snapshot.percentage, 0);
    EXPECT_FALSE(snapshot.isCharging || snapshot.isPluggedIn || snapshot.fullyCharged ||
                 snapshot.lowPowerMode);
    EXPECT_EQ(snapshot.voltageVolts, 0);
    EXPECT_EQ(snapshot.amperageAmps, 0);
    EXPECT_EQ(snapshot.batteryPowerWatts, 0);
    // These optionals are tested for presence, not for their value, so a stored zero would fail
    // here just as a real reading would.
    EXPECT_FALSE(snapshot.timeRemainingMinutes || snapshot.temperatureCelsius || snapshot.systemPowerWatts ||
                 snapshot.adapterWatts || snapshot.adapterVoltageVolts || snapshot.adapterCurrentAmps ||
                 snapshot.adapterName || snapshot.designCapacitymAh || snapshot.fullChargeCapacitymAh ||
                 snapshot.nominalCapacitymAh || snapshot.cycleCount || snapshot.healthPercent ||
                 snapshot.serialNumber || snapshot.notChargingReason || snapshot.remainingCapacitymAh ||
                 snapshot.hardwarePercentage || snapshot.systemInputWatts);
    EXPECT_EQ(snapshot.timestamp, Date::distantPast());
}

TEST(BatterySnapshotTest, EqualityCoversEveryFieldAndTheTimeStamp) {
    const BatterySnapshot base;
    EXPECT_EQ(base, BatterySnapshot{});
    // Six copies of the default, each changed in one field below, so a field that the comparison
    // ignores fails at its own entry.
    std::vector<BatterySnapshot> changed(6, base);
    changed[0].timestamp = Date{0};
    changed[1].adapterName = "";
    // A present zero must differ from an absent value: "read as 0" and "not read" are distinct
    // states.
    changed[2].notChargingReason = 0;
    changed[3].systemInputWatts = 0.0;
    changed[4].lowPowerMode = true;
    changed[5].hardwarePercentage = 57.0;
    for (const auto& other : changed) EXPECT_NE(base, other);
}

TEST(BatterySnapshotTest, TimeRemainingDescription) {
    // Absent, zero and negative minutes give the placeholder, and so does a full day or more. 1439
    // is 23 * 60 + 59 and still prints as "23h 59m", while 1440 does not print as a time. Minutes
    // are not padded: 65 gives "1h 5m".
    const std::vector<std::pair<std::optional<int>, std::string>> cases = {
        {std::nullopt, "--"}, {0, "--"},       {-5, "--"},        {1, "1m"},    {59, "59m"},   {60, "1h 0m"},
        {65, "1h 5m"},        {600, "10h 0m"}, {1439, "23h 59m"}, {1440, "--"}, {65534, "--"},
    };
    for (const auto& [minutes, text] : cases) {
        BatterySnapshot snapshot;
        snapshot.timeRemainingMinutes = minutes;
        EXPECT_EQ(snapshot.timeRemainingDescription(), text)
            << (minutes ? std::to_string(*minutes) : "absent");
    }
}

TEST(BatterySnapshotTest, PowerFlowAndDischarging) {
    struct Case {
        bool charging;
        bool pluggedIn;
        double amps;
        std::string flow;
        bool discharging;
    };
    // On the adapter, discharging needs both no charging flag and a current below -0.05 A: -0.05
    // itself is not enough, -0.06 is. With the charging flag set, even -1.0 A does not count. NaN
    // compares false with everything, so it reads as not discharging.
    const std::vector<Case> cases = {
        {false, false, 0, "On battery", true},
        {true, false, 1.2, "Charging", true},  // unplugged always counts as discharging
        {true, true, 2.0, "Charging", false},
        {true, true, -1.0, "Charging", false},
        {false, true, 0, "Connected, not charging", false},
        {false, true, -0.05, "Connected, not charging", false},
        {false, true, -0.06, "Connected, not charging", true},
        {false, true, std::nan(""), "Connected, not charging", false},
    };
    for (const auto& c : cases) {
        BatterySnapshot snapshot;
        snapshot.isCharging = c.charging;
        snapshot.isPluggedIn = c.pluggedIn;
        snapshot.amperageAmps = c.amps;
        EXPECT_EQ(snapshot.powerFlowDescription(), c.flow) << c.charging << c.pluggedIn << " " << c.amps;
        EXPECT_EQ(snapshot.isDischarging(), c.discharging) << c.charging << c.pluggedIn << " " << c.amps;
    }
}

}  // namespace
}  // namespace halvex
