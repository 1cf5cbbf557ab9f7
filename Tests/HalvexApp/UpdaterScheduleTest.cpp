// The updater's schedule of automatic checks, on a manual clock.
#include "HalvexApp/UpdaterFixture.h"

namespace halvex::test {
namespace {

using UpdaterSchedule = UpdaterFixture;

// Steps the updater through its automatic checks without real waiting. `start()` sets `nextCheck`;
// `runPlannedCheck()` moves the clock to that date and requires exactly one new request;
// `answer()` or `fail()` ends the check, and the next date is planned from there. The clock stands
// still between request and answer, so expected dates are plain sums in seconds: 3 after a start,
// 21600 after a success, and a growing wait after failures. What is kept in `defaults` outlives a
// restart.
TEST_F(UpdaterSchedule, FirstStartChecksAfterThreeSecondsThenSixHoursAfterASuccess) {
    updater().start();
    EXPECT_EQ(updater().nextCheck.get(), start + 3);
    runFor(2.9);
    EXPECT_TRUE(http->requests.empty());
    runPlannedCheck();
    EXPECT_TRUE(updater().isChecking.get());
    answer(204);
    EXPECT_FALSE(updater().isChecking.get());
    EXPECT_EQ(updater().lastCheck.get(), start + 3);
    EXPECT_EQ(defaults.dateValue(Updater::lastCheckKey), start + 3);
    EXPECT_EQ(updater().nextCheck.get(), start + 3 + 21600);
}

TEST_F(UpdaterSchedule, EveryStartChecksAfterThreeSecondsWhateverTheLastCheck) {
    // By the six-hour rule this check would be due at start + 18000, yet starting the updater
    // still plans one at start + 3.
    defaults.setDate(Updater::lastCheckKey, start - 3600);
    updater().start();
    EXPECT_EQ(updater().lastCheck.get(), start - 3600);
    EXPECT_EQ(updater().nextCheck.get(), start + 3);
}

TEST_F(UpdaterSchedule, AStoredLastCheckThatIsNotADateIsAbsent) {
    defaults.setString(Updater::lastCheckKey, "yesterday");
    EXPECT_EQ(updater().lastCheck.get(), std::nullopt);
    // A missing last check counts as the distant past, so the due date lies long behind the clock
    // and a check is overdue.
    EXPECT_EQ(updater().dueDate(), Date::distantPast() + 21600);
}

TEST_F(UpdaterSchedule, FailuresBackOffAndKeepTheStartOfTheirRun) {
    updater().start();
    // Seconds to wait after the first, second and later failures: 5 minutes, 15 minutes, 1 hour,
    // then 3 hours for each one after that.
    const double expected[] = {300, 900, 3600, 10800, 10800, 10800};
    Date first{};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        runPlannedCheck();
        const Date failedAt = clock->now();
        if (i == 0) first = failedAt;
        answer(500);
        ASSERT_TRUE(updater().lastFailure.get());
        EXPECT_EQ(updater().lastFailure.get()->message, "The update server returned an error (HTTP 500).");
        EXPECT_EQ(updater().lastFailure.get()->date, failedAt);
        // `date` moves with each failure while `since` stays. The second failure comes at start +
        // 303, but its run still began at start + 3.
        EXPECT_EQ(updater().lastFailure.get()->since, first);
        EXPECT_EQ(defaults.dateValue(Updater::failingSinceKey), first);
        EXPECT_EQ(updater().nextCheck.get(), failedAt + expected[i]);
    }
}

TEST_F(UpdaterSchedule, ARunOfFailuresCarriesItsStartAcrossARestartAndBacksOffAfresh) {
    updater().start();
    runPlannedCheck();
    answer(503);
    runPlannedCheck();
    answer(503);
    EXPECT_EQ(plannedIn(), 900);

    // The failure itself and the count behind the waits live in the updater and are lost here; the
    // start of the run is in `defaults` and remains.
    restart();
    EXPECT_EQ(updater().lastFailure.get(), std::nullopt);
    updater().start();
    runPlannedCheck();
    fail(UrlError::timedOut);
    ASSERT_TRUE(updater().lastFailure.get());
    EXPECT_EQ(updater().lastFailure.get()->since, start + 3);
    EXPECT_EQ(updater().lastFailure.get()->message, "The update server didn't respond in time.");
    // A third failure in one session would wait 3600. This one is the first since the restart, so
    // the wait begins again at 300, although `since` still names start + 3.
    EXPECT_EQ(plannedIn(), 300);
}

TEST_F(UpdaterSchedule, ASuccessAfterFailuresClearsTheRun) {
    updater().start();
    runPlannedCheck();
    answer(500);
    // Set by hand to show that a success also brings back a dismissed notice for any later run of
    // failures.
    updater().staleNoticeDismissed.set(true);
    runPlannedCheck();
    answer(204);
    EXPECT_EQ(updater().lastFailure.get(), std::nullopt);
    EXPECT_FALSE(updater().staleNoticeDismissed.get());
    EXPECT_FALSE(defaults.contains(Updater::failingSinceKey));
    EXPECT_EQ(updater().consecutiveFailures(), 0);
    EXPECT_EQ(plannedIn(), 21600);
}

TEST_F(UpdaterSchedule, AWakeRunsAnOverdueCheckFifteenSecondsLaterAndKeepsALaterOne) {
    struct Case {
        double lastCheckAgo;
        double expectedIn;
    };
    // Due 1 h ago (09:00 at 10:00): 15 s after waking. Due in 2 h: unchanged.
    for (const auto& c : {Case{21600 + 3600, 15}, Case{21600 - 7200, 7200}}) {
        SCOPED_TRACE(c.lastCheckAgo);
        // Stored before `restart()` so that the new updater reads it. In the first case the due
        // date is an hour behind the clock, in the second 7200 seconds ahead.
        defaults.setDate(Updater::lastCheckKey, clock->now() - c.lastCheckAgo);
        restart();
        updater().start();
        wake();
        // Runs what the wake queued without moving the clock, so the check planned 3 seconds after
        // the start cannot fall due. The wake replaces that plan in both cases.
        mainQueue->drain();
        EXPECT_EQ(plannedIn(), c.expectedIn);
    }
}

TEST_F(UpdaterSchedule, TheNetworkComingBackRetriesAFailureAfterFiveSeconds) {
    updater().start();
    runPlannedCheck();
    answer(500);
    const auto planned = updater().nextCheck.get();
    pathMonitor->report(true);  // online while online: nothing
    pathMonitor->report(false);
    EXPECT_EQ(updater().nextCheck.get(), planned);
    // Stays short of the 300 seconds planned after the failure. The return of the network then
    // cuts the remaining 240 seconds to 5.
    runFor(60);
    pathMonitor->report(true);
    EXPECT_EQ(plannedIn(), 5);
}

TEST_F(UpdaterSchedule, TheNetworkComingBackWithoutAFailureKeepsTheSchedule) {
    updater().start();
    runPlannedCheck();
    answer(204);
    pathMonitor->report(false);
    pathMonitor->report(true);
    // With no failure to retry, going offline and back leaves the six hours after the success
    // untouched.
    EXPECT_EQ(plannedIn(), 21600);
}

TEST_F(UpdaterSchedule, TurningAutomaticChecksOffCancelsThePlanAndOnPlansTheDueCheck) {
    updater().setAutomatic(false);
    EXPECT_EQ(updater().nextCheck.get(), std::nullopt);  // before start: nothing planned
    updater().setAutomatic(true);
    EXPECT_EQ(updater().nextCheck.get(), std::nullopt);

    updater().start();
    updater().setAutomatic(false);
    EXPECT_EQ(updater().nextCheck.get(), std::nullopt);
    // Passes the date 3 seconds after the start at which the cancelled check would have run.
    runFor(10);
    EXPECT_TRUE(http->requests.empty()) << "the cancelled plan still ran";

    // Never checked: due at once. After a success: six hours after it.
    updater().setAutomatic(true);
    EXPECT_EQ(updater().nextCheck.get(), clock->now());
    runPlannedCheck();
    answer(204);
    const Date checked = clock->now();
    updater().setAutomatic(false);
    runFor(100);
    updater().setAutomatic(true);
    // Counted from the last success, not from switching back on: 100 seconds have gone by, so
    // 21500 remain.
    EXPECT_EQ(updater().nextCheck.get(), checked + 21600);
}

TEST_F(UpdaterSchedule, WithoutAUsableKeyNothingIsPlannedAndEveryCheckIsUnavailable) {
    // One key is absent, one is not Base64, one encodes 31 bytes and one has a line break inside
    // its text.
    const std::optional<std::string> keys[] = {
        std::nullopt,
        "not base64!",
        std::string(Base64::encode(std::vector<std::uint8_t>(31, 7))),
        "AAAAAAAAAAAAAAAAAAAAAAAA\nAAAAAAAAAAAAAAAAAAA=",
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.value_or("(none)"));
        if (key) {
            bundle["HXUpdatePublicKey"] = *key;
        } else {
            // The fixture's constructor puts a usable key in the bundle, so the case without one
            // has to remove it.
            bundle.erase("HXUpdatePublicKey");
        }
        restart();
        updater().start();
        EXPECT_EQ(updater().nextCheck.get(), std::nullopt);
        std::optional<UpdateCheckResult> result;
        updater().check(true, [&](const UpdateCheckResult& r) { result = r; });
        EXPECT_EQ(result, UpdateCheckResult::unavailable());
        EXPECT_FALSE(updater().isChecking.get());
        // Longer than both the 3 seconds after a start and the 21600 after a check, so a plan of
        // either kind would have sent a request by now.
        runFor(30000);
        EXPECT_TRUE(http->requests.empty());
    }
}

}  // namespace
}  // namespace halvex::test
