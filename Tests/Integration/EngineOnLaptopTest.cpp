// The real engine, controller and daemon against the simulated laptop, on its clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineOnLaptop.h"

namespace halvex {
namespace {

using test::EngineOnLaptop;

ChargePolicy limitOf(int upper) {
    ChargePolicy policy;
    policy.upperLimit = upper;
    policy.lowerLimit = upper - 5;
    return policy;
}

TEST(EngineOnLaptopTest, ALimitOf70HoldsTheBatteryThereForAnHour) {
    for (const std::string_view model : {"firmware", "tahoe"}) {
        SCOPED_TRACE(model);
        EngineOnLaptop rig(model, limitOf(70));
        rig.helper.laptop.machine().setCharge(62);
        int lowest = 100, highest = 0;
        for (int tick = 0; tick < 1800; ++tick) {
            const BatterySnapshot snapshot = rig.tickAfter(2);
            // Half an hour is time enough to charge up to the limit.
            if (tick >= 900) {
                lowest = std::min(lowest, snapshot.percentage);
                highest = std::max(highest, snapshot.percentage);
            }
        }
        EXPECT_GE(lowest, 67);
        EXPECT_LE(highest, 71);
        EXPECT_FALSE(rig.state().lastError) << *rig.state().lastError;
    }
}

TEST(EngineOnLaptopTest, AForcedDischargeCutsTheAdapterUntilTheTarget) {
    EngineOnLaptop rig("firmware", limitOf(95));
    rig.helper.laptop.machine().setCharge(90);
    rig.tickAfter(2);
    rig.engine->startDischarge(60, false);
    rig.settle();
    BatterySnapshot snapshot = rig.tickAfter(2);
    EXPECT_FALSE(snapshot.isPluggedIn);
    EXPECT_TRUE(HelperClient().status(2).adapterCut);
    for (int tick = 0; tick < 10800 && rig.state().isBusy(); ++tick) snapshot = rig.tickAfter(2);
    EXPECT_FALSE(rig.state().isBusy());
    EXPECT_NEAR(snapshot.percentage, 60, 1);
    EXPECT_TRUE(rig.tickAfter(2).isPluggedIn);
    EXPECT_EQ(rig.helper.smcByte("CHIE"), 0);
    EXPECT_FALSE(rig.controller->isAdapterCutActive());
}

}  // namespace
}  // namespace halvex
