/*
 * Checks how engine events become status texts and notifications, and how events and errors reach
 * the application model. The text mapping is tested by itself from a table; the fixture tests then
 * pass events to the model directly or let the scripted engine raise them, and read the last event
 * text, the banner and the delivered notifications. The remaining tests script the limit writes to
 * fail and follow the error to the banner, which depends on the helper state and on whether the
 * user's action or the engine's own work failed.
 */
#include <gtest/gtest.h>

#include "Halvex/Model/EngineEventText.h"
#include "Support/App/AppModelFixture.h"

namespace halvex::test {
namespace {

using Notification = EngineEventText::Notification;

// One row of the table. A notification of nullopt is itself an expectation: the event changes the
// status text and must notify nobody.
struct EventCase {
    EngineEvent event;
    std::string statusText;
    std::optional<Notification> notification;
};

// The heat row fixes the rounding: 41.26 must appear as 41.3 in the status text and in the
// notification alike. An empty error still yields a notification, with an empty body, and the text
// of 5000 characters must come through uncut.
TEST(AppModelEngineEventText, EveryEventHasItsTexts) {
    const std::vector<EventCase> cases = {
        {EngineEvent::limitReached(80), "Limit reached at 80%",
         Notification{"Charge limit reached", "The battery is at your 80% limit."}},
        {EngineEvent::dischargeFinished("Target reached"), "Discharge finished: Target reached",
         Notification{"Discharge finished", "Target reached"}},
        {EngineEvent::calibrationPhase(CalibrationPhase::charging), "Charging to 100%", std::nullopt},
        {EngineEvent::calibrationPhase(CalibrationPhase::holding), "Holding at 100%", std::nullopt},
        {EngineEvent::calibrationPhase(CalibrationPhase::discharging), "Discharging to 10%", std::nullopt},
        {EngineEvent::calibrationPhase(CalibrationPhase::restoring), "Restoring your limit", std::nullopt},
        {EngineEvent::heatPaused(41.26), "Charging paused at 41.3°C",
         Notification{"Charging paused for temperature", "Battery temperature is 41.3°C."}},
        {EngineEvent::error("SMC write failed"), "SMC write failed",
         Notification{"Halvex problem", "SMC write failed"}},
        {EngineEvent::info("Full charge started"), "Full charge started", std::nullopt},
        {EngineEvent::topUpFinished(), "Full charge finished",
         Notification{"Full charge finished", "Your saved charge limit is active again."}},
        {EngineEvent::calibrationFinished(), "Calibration finished",
         Notification{"Calibration finished", "Your charge limit has been restored."}},
        {EngineEvent::heatResumed(), "Charging resumed after cooling", std::nullopt},
        // Outside text is carried as it is, empty or long.
        {EngineEvent::error(""), "", Notification{"Halvex problem", ""}},
        {EngineEvent::info(std::string(5000, 'x')), std::string(5000, 'x'), std::nullopt},
    };
    // The event's description goes with each check, as the loop would otherwise not tell which row
    // failed.
    for (const auto& c : cases) {
        const auto text = EngineEventText::of(c.event);
        EXPECT_EQ(text.statusText, c.statusText) << c.event.description();
        EXPECT_EQ(text.notification, c.notification) << c.event.description();
    }
}

// 45.05 has no exact binary form and sits at the edge between 45.0 and 45.1, so only the absence
// of a comma is checked for it. 40.0 is exact and shows that the zero after the point is kept.
TEST(AppModelEngineEventText, TemperaturesUseAPointWhateverTheLocale) {
    EXPECT_EQ(EngineEventText::of(EngineEvent::heatPaused(45.05)).statusText.find(','), std::string::npos);
    EXPECT_EQ(EngineEventText::of(EngineEvent::heatPaused(40.0)).statusText, "Charging paused at 40.0°C");
}

using AppModelEngineEvents = AppModelFixture;

TEST_F(AppModelEngineEvents, NotificationsFollowTheSetting) {
    model().handle(EngineEvent::limitReached(80));
    EXPECT_EQ(model().lastEventText.get(), "Limit reached at 80%");
    ASSERT_EQ(notificationCenter->delivered().size(), 1u);
    EXPECT_EQ(notificationCenter->delivered()[0].title, "Charge limit reached");
    EXPECT_FALSE(notificationCenter->delivered()[0].identifier.empty());

    // With the setting off the status text still moves on to the new event, while the delivered
    // count stays at the 1 left by limitReached.
    changeSettings([](AppSettings& s) { s.notificationsEnabled = false; });
    model().handle(EngineEvent::topUpFinished());
    EXPECT_EQ(model().lastEventText.get(), "Full charge finished");
    EXPECT_EQ(notificationCenter->delivered().size(), 1u);
}

// A refused authorisation holds back only the notification. The text is still set, and the one
// event leads to one authorisation request.
TEST_F(AppModelEngineEvents, NothingIsSentWithoutAuthorisation) {
    notificationCenter->granted = false;
    model().handle(EngineEvent::error("Broken"));
    EXPECT_EQ(model().lastEventText.get(), "Broken");
    EXPECT_TRUE(notificationCenter->delivered().empty());
    EXPECT_EQ(notificationCenter->authorizationRequests, 1);
}

// The failure here does not name the helper, and it behaves differently from a missing one: the
// engine's own apply raises it without any action by the user, both as the banner and as the last
// event text.
TEST_F(AppModelEngineEvents, TheEnginesEventsAndErrorsReachTheModel) {
    hardware->engineSide.fail(ScriptedHardware::Operation::applyLimit, "The limit could not be set.");
    model().start();
    publishReading(reading(60, true, true));
    tickOnce();
    EXPECT_EQ(model().errorMessage.get(), std::optional<std::string>("The limit could not be set."));
    EXPECT_EQ(model().lastEventText.get(), "The limit could not be set.");
    // A dismissed banner comes back at the next publish while the engine keeps the error.
    model().errorMessage.set(std::nullopt);
    tickOnce();
    EXPECT_TRUE(model().errorMessage.get().has_value());
}

// Stopping is tried in normal mode first, where the mode must not change, and then during a
// top-up, where it returns to normal and reports the same text as a finished full charge.
TEST_F(AppModelEngineEvents, StopActiveSessionEndsOnlyARunningSession) {
    model().start();
    publishReading(reading(60, true, true));
    model().stopActiveSession();  // normal mode: nothing
    settle();
    EXPECT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::normal);

    // The top-up is asserted only after a reading and a tick, so the stop below meets a session
    // that is really running.
    model().engine().startTopUp(60);
    publishReading(reading(60, true, true));
    tickOnce();
    ASSERT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::topUp);
    model().stopActiveSession();
    settle();
    EXPECT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::normal);
    EXPECT_EQ(model().lastEventText.get(), "Full charge finished");
}

TEST_F(AppModelEngineEvents, SleepAndWakeReachTheEngineAndWakeRefreshes) {
    model().start();
    settle();
    // Both counts are taken after the start has settled, so its own refreshes are left out. Sleep
    // and wake together must then add exactly one tick and one battery read.
    const auto ticks = model().ticks();
    const int reads = batteryReads();
    events->willSleep();
    events->didWake();
    settle();
    EXPECT_EQ(model().ticks(), ticks + 1);
    EXPECT_EQ(batteryReads(), reads + 1);
}

/// A firmware Mac whose every key write needs the daemon, which is not there.
class AppModelEngineErrors : public AppModelFixture {
protected:
    using Operation = ScriptedHardware::Operation;
    // The tests compare the banner with this whole text, so it has to change together with the
    // model's wording.
    static constexpr char approvalText[] =
        "This operation needs the Halvex helper. Turn on Halvex under Login Items & Extensions > Allow in "
        "the Background.";

    // Sets up the missing helper before the model exists in a started state. Both the apply and
    // the clear fail, so switching the limit off fails just as setting one does.
    AppModelEngineErrors() {
        hardware->engineSide.setHelperAvailable(false);
        hardware->engineSide.fail(Operation::applyLimit, AppModel::needsHelperText);
        hardware->engineSide.fail(Operation::clearLimit, AppModel::needsHelperText);
    }

    /// Starts the model on the adapter at 84 % and charging, and runs a few ticks.
    void startCharging() {
        model().start();
        publishReading(reading(84, true, true));
        runTicks(3);
    }

    // Each round advances the clock first and ticks second, so three rounds cover three full
    // intervals and the last tick falls at their end.
    void runTicks(int count) {
        for (int i = 0; i < count; ++i) {
            advance(AppModel::tickInterval);
            tickOnce();
        }
    }

    // An empty optional means that no banner is up.
    std::optional<std::string> banner() { return model().errorMessage.get(); }
};

// The error is expected in the engine's state and missing from the banner at the same time: the
// failure is held back from the user, not lost. limitNotInForce still tells that the limit has no
// effect.
TEST_F(AppModelEngineErrors, TheEnginesOwnApplyRaisesNothingWhileTheHelperWasNeverInstalled) {
    startCharging();
    ASSERT_EQ(model().helperState().kind(), HelperState::Kind::notInstalled);
    // The engine keeps failing, and keeps the error; the banner stays away.
    EXPECT_EQ(model().engineState.get().lastError, std::optional<std::string>(AppModel::needsHelperText));
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_TRUE(model().limitNotInForce());
}

// The approval status has to be set before startCharging, as the three ticks in it are what the
// silent banner is judged on.
TEST_F(AppModelEngineErrors, TheEnginesOwnApplyRaisesNothingWhileTheHelperAwaitsApproval) {
    approval->setStatus(LoginItemStatus::requiresApproval);
    startCharging();
    ASSERT_EQ(model().helperState().kind(), HelperState::Kind::needsApproval);
    EXPECT_TRUE(model().engineState.get().lastError.has_value());
    EXPECT_EQ(banner(), std::nullopt);
}

TEST_F(AppModelEngineErrors, AfterTheHelperIsRemovedItsAbsenceIsNotRaisedAgain) {
    hardware->engineSide.setHelperAvailable(true);
    // Replaces the failure scripted by the constructor, so the first applies go through and the
    // test starts without a banner.
    hardware->engineSide.succeed(Operation::applyLimit);
    startCharging();
    ASSERT_EQ(banner(), std::nullopt);
    // The user removes the daemon: the engine's next applies fail for want of it.
    hardware->engineSide.fail(Operation::applyLimit, AppModel::needsHelperText);
    hardware->engineSide.setHelperAvailable(false);
    hardware->setFilesInstalled(false);
    // Asks the engine to apply again now that the helper is gone, so the ticks below run into the
    // new failure.
    model().engine().reassert();
    runTicks(3);
    ASSERT_EQ(model().helperState().kind(), HelperState::Kind::notInstalled);
    EXPECT_TRUE(model().engineState.get().lastError.has_value());
    EXPECT_EQ(banner(), std::nullopt);
}

// Shown once means per action: the dismissed banner stays away for five ticks, and the next change
// by the user that fails raises it again.
TEST_F(AppModelEngineErrors, AChangeOfTheUsersThatFailsIsShownOnceAndStaysDismissed) {
    startCharging();
    model().setUpperLimit(75);
    settle();
    EXPECT_EQ(banner(), std::optional<std::string>(AppModel::needsHelperText));

    model().errorMessage.set(std::nullopt);
    runTicks(5);
    EXPECT_EQ(banner(), std::nullopt);

    // Turning the limit off is applied at the next tick, and its failure shown then.
    model().setLimitEnabled(false);
    settle();
    runTicks(1);
    EXPECT_EQ(banner(), std::optional<std::string>(AppModel::needsHelperText));
}

// The same failures lead to another text here. While approval is missing, the generic helper text
// gives way to the one that says where to allow it.
TEST_F(AppModelEngineErrors, WhileApprovalIsMissingTheBannerSaysWhatToTurnOn) {
    approval->setStatus(LoginItemStatus::requiresApproval);
    startCharging();
    ASSERT_EQ(model().helperState().kind(), HelperState::Kind::needsApproval);
    model().setUpperLimit(70);
    settle();
    EXPECT_EQ(banner(), std::optional<std::string>(approvalText));

    model().errorMessage.set(std::nullopt);
    // Another route to the same advice: this action adds its own prefix, and settling is enough to
    // show the failure, without a tick.
    model().setLowPowerMode(true);
    settle();
    EXPECT_EQ(banner(),
              std::optional<std::string>(std::string("Could not change Low Power Mode: ") + approvalText));
}

// Starting a session counts as an action whose failure is shown, although the engine's own applies
// fail silently in the same helper state.
TEST_F(AppModelEngineErrors, ASessionThatFailsIsShownButNotRaisedAgainByTheTicksAfterIt) {
    startCharging();
    model().engine().startTopUp(60);
    settle();
    ASSERT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::failed);
    EXPECT_EQ(banner(), std::optional<std::string>(AppModel::needsHelperText));

    model().errorMessage.set(std::nullopt);
    runTicks(5);
    // Confirms that the failed session is still there, so the empty banner below means it was not
    // raised again.
    EXPECT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::failed);
    EXPECT_EQ(banner(), std::nullopt);

    // A second attempt fails again, and says so again.
    model().engine().startTopUp(60);
    settle();
    EXPECT_EQ(banner(), std::optional<std::string>(AppModel::needsHelperText));
}

// Files in place but no answer is the one helper state here in which the engine's own failures
// reach the banner without a change by the user.
TEST_F(AppModelEngineErrors, AnInstalledHelperThatDoesNotAnswerIsStillRaisedAsBefore) {
    hardware->setFilesInstalled(true);
    startCharging();
    // Passes the whole grace period in one step; the two ticks after it let the model see that the
    // helper is still silent.
    advance(AppModel::helperGracePeriod);
    runTicks(2);
    ASSERT_EQ(model().helperState().kind(), HelperState::Kind::notResponding);
    EXPECT_EQ(banner(), std::optional<std::string>(AppModel::needsHelperText));
    model().errorMessage.set(std::nullopt);
    runTicks(2);
    EXPECT_EQ(banner(), std::optional<std::string>(AppModel::needsHelperText));
}

// The steps build on each other: the helper, the applied limit, the setting and the backend are
// changed on the same model, so their order matters.
TEST_F(AppModelEngineErrors, TheLimitIsInForceWithTheHelperOrWhenTheHardwareStillHoldsIt) {
    startCharging();
    EXPECT_TRUE(model().limitNotInForce());
    // Nothing stops the charge at 80 %.
    EXPECT_EQ(model().chargeTarget(), 100);

    // A band written while the daemon was there is still the hardware's.
    hardware->engineSide.setAppliedLimit(80);
    model().engine().reassert();
    advance(60);
    runTicks(1);
    EXPECT_FALSE(model().limitNotInForce());
    // The target drops from 100 to 80 although the helper is still away, because the band found in
    // the hardware counts.
    EXPECT_EQ(model().chargeTarget(), 80);

    // Clears the band before the limit is switched off, so a held band cannot be the reason for
    // the answer.
    hardware->engineSide.setAppliedLimit(std::nullopt);
    changeSettings([](AppSettings& s) { s.policy.limitEnabled = false; });
    EXPECT_FALSE(model().limitNotInForce());

    changeSettings([](AppSettings& s) { s.policy.limitEnabled = true; });
    hardware->engineSide.setHelperAvailable(true);
    runTicks(1);
    EXPECT_FALSE(model().limitNotInForce());

    // The native limit takes 80 % and more by itself.
    hardware->engineSide.setHelperAvailable(false);
    hardware->engineSide.setBackend(ChargeBackendKind::nativeMCL);
    runTicks(1);
    EXPECT_FALSE(model().limitNotInForce());
}

}  // namespace
}  // namespace halvex::test
