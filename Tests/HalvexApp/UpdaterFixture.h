#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Halvex/Updater/UpdateInstaller.h"
#include "Halvex/Updater/Updater.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Support/App/ScriptedBundleInfo.h"
#include "Support/App/UpdateSigningKeys.h"
#include "Support/InlineQueue.h"
#include "Support/ScriptedHttpClient.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// A path monitor whose reports the test makes.
class ScriptedPathMonitor final : public NetworkPathMonitor {
public:
    void start(std::shared_ptr<DispatchQueue>, std::function<void(bool)> report) override {
        report_ = std::move(report);
    }
    void report(bool online) { report_(online); }

private:
    std::function<void(bool)> report_;
};

/// An installer that records the builds it was asked for and reports what the test says.
class RecordingInstaller final : public UpdateInstaller {
public:
    void run(const UpdateInfo& info, std::function<void(UpdatePhase)> phase) override {
        runs.push_back(info);
        report = std::move(phase);
        report(UpdatePhase::downloading(0));
    }
    std::vector<UpdateInfo> runs;
    std::function<void(UpdatePhase)> report;
};

/// An updater on a manual clock and a drained main queue, with a scripted service,
/// path monitor and wake announcements, and a bundle that trusts a test key.
class UpdaterFixture : public ::testing::Test {
protected:
    static constexpr Date start{800000000.0};

    UpdaterFixture() {
        bundle["CFBundleShortVersionString"] = "1.0.0";
        bundle["CFBundleVersion"] = "100";
        bundle["HXServerURL"] = "https://updates.test";
        bundle["HXUpdatePublicKey"] = keys.publicKeyBase64();
    }

    /// A new updater over the same defaults, as after a restart of the application.
    std::shared_ptr<Updater> makeUpdater() {
        return std::make_shared<Updater>(Updater::Collaborators{
            .clock = clock,
            .mainQueue = mainQueue,
            .defaults = &defaults,
            .http = httpClient,
            .timer = std::make_shared<QueueContinuousTimer>(mainQueue),
            .pathMonitor = pathMonitor,
            .observeWake =
                [this](std::function<void()> didWake) {
                    wake = std::move(didWake);
                    return std::make_shared<int>(0);
                },
            .bundleInfo = scriptedBundleInfo(bundle),
            .systemVersion = systemVersion,
            .installer = installer,
            .worker = worker,
        });
    }

    Updater& updater() {
        if (!updater_) updater_ = makeUpdater();
        return *updater_;
    }
    void restart() { updater_ = makeUpdater(); }

    /// Moves the clock to `date` and runs what fell due.
    void runUntil(Date date) {
        clock->set(date);
        mainQueue->drain();
    }
    void runFor(double seconds) { runUntil(clock->now() + seconds); }
    /// Runs the planned check; fails the test when none is planned.
    void runPlannedCheck() {
        ASSERT_TRUE(updater().nextCheck.get().has_value());
        const auto before = http->requests.size();
        runUntil(*updater().nextCheck.get());
        ASSERT_EQ(http->requests.size(), before + 1) << "the planned check sent no request";
    }
    void answer(long status, std::string body = {}) {
        http->answer(HttpResponse{.error = std::nullopt, .status = status, .body = std::move(body)});
        mainQueue->drain();
    }
    void fail(UrlError error) {
        http->answer(HttpResponse{.error = error, .status = 0, .body = {}});
        mainQueue->drain();
    }
    /// The service's description of `build`.
    static std::string offer(long build, const std::string& extra = {}) {
        return R"({"version": "2.0.0", "build": )" + std::to_string(build) +
               R"(, "url": "https://updates.test/a.zip", "size": 10, "sha256": "00", "signature": "AA==")" +
               extra + "}";
    }
    double plannedIn() const { return *updater_->nextCheck.get() - clock->now(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(start);
    std::shared_ptr<DrainedMainQueue> mainQueue = std::make_shared<DrainedMainQueue>(clock);
    TempDirectory folder;
    UserDefaults defaults{folder.path()};
    std::shared_ptr<ScriptedHttpClient> http = std::make_shared<ScriptedHttpClient>(mainQueue);
    /// The client the next updater is made with.
    std::shared_ptr<HttpClient> httpClient = http;
    std::shared_ptr<RecordingInstaller> installer = std::make_shared<RecordingInstaller>();
    std::shared_ptr<ScriptedPathMonitor> pathMonitor = std::make_shared<ScriptedPathMonitor>();
    std::function<void()> wake;
    /// What the next updater learns of the system, and where it asks.
    std::function<SystemVersion()> systemVersion = [] { return SystemVersion{15, 0, 0}; };
    std::shared_ptr<DispatchQueue> worker = std::make_shared<InlineQueue>();
    UpdateSigningKeys keys;
    std::map<std::string, std::string> bundle;

private:
    std::shared_ptr<Updater> updater_;
};

}  // namespace halvex::test
