// Checks of the update service: the request, joined callers and what a result records.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "Halvex/Updater/UpdateTexts.h"
#include "HalvexApp/UpdaterFixture.h"
#include "Platform/Dispatch/SerialQueue.h"

namespace halvex::test {
namespace {

using UpdaterCheck = UpdaterFixture;

// Drives one updater through its check and install calls with every outside service scripted. A
// check leaves its request in `http->requests`; `answer()` or `fail()` then completes it and
// drains the main queue, after which the tests compare the callback's result with `available`,
// `phase`, `lastCheck` and `lastFailure`. Collaborators are handed over when the updater is made,
// so tests that change the bundle, the worker or the system version call `restart()` afterwards.
// The defaults and the HTTP client stay the same across a restart.
TEST_F(UpdaterCheck, TheRequestAsksForTheLatestStableBuildAsJson) {
    // The base keeps its port and path, while its own query and fragment are dropped: `/a?b=c#d`
    // becomes `/a/v1/updates/latest`. A trailing slash, as in `/base/`, is not doubled.
    const std::pair<const char*, const char*> cases[] = {
        {"https://updates.test",
         "https://updates.test/v1/updates/latest?channel=stable&version=1.0.0&build=100"},
        {"https://updates.test/base/",
         "https://updates.test/base/v1/updates/latest?channel=stable&version=1.0.0&build=100"},
        {"https://127.0.0.1:8443/a?b=c#d",
         "https://127.0.0.1:8443/a/v1/updates/latest?channel=stable&version=1.0.0&build=100"},
    };
    bundle["CFBundleShortVersionString"] = "1.0.0";
    for (const auto& [base, expected] : cases) {
        SCOPED_TRACE(base);
        bundle["HXServerURL"] = base;
        restart();
        updater().check(true, {});
        // `back()` on an empty vector is undefined, so a missing request has to end the test here.
        // The list also grows over the cases, which is why the last entry is the one compared.
        ASSERT_FALSE(http->requests.empty());
        EXPECT_EQ(http->requests.back().url, expected);
        EXPECT_EQ(http->requests.back().timeoutSeconds, 20);
        EXPECT_EQ(http->requests.back().headers,
                  (std::vector<std::pair<std::string, std::string>>{{"Accept", "application/json"}}));
        answer(204);
    }
    // Unescaped, the `&` would end the version and start another query parameter. The space is
    // expected as `+` and the `&` as `%26`.
    bundle["CFBundleShortVersionString"] = "1.0 beta&x";
    restart();
    updater().check(true, {});
    EXPECT_EQ(http->requests.back().url.substr(http->requests.back().url.find('?')),
              "?channel=stable&version=1.0+beta%26x&build=100");
}

TEST_F(UpdaterCheck, AServiceAddressNoRequestCanBeMadeFromFailsTheCheck) {
    for (const char* base : {"http://updates.test", "not an address", "file:///etc/passwd", "https://"}) {
        SCOPED_TRACE(base);
        bundle["HXServerURL"] = base;
        restart();
        std::optional<UpdateCheckResult> result;
        updater().check(true, [&](const UpdateCheckResult& r) { result = r; });
        // There is no request to answer, so the test drains the queue itself to let the result
        // arrive. A callback that never ran would leave `result` empty, which does not equal the
        // expected failure.
        mainQueue->drain();
        EXPECT_EQ(result, UpdateCheckResult::failed(UpdateTexts::checkFailed));
        EXPECT_TRUE(http->requests.empty());
    }
}

TEST_F(UpdaterCheck, CallersOfARunningCheckJoinItAndHearItsResultOnce) {
    std::vector<UpdateCheckResult> first, second;
    updater().check(true, [&](const UpdateCheckResult& r) { first.push_back(r); });
    // The first argument differs from the running check's, and the call must still join it instead
    // of sending a second request.
    updater().check(false, [&](const UpdateCheckResult& r) { second.push_back(r); });
    EXPECT_EQ(http->requests.size(), 1u);
    answer(200, offer(101));
    ASSERT_EQ(first.size(), 1u);
    // `first` is known to hold one result, so equality also proves that the second caller heard
    // exactly one, and the same one.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0].kind, UpdateCheckResult::Kind::available);
    EXPECT_EQ(first[0].info->build, 101);
    updater().check(true, {});
    EXPECT_EQ(http->requests.size(), 2u) << "a finished check is not joined";
}

TEST_F(UpdaterCheck, WhileAnUpdateDownloadsACheckAnswersItWithoutARequest) {
    updater().check(true, {});
    answer(200, offer(101));
    for (const auto& phase : {UpdatePhase::downloading(0.5), UpdatePhase::installing()}) {
        updater().phase.set(phase);
        std::optional<UpdateCheckResult> result;
        updater().check(true, [&](const UpdateCheckResult& r) { result = r; });
        // Nothing is drained before this line: the callback has to run within `check()` itself,
        // with the offer of build 101 already held.
        EXPECT_EQ(result, UpdateCheckResult::available(*updater().available.get()));
        EXPECT_EQ(http->requests.size(), 1u);
    }
    // A success while busy leaves the offer and the phase alone.
    updater().phase.set(UpdatePhase::downloading(0.5));
    // With the offer removed, a check has nothing in `available` to hand back. The 204 that
    // follows would reset an idle or failed updater to idle, but must not disturb a running
    // download.
    updater().available.set(std::nullopt);
    updater().check(true, {});
    answer(204);
    EXPECT_EQ(updater().phase.get(), UpdatePhase::downloading(0.5));
}

TEST_F(UpdaterCheck, AnOfferAndThePhaseFollowWhatTheServiceFinds) {
    updater().check(true, {});
    answer(200, offer(101));
    // Set by hand, as no install runs in this test. It gives the next answers a phase other than
    // idle, so that a reset can be told from a phase left alone.
    updater().phase.set(UpdatePhase::failed("The download failed."));

    // The same build again keeps the failed phase, so "Try Again" stays.
    updater().check(true, {});
    answer(200, offer(101));
    EXPECT_EQ(updater().phase.get(), UpdatePhase::failed("The download failed."));

    // Another build resets it.
    updater().check(true, {});
    answer(200, offer(102));
    EXPECT_EQ(updater().phase.get(), UpdatePhase::idle());
    EXPECT_EQ(updater().available.get()->build, 102);

    // A withdrawn update leaves nothing offered.
    updater().phase.set(UpdatePhase::failed("The download failed."));
    updater().check(true, {});
    answer(204);
    EXPECT_EQ(updater().available.get(), std::nullopt);
    EXPECT_EQ(updater().phase.get(), UpdatePhase::idle());
}

TEST_F(UpdaterCheck, AFailureKeepsTheOfferAndThePhase) {
    updater().check(true, {});
    answer(200, offer(101));
    // A 204 would clear both this phase and the offer; an unanswered connection says nothing about
    // the update, so both must survive it.
    updater().phase.set(UpdatePhase::failed("The download is corrupted."));
    const auto before = updater().lastCheck.get();
    updater().check(true, {});
    fail(UrlError::cannotConnectToHost);
    EXPECT_EQ(updater().available.get()->build, 101);
    EXPECT_EQ(updater().phase.get(), UpdatePhase::failed("The download is corrupted."));
    EXPECT_EQ(updater().lastCheck.get(), before);
    EXPECT_EQ(updater().lastFailure.get()->message, "Couldn't reach the update server.");
}

TEST_F(UpdaterCheck, OfflineAHostThatCannotBeReachedReadsAsOffline) {
    updater().start();
    // `report()` calls the stored callback directly, so no drain is needed. The callback has to be
    // in place first, since calling an empty `std::function` throws; hence `start()` comes before.
    pathMonitor->report(false);
    updater().check(true, {});
    fail(UrlError::cannotFindHost);
    EXPECT_EQ(updater().lastFailure.get()->message,
              "Couldn't check for updates because this Mac is offline.");
}

TEST_F(UpdaterCheck, InstallRunsOnlyForAnOfferAndNeverTwiceAtOnce) {
    updater().install();
    EXPECT_TRUE(installer->runs.empty()) << "installed without an offer";
    updater().check(true, {});
    answer(200, offer(101));
    updater().install();
    // `RecordingInstaller::run` reports `downloading(0)` before it returns, so this second call
    // meets an updater that is already busy and must add no run.
    updater().install();
    ASSERT_EQ(installer->runs.size(), 1u);
    EXPECT_EQ(installer->runs[0].build, 101);
    EXPECT_EQ(updater().phase.get(), UpdatePhase::downloading(0));
    // Ending the run as failed frees the updater for another install. Because the offer is kept,
    // the next `install()` needs no new check.
    installer->report(UpdatePhase::failed("The download failed."));
    EXPECT_EQ(updater().available.get()->build, 101) << "a failed install keeps the offer";
    updater().install();
    EXPECT_EQ(installer->runs.size(), 2u) << "Try Again runs the pipeline anew";
    installer->report = {};  // a running pipeline holds the updater until it ends
}

TEST_F(UpdaterCheck, AnUpdaterGoneBeforeTheAnswerRecordsNothing) {
    bool called = false;
    updater().check(true, [&](const UpdateCheckResult&) { called = true; });
    // Replaces the updater while its request is still open, dropping the fixture's hold on the old
    // one. The answer below belongs to that old request.
    restart();
    answer(200, offer(101));
    EXPECT_FALSE(called);
    // Both updaters share `defaults`, so a date written on behalf of the old one would show here.
    EXPECT_FALSE(defaults.contains(Updater::lastCheckKey));
}

// The system's version comes from a tool that may hang: a check that waited for it held the
// main thread.
TEST_F(UpdaterCheck, TheSystemVersionIsReadOffTheMainThreadBeforeTheRequestLeaves) {
    std::promise<void> answered;
    const std::shared_future<void> toolAnswers = answered.get_future().share();
    // Atomic because the worker thread writes it while the test's thread reads it.
    std::atomic<bool> onMainThread = false;
    const auto mainThread = std::this_thread::get_id();
    systemVersion = [&] {
        onMainThread = std::this_thread::get_id() == mainThread;
        // Long enough that a check waiting for it shows, short enough that it ends.
        toolAnswers.wait_for(std::chrono::seconds(10));
        return SystemVersion{13, 0, 0};
    };
    const auto queue = std::make_shared<SerialQueue>("com.halvex.test.updater");
    // The fixture's inline queue would run the version reader on the calling thread. The real
    // queue and the reader must both be set before `restart()`, which passes them to the new
    // updater.
    worker = queue;
    restart();
    std::optional<UpdateCheckResult> result;
    updater().check(true, [&](const UpdateCheckResult& r) { result = r; });
    EXPECT_TRUE(http->requests.empty()) << "the check waited for the system's version";
    EXPECT_TRUE(updater().isChecking.get());
    // Releases the reader. The flush then lets the worker finish, so the thread flag and the
    // request can be examined.
    answered.set_value();
    queue->flush();
    EXPECT_FALSE(onMainThread);
    ASSERT_EQ(http->requests.size(), 1u);
    // The answer is judged by the version read.
    answer(200, offer(101, R"(, "min_os": "14.0")"));
    ASSERT_TRUE(result);
    // Build 101 is higher than the installed 100, but it needs system 14.0 and the reader returned
    // 13.0.0, so it is not offered. The fixture's default of 15.0.0 would have allowed it.
    EXPECT_EQ(result->kind, UpdateCheckResult::Kind::upToDate);
}

}  // namespace
}  // namespace halvex::test
