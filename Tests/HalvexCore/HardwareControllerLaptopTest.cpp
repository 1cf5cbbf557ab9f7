/*
 * Drives the controller against a simulated laptop and judges it by what the battery and adapter
 * then do, not by which keys were written. Limits and adapter cuts go in through the controller,
 * simulated time is moved on, and the laptop's own state is read back. For the native limit, the
 * recorded pauses and daemon requests also show which route a change took and how long it took to
 * be confirmed.
 */
#include <gtest/gtest.h>

#include "HardwareControllerTestSupport.h"
#include "Machine/NativeChargeLimit.h"

namespace halvex {
namespace {

using test::ControllerRig;
using test::errorText;

/// Charges the laptop from 60 % for two hours of its time and gives its level.
double levelAfterCharging(test::SimulatedLaptop& laptop) {
    for (int minute = 0; minute < 120; ++minute) {
        laptop.advance(60);
        laptop.machine().status();  // the battery moves on each request
    }
    return laptop.machine().status().levelPercent;
}

TEST(HardwareControllerLaptopTest, TheBatteryStopsAtTheAppliedLimitOnEveryBackend) {
    struct Case {
        std::string_view model;
        int limit;
        double stopsAt;
    };
    const std::vector<Case> cases = {
        {"firmware", 70, 70}, {"bclm", 70, 70},
        {"native", 85, 85},   {"tahoe", 70, 60},  // the inhibit backends stop where they are
        {"legacy", 70, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ControllerRig rig(c.model);
        // Set before the controller is made and well below the limits, so an inhibiting backend
        // visibly stops at 60 while the others charge on to their limit.
        rig.laptop->machine().setCharge(60);
        const auto controller = rig.makeController();
        controller->applyLimit(c.limit, 60);
        EXPECT_NEAR(levelAfterCharging(*rig.laptop), c.stopsAt, 0.5);
        EXPECT_FALSE(rig.laptop->machine().status().charging);

        controller->clearLimit();
        // The same run without a limit must reach nearly full, which rules out a battery that had
        // stopped for some other reason.
        EXPECT_GT(levelAfterCharging(*rig.laptop), 99);
    }
}

TEST(HardwareControllerLaptopTest, ReadingsShowTheAdapterCutTakeEffect) {
    for (const std::string_view model : {"firmware", "legacy"}) {
        SCOPED_TRACE(model);
        ControllerRig rig(model);
        rig.laptop->machine().setCharge(64);
        const auto controller = rig.makeController();
        EXPECT_EQ(controller->readBattery().percentage, 64);
        EXPECT_TRUE(controller->readBattery().isPluggedIn);

        controller->setAdapterCut(true);
        // The cut shows in the battery reading itself, as if the cable had been pulled.
        EXPECT_FALSE(controller->readBattery().isPluggedIn);
        controller->setAdapterCut(false);
        EXPECT_TRUE(controller->readBattery().isPluggedIn);
    }
    // Without SMC access there is nothing to read, and the result is a default snapshot, not an
    // error.
    ControllerRig rig(std::nullopt);
    EXPECT_EQ(rig.makeController()->readBattery(), BatterySnapshot{});
}

TEST(HardwareControllerLaptopTest, TheLaptopsNativeLimitIsConfirmedByPolling) {
    ControllerRig rig("native");
    const auto controller = rig.makeController();
    ASSERT_EQ(controller->backend(), ChargeBackendKind::nativeMCL);

    // The agent applies a change half a second later: five waits of 0.1 s.
    controller->applyLimit(85, 50);
    EXPECT_EQ(rig.sleeper->sleeps().size(), 5u);
    EXPECT_EQ(controller->currentAppliedLimit(), 85);
    // 85 is at or above 80, so it was set in process and the daemon saw no request for it.
    EXPECT_TRUE(rig.daemon->requests(HelperCommand::nativeSet).empty());

    // Below 80 the change goes through the daemon instead, which still ends up at the same agent.
    controller->applyLimit(70, 50);
    EXPECT_EQ(rig.daemon->requests(HelperCommand::nativeSet).size(), 1u);
    EXPECT_EQ(controller->currentAppliedLimit(), 70);

    controller->clearLimit();
    EXPECT_EQ(rig.daemon->requests(HelperCommand::nativeClear).size(), 1u);
    EXPECT_EQ(controller->currentAppliedLimit(), std::nullopt);

    // A disabled limit still reports its last value.
    rig.laptop->machine().withNativeLimit([](NativeChargeLimit& limit, double) {
        // From here on the agent accepts changes without applying them, so polling runs out. The
        // message names 70 because that was the last value before the limit was cleared.
        limit.setNeverApplies(true);
        return true;
    });
    EXPECT_EQ(errorText([&] { controller->applyLimit(90, 50); }),
              "Charge limit did not apply (requested 90%, agent reports 70%)");
}

}  // namespace
}  // namespace halvex
