/*
 * Checks when a failed engine write becomes the model's error banner and when it stays only in the
 * engine's state. The fixture scripts the limit writes to fail, startCharging brings the model to
 * a charging battery, and the tests compare the banner with the helper state, which decides
 * whether a failure is shown and in which words. Setting errorMessage to nullopt plays the user
 * dismissing the banner, so a text found later was raised anew. The last test turns from the
 * banner to whether the limit is really in force.
 */
#include <gtest/gtest.h>

#include "Support/App/AppModelFixture.h"

namespace halvex::test {
namespace {

using Operation = ScriptedHardware::Operation;

// Written out in full, so a change to the model's wording fails the tests that compare with it.
constexpr char approvalText[] =
    "This operation needs the Halvex helper. Turn on Halvex under Login Items & Extensions > Allow in the "
    "Background.";

/// A firmware Mac whose every key write needs the daemon, which is not there.
class AppModelEngineErrors : public AppModelFixture {
protected:
    // The failures are scripted before a test body runs, so they already hold when the model
    // starts. A test that wants a working helper must undo them before startCharging.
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

    // The clock moves one interval before each tick, so whatever the model measures in time sees
    // the ticks apart rather than at one instant.
    void runTicks(int count) {
        for (int i = 0; i < count; ++i) {
            advance(AppModel::tickInterval);
            tickOnce();
        }
    }

    std::optional<std::string> banner() { return model().errorMessage.get(); }
};

TEST_F(AppModelEngineErrors, TheEnginesOwnApplyRaisesNothingWhileTheHelperWasNeverInstalled) {
    startCharging();
    ASSERT_EQ(model().helperState().kind(), HelperState::Kind::notInstalled);
    // The engine keeps failing, and keeps the error; the banner stays away.
    EXPECT_EQ(model().engineState.get().lastError, std::optional<std::string>(AppModel::needsHelperText));
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_TRUE(model().limitNotInForce());
}

// Same silence as without an installation, but reached through the approval status, which is set
// before the start so the first ticks already see it.
TEST_F(AppModelEngineErrors, TheEnginesOwnApplyRaisesNothingWhileTheHelperAwaitsApproval) {
    approval->setStatus(LoginItemStatus::requiresApproval);
    startCharging();
    ASSERT_EQ(model().helperState().kind(), HelperState::Kind::needsApproval);
    EXPECT_TRUE(model().engineState.get().lastError.has_value());
    EXPECT_EQ(banner(), std::nullopt);
}

// Begins with a working helper and no banner, so the later silence is about a helper that went
// away.
TEST_F(AppModelEngineErrors, AfterTheHelperIsRemovedItsAbsenceIsNotRaisedAgain) {
    hardware->engineSide.setHelperAvailable(true);
    hardware->engineSide.succeed(Operation::applyLimit);
    startCharging();
    ASSERT_EQ(banner(), std::nullopt);
    // The user removes the daemon: the engine's next applies fail for want of it.
    hardware->engineSide.fail(Operation::applyLimit, AppModel::needsHelperText);
    hardware->engineSide.setHelperAvailable(false);
    // Removing the files is what makes the state notInstalled; with files present and no answer it
    // becomes notResponding, and the banner would return.
    hardware->setFilesInstalled(false);
    model().engine().reassert();
    runTicks(3);
    ASSERT_EQ(model().helperState().kind(), HelperState::Kind::notInstalled);
    EXPECT_TRUE(model().engineState.get().lastError.has_value());
    EXPECT_EQ(banner(), std::nullopt);
}

// The error text the engine's own applies keep quiet about is shown when the user's change caused
// the failure, even though the helper is just as absent.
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

TEST_F(AppModelEngineErrors, WhileApprovalIsMissingTheBannerSaysWhatToTurnOn) {
    approval->setStatus(LoginItemStatus::requiresApproval);
    startCharging();
    ASSERT_EQ(model().helperState().kind(), HelperState::Kind::needsApproval);
    model().setUpperLimit(70);
    settle();
    EXPECT_EQ(banner(), std::optional<std::string>(approvalText));

    model().errorMessage.set(std::nullopt);
    // This failure carries a prefix naming the action, while the limit change above shows the
    // approval text alone.
    model().setLowPowerMode(true);
    settle();
    EXPECT_EQ(banner(),
              std::optional<std::string>(std::string("Could not change Low Power Mode: ") + approvalText));
}

TEST_F(AppModelEngineErrors, ASessionThatFailsIsShownButNotRaisedAgainByTheTicksAfterIt) {
    startCharging();
    model().engine().startTopUp(60);
    settle();
    ASSERT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::failed);
    EXPECT_EQ(banner(), std::optional<std::string>(AppModel::needsHelperText));

    model().errorMessage.set(std::nullopt);
    runTicks(5);
    // The session must still be failed here; otherwise the empty banner could simply mean that the
    // failure had gone away.
    EXPECT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::failed);
    EXPECT_EQ(banner(), std::nullopt);

    // A second attempt fails again, and says so again.
    model().engine().startTopUp(60);
    settle();
    EXPECT_EQ(banner(), std::optional<std::string>(AppModel::needsHelperText));
}

TEST_F(AppModelEngineErrors, AnInstalledHelperThatDoesNotAnswerIsStillRaisedAsBefore) {
    hardware->setFilesInstalled(true);
    startCharging();
    // The state is notResponding only once the grace period has passed, so time is moved on before
    // the ticks that are checked.
    advance(AppModel::helperGracePeriod);
    runTicks(2);
    ASSERT_EQ(model().helperState().kind(), HelperState::Kind::notResponding);
    EXPECT_EQ(banner(), std::optional<std::string>(AppModel::needsHelperText));
    // Dismissal does not last in this state: two ticks later the same text is back, unlike for a
    // helper that is not installed.
    model().errorMessage.set(std::nullopt);
    runTicks(2);
    EXPECT_EQ(banner(), std::optional<std::string>(AppModel::needsHelperText));
}

// One model goes through the cases in turn, and each step starts from the hardware and settings
// the step before left behind.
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
    EXPECT_EQ(model().chargeTarget(), 80);

    // The applied limit is taken away first, so the answer has to come from the limit being
    // switched off and not from a band still held.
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
