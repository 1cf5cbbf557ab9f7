/*
 * Moves a simulated laptop's battery through hand-set time and checks level, current, temperature
 * and charge state through two views, the status() snapshot and raw SMC keys. The fixture owns one
 * ManualClock that its machines share, so a test sets charge, plug or registers, advances the
 * clock, and then reads. Results of status() are held as copies, so they must be fetched again
 * after a change. readFloat and readInt16 turn little-endian key bytes into numbers for the
 * comparisons.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "Machine/Machine.h"
#include "MachineTestSupport.h"
#include "Platform/ByteOrder.h"

namespace halvex {
namespace {

using test::smcRead;
using test::smcWrite;

// Reinterprets the four little-endian bytes as float bits; it doesn't convert an integer. A key
// the model lacks comes back from smcRead with no bytes, so the size mismatch is recorded with the
// key's name and 0 is returned, which avoids reading past a short buffer and lets the test go on.
float readFloat(Machine& machine, std::string_view key) {
    const auto bytes = smcRead(machine, key);
    EXPECT_EQ(bytes.size(), 4u) << key;
    return bytes.size() < 4 ? 0.0f : std::bit_cast<float>(loadLittleEndian(bytes.data()));
}

// Reads a two-byte key as signed. The cast to int16_t is what makes a discharge current negative:
// bytes 00 FE load as 65024 and become -512.
int readInt16(Machine& machine, std::string_view key) {
    const auto bytes = smcRead(machine, key);
    EXPECT_EQ(bytes.size(), 2u) << key;
    return bytes.size() < 2 ? 0 : static_cast<std::int16_t>(loadLittleEndian(bytes.data(), 2));
}

class BatteryTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

    // The tests rely on a new machine having its adapter plugged in. It shares the fixture's
    // clock, so time advanced later reaches it.
    std::unique_ptr<Machine> machineAt(std::string_view model, double percent) {
        auto machine = std::make_unique<Machine>(clock, model);
        machine->setCharge(percent);
        return machine;
    }
};

TEST_F(BatteryTest, ChargesWhilePluggedInAndDrainsOnBattery) {
    auto machineOwner = machineAt("firmware", 40);
    Machine& machine = *machineOwner;
    auto status = machine.status();
    EXPECT_TRUE(status.charging);
    EXPECT_EQ(status.chargeState, "charging");
    EXPECT_GT(readInt16(machine, "B0AC"), 3000);
    EXPECT_GT(readFloat(machine, "PDTR"), readFloat(machine, "PSTR"));

    // 0.7 times half an hour is 35 points, so 40 becomes 75.
    clock->advance(1800);  // half an hour at 0.7 C
    EXPECT_NEAR(machine.status().levelPercent, 75, 0.1);

    machine.unplug();
    status = machine.status();
    EXPECT_FALSE(status.charging);
    EXPECT_FALSE(status.externalConnected);
    EXPECT_EQ(status.chargeState, "discharging (on battery)");
    EXPECT_LT(readInt16(machine, "B0AC"), 0);
    EXPECT_EQ(readFloat(machine, "PDTR"), 0.0f);
    clock->advance(3600);
    // The quotient is about 9.8 points for the hour on battery, so the expected level is near
    // 65.2.
    EXPECT_NEAR(machine.status().levelPercent, 75 - 7.0 / 12.3 / 5.83 * 100, 0.5);
}

TEST_F(BatteryTest, TheFirmwareBandHoldsUntilTheChargeFallsBelowItsLowerBound) {
    auto machineOwner = machineAt("firmware", 62);
    Machine& machine = *machineOwner;
    // The registers take little-endian 32-bit values, so the number sits in the first byte. bfD0
    // is the upper bound and bfE0 the lower one, as the limit description below shows.
    ASSERT_EQ(smcWrite(machine, "bfD0", {70, 0, 0, 0}), 0);
    ASSERT_EQ(smcWrite(machine, "bfE0", {67, 0, 0, 0}), 0);
    ASSERT_EQ(smcWrite(machine, "bfF0", {2, 0, 0, 0}), 0);
    // An hour at 0.7 C would add 70 points, so a level of 70 after starting from 62 means the
    // limit stopped it.
    clock->advance(3600);
    auto status = machine.status();
    EXPECT_EQ(status.percentage, 70);
    EXPECT_FALSE(status.charging);
    EXPECT_EQ(status.limitPercent, 70);
    EXPECT_EQ(status.limitDescription, "firmware band 67–70%");
    EXPECT_EQ(status.chargeState, "not charging (limit reached)");

    machine.unplug();
    // From 70 this leaves about 67.6, so plugging in again must not restart charging.
    clock->advance(900);  // about 2.4 % down: inside the band
    machine.plug();
    status = machine.status();
    EXPECT_FALSE(status.charging);
    EXPECT_EQ(status.chargeState, "not charging (holding in the band)");

    machine.unplug();
    // A further 3.3 points bring the level to about 64.3, so charging resumes and runs up to 70
    // again.
    clock->advance(1200);  // below 67 %
    machine.plug();
    EXPECT_TRUE(machine.status().charging);
    clock->advance(3600);
    EXPECT_EQ(machine.status().percentage, 70);
}

TEST_F(BatteryTest, EachModelsChargingKeysStopCharging) {
    using Writes = std::vector<std::pair<const char*, std::vector<std::uint8_t>>>;
    // `writes` holds the register values that must stop charging, `state` the reason the machine
    // then gives. An upper limit below the present 62 % reads as reached; an inhibit key has its
    // own wording.
    struct Case {
        const char* model;
        Writes writes;
        const char* state;
    };
    const std::vector<Case> cases = {
        {"firmware",
         {{"bfD0", {60, 0, 0, 0}}, {"bfE0", {57, 0, 0, 0}}, {"bfF0", {2, 0, 0, 0}}},
         "not charging (limit reached)"},
        {"tahoe", {{"CHTE", {1, 0, 0, 0}}}, "not charging (inhibited)"},
        {"native", {{"CHTE", {1, 0, 0, 0}}}, "not charging (inhibited)"},
        {"legacy", {{"CH0B", {2}}}, "not charging (inhibited)"},
        {"legacy", {{"CH0C", {2}}}, "not charging (inhibited)"},
        {"bclm", {{"BCLM", {50}}}, "not charging (limit reached)"},
    };
    for (const auto& c : cases) {
        auto machineOwner = machineAt(c.model, 62);
        Machine& machine = *machineOwner;
        // Charging must be under way before the writes, or the later stop would prove nothing
        // about them.
        ASSERT_TRUE(machine.status().charging) << c.model;
        for (const auto& [key, bytes] : c.writes) ASSERT_EQ(smcWrite(machine, key, bytes), 0) << key;
        clock->advance(600);
        const auto status = machine.status();
        EXPECT_FALSE(status.charging) << c.model;
        EXPECT_EQ(status.chargeState, c.state) << c.model;
        EXPECT_NEAR(status.levelPercent, 62, 1e-9) << c.model;  // the adapter carries the system
        EXPECT_EQ(readInt16(machine, "B0AC"), 0) << c.model;
    }

    // The counterpart with no key written: the same ten minutes pass and charging goes on, so time
    // alone doesn't explain the stops above.
    auto uncontrolledOwner = machineAt("none", 62);
    Machine& uncontrolled = *uncontrolledOwner;
    clock->advance(600);
    EXPECT_TRUE(uncontrolled.status().charging);
}

TEST_F(BatteryTest, EveryAdapterCutKeyPutsTheLaptopOnBattery) {
    const std::vector<std::tuple<const char*, const char*, std::uint8_t>> cases = {
        {"firmware", "CHIE", 8}, {"tahoe", "CHIE", 8}, {"legacy", "CH0J", 1},
        {"legacy", "CH0I", 1},   {"bclm", "CH0I", 1},
    };
    for (const auto& [model, key, value] : cases) {
        auto machineOwner = machineAt(model, 62);
        Machine& machine = *machineOwner;
        ASSERT_EQ(smcWrite(machine, key, {value}), 0) << model << " " << key;
        auto status = machine.status();
        EXPECT_TRUE(status.adapterCut) << key;
        // A cut adapter stays attached but no longer counts as connected.
        EXPECT_TRUE(status.adapterAttached);
        EXPECT_FALSE(status.externalConnected);
        EXPECT_EQ(status.chargeState, "discharging (adapter cut)");
        EXPECT_LT(readInt16(machine, "B0AC"), 0);
        clock->advance(600);
        EXPECT_LT(machine.status().levelPercent, 62);

        // Writing 0 brings the adapter back without a call to plug().
        ASSERT_EQ(smcWrite(machine, key, {0}), 0);
        EXPECT_TRUE(machine.status().externalConnected) << key;
    }
}

TEST_F(BatteryTest, SpeedScalesTimeAndTemperatureFollows) {
    auto fastOwner = machineAt("firmware", 20);
    Machine& fast = *fastOwner;
    auto normalOwner = machineAt("firmware", 20);
    Machine& normal = *normalOwner;
    fast.setSpeed(60);
    // 60 s at speed 60 is 3600 simulated seconds. The next 3540 s bring the machine at normal
    // speed to the same hour, so `level` must be taken before that second advance.
    clock->advance(60);
    const double level = fast.status().levelPercent;  // one simulated hour
    clock->advance(3540);
    EXPECT_NEAR(level, normal.status().levelPercent, 1e-6);
    // At a constant 0.7 C the level would rise from 20 to 90, hence the upper bound.
    EXPECT_GT(level, 85);  // past 80 % the current tapers
    EXPECT_LT(level, 90);

    auto machineOwner = machineAt("tahoe", 30);
    Machine& machine = *machineOwner;
    // This sets the surroundings as well as the pack: once charging is inhibited below, the
    // temperature settles back to 45.
    machine.setTemperature(45);
    EXPECT_NEAR(readFloat(machine, "TB0T"), 45, 0.01);
    clock->advance(3600);  // charging warms the pack above its surroundings
    const double warm = machine.status().temperatureCelsius;
    EXPECT_GT(warm, 46);
    EXPECT_LT(warm, 52);
    EXPECT_NEAR(readFloat(machine, "TB1T") - readFloat(machine, "TB0T"), 0.4, 0.01);
    ASSERT_EQ(smcWrite(machine, "CHTE", {1, 0, 0, 0}), 0);
    clock->advance(7200);
    EXPECT_NEAR(machine.status().temperatureCelsius, 45, 0.2);
}

TEST_F(BatteryTest, FullAndEmptyAreEnds) {
    auto machineOwner = machineAt("none", 99);
    Machine& machine = *machineOwner;
    clock->advance(7200);
    auto status = machine.status();
    EXPECT_EQ(status.percentage, 100);
    EXPECT_TRUE(status.fullyCharged);
    EXPECT_FALSE(status.charging);
    EXPECT_EQ(status.chargeState, "not charging (fully charged)");

    machine.setCharge(1);
    machine.unplug();
    // At about 9.8 points an hour, 1 % lasts some six minutes. The remaining time must not take
    // the level below 0 or leave a current flowing.
    clock->advance(7200);
    status = machine.status();
    EXPECT_EQ(status.levelPercent, 0);
    EXPECT_EQ(status.currentAmps, 0);
    // Loaded without readInt16 because the voltage is unsigned; a value above 32767 would turn
    // negative there.
    const auto voltage = smcRead(machine, "B0AV");
    ASSERT_EQ(voltage.size(), 2u);
    const auto millivolts = static_cast<int>(loadLittleEndian(voltage.data(), 2));
    EXPECT_GT(millivolts, 5000);
    EXPECT_LT(millivolts, 30000);
}

}  // namespace
}  // namespace halvex
