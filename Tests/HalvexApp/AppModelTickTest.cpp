#include <gtest/gtest.h>

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "Support/App/AppModelFixture.h"

namespace halvex::test {
namespace {

using AppModelTick = AppModelFixture;

TEST_F(AppModelTick, CadencesKeyOffTheCountOfTicksThatRan) {
    model();
    // Creating the model may already ask for the approval state, so only the queries after this
    // point count.
    const int queriesAtCreation = approval->queries();
    hardware->engineSide.setHelperAvailable(false);  // approval is only asked without a daemon
    for (int i = 0; i < 20; ++i) tickOnce();
    EXPECT_EQ(model().ticks(), 20);
    // Heartbeat and schedule every 10th tick; approval on ticks 1, 6, 11, 16.
    EXPECT_EQ(hardware->heartbeats(), 2);
    EXPECT_EQ(approval->queries() - queriesAtCreation, 4);
    EXPECT_EQ(approval->lastQueried(), HelperInstaller::daemonPlist());
}

TEST_F(AppModelTick, RulesAreEnforcedEveryFifthTick) {
    changeSettings([](AppSettings& s) { s.processRules.push_back(ProcessRule{}); });
    // Twelve ticks stop short of the third round, which would be due on tick 15.
    for (int i = 0; i < 12; ++i) tickOnce();
    EXPECT_EQ(throttler->enforced.size(), 2u);  // ticks 5 and 10
}

TEST_F(AppModelTick, ATickWhileThePreviousIsUnfinishedIsSkippedAndNotCounted) {
    model();
    // The closed gate holds the first tick's hardware refresh, so the second tick() call finds it
    // unfinished.
    hardware->refreshGate.close();
    model().tick();
    model().tick();  // the first is still on the work queue
    EXPECT_EQ(model().ticks(), 1);
    hardware->refreshGate.open();
    settle();
    // The total is then 2, not 3: the skipped call is not made up later, and it does not block the
    // next tick.
    tickOnce();
    EXPECT_EQ(model().ticks(), 2);
}

TEST_F(AppModelTick, TheSecondStepPublishesWhatTheHardwareStepFound) {
    HelperStatus status("2.0", 77, false, false, false, std::nullopt, "smc", Date{5}, std::nullopt, 2);
    hardware->engineSide.setHelperStatus(status);
    hardware->engineSide.setBackend(ChargeBackendKind::smcTahoe);
    hardware->setProbe(HelperProbe::connected(status));
    hardware->setFilesInstalled(true);
    MCLStatus native{true, true, 80, std::nullopt};
    hardware->setNativeStatus(native);
    tickOnce();
    EXPECT_TRUE(model().helperAvailable.get());
    EXPECT_EQ(model().backend.get(), ChargeBackendKind::smcTahoe);
    EXPECT_EQ(model().helperStatus.get(), status);
    EXPECT_EQ(model().helperProbe.get(), HelperProbe::connected(status));
    EXPECT_TRUE(model().helperFilesInstalled.get());
    EXPECT_EQ(model().mclStatus.get(), native);
}

TEST_F(AppModelTick, BeforeTheFirstReadingTicksNeitherFeedTheEngineNorRecordHistory) {
    for (int i = 0; i < 3; ++i) tickOnce();
    EXPECT_TRUE(history->recorded.empty());
    EXPECT_EQ(hardware->refreshes() > 0, true);  // the daemon state is still refreshed

    model().start();
    publishReading(reading(55, true));
    tickOnce();
    // start() brings a tick of its own, so the number of records is left open and the newest one
    // is compared.
    ASSERT_FALSE(history->recorded.empty());
    EXPECT_EQ(history->recorded.back().percentage, 55);
}

TEST_F(AppModelTick, ApprovalIsNotRequiredWhenTheDaemonAnsweredInThatCycle) {
    approval->setStatus(LoginItemStatus::requiresApproval);
    tickOnce();
    EXPECT_FALSE(model().helperNeedsApproval.get());
    hardware->engineSide.setHelperAvailable(false);
    for (int i = 0; i < 5; ++i) tickOnce();  // tick 6 asks again
    EXPECT_TRUE(model().helperNeedsApproval.get());
    // While approval is needed it is asked on every tick.
    const int before = approval->queries();
    // This is tick 7, outside the 1, 6, 11 cadence, so the extra query can only come from the
    // pending approval.
    tickOnce();
    EXPECT_EQ(approval->queries(), before + 1);
}

TEST_F(AppModelTick, StartIsDoneOnce) {
    model().start();
    model().start();
    EXPECT_TRUE(updater->started());
    EXPECT_EQ(events->powerSourceSubscriptions, 1);
    settle();
    EXPECT_EQ(model().ticks(), 1);
}

TEST_F(AppModelTick, StartAppliesTheUpdateSwitchAndReRegistersTheLoginItem) {
    changeSettings([](AppSettings& s) {
        s.autoCheckUpdates = false;
        s.launchAtLogin = true;
    });
    loginItem->failure = "no folder";  // ignored at start
    model().start();
    EXPECT_FALSE(updater->automatic());
    EXPECT_EQ(loginItem->calls, std::vector<std::string>{"register"});
    EXPECT_TRUE(model().settings.get().launchAtLogin);
}

TEST_F(AppModelTick, WithoutPowerSourceNotificationsTheModelLogsAndGoesOn) {
    events->powerSourceAvailable = false;
    model().start();
    EXPECT_EQ(systemLog,
              std::vector<std::string>{"Halvex: could not register for power-source notifications"});
    settle();
    const int reads = batteryReads();
    // The timers alone must keep the reads going here, as no power-source event can arrive.
    advance(2.0);
    EXPECT_GT(batteryReads(), reads);
}

TEST_F(AppModelTick, TheTimersTickEveryTwoSecondsAndReadEverySecond) {
    model().start();
    settle();
    const auto ticks = model().ticks();
    const int reads = batteryReads();
    // Ten seconds hold five 2-second ticks and ten 1-second reads.
    advance(10.0);
    EXPECT_EQ(model().ticks(), ticks + 5);
    EXPECT_EQ(batteryReads(), reads + 10);
}

TEST_F(AppModelTick, FastSamplingReadsOnEveryPowerTimerFiring) {
    model().start();
    settle();
    model().setFastPowerSampling(true);
    const int reads = batteryReads();
    // Ten reads in five seconds is one every half second, twice the normal rate.
    advance(5.0);
    EXPECT_EQ(batteryReads(), reads + 10);
}

TEST_F(AppModelTick, ManyRequestsDuringOneReadYieldExactlyOneMoreRead) {
    model().start();
    settle();
    const int reads = batteryReads();
    readGate->close();
    model().refreshPowerSnapshot(false);
    for (int i = 0; i < 3; ++i) events->powerSourceChanged();
    // Delivers the three notifications while the first read is still held. They merge into one
    // follow-up, which gives two reads in all.
    mainQueue->drain();
    model().refreshPowerSnapshot(false);  // dropped: no follow-up wanted
    readGate->open();
    settle();
    EXPECT_EQ(batteryReads(), reads + 2);
}

TEST_F(AppModelTick, AReadThatFinishesAfterShutdownIsNotPublished) {
    model().start();
    settle();
    // 42 marks the held read: it starts before shutdown() and ends after it, so seeing 42 in the
    // snapshot would mean a late publish.
    setReading(reading(42, false));
    readGate->close();
    model().refreshPowerSnapshot(false);
    model().shutdown();
    readGate->open();
    settle();
    EXPECT_NE(model().snapshot.get().percentage, 42);
}

TEST_F(AppModelTick, EveryAssignmentPublishesAlsoWhenUnchanged) {
    // The value is already in place before the subscription, so both later calls report an
    // unchanged value.
    tickOnce();
    const auto count = std::make_shared<int>(0);
    auto subscription = model().helperAvailable.subscribe([count](bool) { ++*count; });
    tickOnce();
    tickOnce();
    EXPECT_EQ(*count, 2);
}

}  // namespace
}  // namespace halvex::test
