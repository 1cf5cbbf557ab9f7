/*
 * Pins down how native charge limits are routed, confirmed and reported when they fail. Values of
 * 80 and above are set in process, lower ones must go through the daemon, and clearing prefers the
 * daemon but can fall back to the process itself. After applying or clearing, the controller polls
 * the agent's state every 0.1 s until the change shows or the tries run out. The fake native
 * control records calls and delays its changes by a chosen number of waits, which makes route and
 * polling countable.
 */
#include <gtest/gtest.h>

#include "HardwareControllerTestSupport.h"

namespace halvex {
namespace {

using test::ControllerRig;
using test::errorText;
using test::ScriptedHelperDaemon;
using Calls = std::vector<std::string>;

/// A Mac with the native limit and no SMC access, so every change goes the native way.
class HardwareControllerNativeTest : public testing::Test {
protected:
    void SetUp() override {
        controller = rig.makeController();
        ASSERT_EQ(controller->backend(), ChargeBackendKind::nativeMCL);
        // Drops the probe sent by detection, so that the tests count only their own requests.
        rig.clearRequests();
    }

    std::vector<std::int64_t> nativeSets() const {
        // A request that carried no value is listed as -1, so it shows up in a comparison and is
        // not silently left out.
        std::vector<std::int64_t> values;
        for (const auto& r : rig.daemon->requests(HelperCommand::nativeSet))
            values.push_back(r.value.value_or(-1));
        return values;
    }
    std::size_t waits() const { return rig.sleeper->sleeps().size(); }
    void makeDaemonUnavailable() {
        rig.stopDaemon();
        // Five seconds must pass for the unforced refresh to probe again. Until it does, the
        // controller would go on believing that the stopped daemon is available.
        rig.clock->advance(5);
        controller->refresh(false);
        ASSERT_FALSE(controller->helperAvailable());
    }

    // Declared before the controller, so the controller is destroyed first, while the rig it was
    // made from still exists.
    ControllerRig rig{std::nullopt, true};
    std::unique_ptr<HardwareController> controller;
};

TEST_F(HardwareControllerNativeTest, LimitsFrom80AreSetInProcessAndConfirmed) {
    rig.native->setDelay(3);
    controller->applyLimit(85, 50);
    EXPECT_EQ(rig.native->calls(), Calls{"setLimit 85"});
    EXPECT_TRUE(nativeSets().empty());
    // The change shows after three waits, and polling stops there instead of using up its tries.
    EXPECT_EQ(rig.sleeper->sleeps(), std::vector<double>(3, 0.1));
    EXPECT_EQ(controller->currentAppliedLimit(), 85);

    // Values above 100 are brought down to 100 before they are sent.
    controller->applyLimit(150, 50);
    EXPECT_EQ(rig.native->calls(), (Calls{"setLimit 85", "setLimit 100"}));
}

TEST_F(HardwareControllerNativeTest, LimitsBelow80GoThroughTheDaemon) {
    controller->applyLimit(70, 50);
    EXPECT_TRUE(rig.native->calls().empty());
    EXPECT_EQ(nativeSets(), std::vector<std::int64_t>{70});
    EXPECT_EQ(controller->currentAppliedLimit(), 70);

    // The lower bound is 20, so a request for 5 reaches the daemon as 20.
    controller->applyLimit(5, 50);
    EXPECT_EQ(nativeSets(), (std::vector<std::int64_t>{70, 20}));

    rig.daemon->setHandler([](const HelperRequest& r) -> std::optional<HelperReply> {
        if (r.command == HelperCommand::nativeSet)
            return ScriptedHelperDaemon::failure(r, "native limit refused");
        return ScriptedHelperDaemon::answer(r);
    });
    EXPECT_EQ(errorText([&] { controller->applyLimit(60, 50); }), "native limit refused");

    makeDaemonUnavailable();
    // There is no in-process fallback below 80: with the daemon gone the call fails, and the
    // native control is left untouched.
    EXPECT_EQ(errorText([&] { controller->applyLimit(60, 50); }),
              "This operation needs the Halvex helper. Install it from Settings.");
    EXPECT_TRUE(rig.native->calls().empty());
}

TEST_F(HardwareControllerNativeTest, ALimitThatNeverShowsFailsAfterTwentyFiveWaits) {
    rig.native->setDelay(std::nullopt);
    EXPECT_EQ(errorText([&] { controller->applyLimit(85, 50); }),
              "Charge limit did not apply (requested 85%, agent reports none%)");
    // 25 waits of 0.1 s give the agent 2.5 seconds before the call fails.
    EXPECT_EQ(rig.sleeper->sleeps(), std::vector<double>(25, 0.1));
    EXPECT_EQ(rig.native->statusReads(), 25 + 1 + 1);  // the polls, the last word, detection

    // The agent now has a limit on at 80 and still never takes up a change, so the message carries
    // that number where the earlier one said none.
    rig.native->setState(true, 80);
    EXPECT_EQ(errorText([&] { controller->applyLimit(70, 50); }),
              "Charge limit did not apply (requested 70%, agent reports 80%)");
}

TEST_F(HardwareControllerNativeTest, AnInProcessRefusalIsPassedOnWithoutPolling) {
    rig.native->failWith("PowerUI framework unavailable");
    EXPECT_EQ(errorText([&] { controller->applyLimit(90, 50); }), "PowerUI framework unavailable");
    // The refusal is thrown at once, since there is no change to wait for.
    EXPECT_EQ(waits(), 0u);
    // Clearing would otherwise go to the daemon and never meet the failing in-process control.
    makeDaemonUnavailable();
    rig.native->setState(true, 90);
    EXPECT_EQ(errorText([&] { controller->clearLimit(); }), "PowerUI framework unavailable");
}

TEST_F(HardwareControllerNativeTest, APauseBelow80IsSentWithoutWaitingForIt) {
    // The change will never show, so any attempt to confirm it would leave waits in the log.
    rig.native->setDelay(std::nullopt);
    controller->pauseCharging(15);
    // The pause level is held to the same lower bound, so 15 goes out as 20.
    EXPECT_EQ(nativeSets(), std::vector<std::int64_t>{20});
    EXPECT_EQ(waits(), 0u);

    rig.native->setDelay(0);
    controller->pauseCharging(85);
    EXPECT_EQ(rig.native->calls(), Calls{"setLimit 85"});
    EXPECT_EQ(controller->currentAppliedLimit(), 85);
}

TEST_F(HardwareControllerNativeTest, ClearingGoesThroughTheDaemonWhenItAnswersAndIsConfirmed) {
    rig.native->setState(true, 80);
    rig.native->setDelay(2);
    controller->clearLimit();
    EXPECT_EQ(rig.daemon->requests(HelperCommand::nativeClear).size(), 1u);
    EXPECT_TRUE(rig.native->calls().empty());
    EXPECT_EQ(rig.sleeper->sleeps(), std::vector<double>(2, 0.1));
    EXPECT_EQ(controller->currentAppliedLimit(), std::nullopt);

    // Unlike a limit below 80, clearing still works without the daemon, by switching the limit off
    // in process.
    makeDaemonUnavailable();
    rig.native->setState(true, 80);
    controller->clearLimit();
    EXPECT_EQ(rig.native->calls(), Calls{"disable"});
}

TEST_F(HardwareControllerNativeTest, ALimitThatStaysOnFailsAfterTwentyWaits) {
    rig.native->setState(true, 80);
    rig.native->setDelay(std::nullopt);
    EXPECT_EQ(errorText([&] { controller->clearLimit(); }), "The macOS charge limit is still enabled");
    // Clearing gives up sooner than applying does: 20 waits, or 2 seconds, against 25.
    EXPECT_EQ(rig.sleeper->sleeps(), std::vector<double>(20, 0.1));
}

TEST_F(HardwareControllerNativeTest, ChargingIsStoppedWithALimitOfAtLeast80) {
    // The level given is raised to at least 80, so 60 becomes 80 and 92 stays. Both can then be
    // set in process without the daemon.
    controller->setChargingAllowed(false, 60);
    controller->setChargingAllowed(false, 92);
    EXPECT_EQ(rig.native->calls(), (Calls{"setLimit 80", "setLimit 92"}));
    // Allowing charging again amounts to clearing the limit, so the level passed along plays no
    // part in the result.
    controller->setChargingAllowed(true, 92);
    EXPECT_EQ(rig.daemon->requests(HelperCommand::nativeClear).size(), 1u);
    EXPECT_EQ(controller->currentAppliedLimit(), std::nullopt);
}

}  // namespace
}  // namespace halvex
