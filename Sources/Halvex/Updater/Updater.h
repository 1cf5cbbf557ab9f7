#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Model/AutomaticUpdates.h"
#include "Halvex/Updater/BundleInfo.h"
#include "Halvex/Updater/SystemVersion.h"
#include "Platform/Clock.h"
#include "Platform/Dispatch/ContinuousTimer.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/NetworkPathMonitor.h"
#include "Platform/UserDefaults.h"

namespace halvex {

class UpdateInstaller;

/// Learns from the update service whether a newer build exists, on a schedule of
/// its own (3 s after start, 6 h after a success, backing off after failures, soon
/// after a wake or a reconnect) and on request, and publishes what it found. Main
/// thread only; made with `std::make_shared`, since its callbacks hold it weakly.
class Updater final : public AutomaticUpdates, public std::enable_shared_from_this<Updater> {
public:
    static constexpr char lastCheckKey[] = "updates.lastCheck";
    static constexpr char failingSinceKey[] = "updates.failingSince";
    static constexpr double checkInterval = 21600;
    static constexpr double firstCheckDelay = 3;
    static constexpr double afterWakeDelay = 15;
    static constexpr double afterReconnectDelay = 5;

    struct Collaborators {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<MainQueue> mainQueue;
        UserDefaults* defaults = nullptr;
        std::shared_ptr<HttpClient> http;
        /// Plans the automatic checks; its work runs on the main queue.
        std::shared_ptr<ContinuousTimer> timer;
        std::shared_ptr<NetworkPathMonitor> pathMonitor;
        /// Subscribes to the system's wake announcements (on any thread); the token
        /// keeps the subscription.
        std::function<std::shared_ptr<void>(std::function<void()> didWake)> observeWake;
        BundleInfo bundleInfo;
        /// May wait for a tool: called on `worker`, which then sends the check's request.
        std::function<SystemVersion()> systemVersion;
        /// Downloads, verifies and installs; none leaves `install()` without effect.
        std::shared_ptr<UpdateInstaller> installer;
        /// Where the system's version is read for a check; the shared concurrent queue when
        /// none is given.
        std::shared_ptr<DispatchQueue> worker;
    };

    explicit Updater(Collaborators collaborators);
    ~Updater() override;

    bool automatic() const override { return automatic_; }
    void setAutomatic(bool on) override;
    void start() override;
    void check(bool userInitiated, std::function<void(const UpdateCheckResult&)> completion) override;
    void install() override;

    /// When the next automatic check is due by the record of past checks.
    Date dueDate() const;
    bool started() const { return started_; }
    /// Checks that failed in a row in this run.
    int consecutiveFailures() const { return consecutiveFailures_; }
    bool hasUsableSigningKey() const;

private:
    void reschedule(std::optional<Date> at);
    void rescheduleAfterWake();
    void networkChanged(bool online);
    void startCheck();
    void fetchLatest(std::function<void(UpdateCheckResult)> done);
    void request(const std::string& url, const SystemVersion& system,
                 std::function<void(UpdateCheckResult)> done);
    void finish(const UpdateCheckResult& result);
    void recordFailure(const std::string& message, Date now);
    void recordSuccess(const UpdateCheckResult& result, Date now);

    Collaborators c_;
    bool automatic_ = true;
    bool started_ = false;
    bool checking_ = false;
    std::vector<std::function<void(const UpdateCheckResult&)>> waiting_;
    ContinuousTimer::Token scheduleTask_;
    int consecutiveFailures_ = 0;
    std::shared_ptr<void> wakeObserver_;
    bool online_ = true;
    bool installing_ = false;
};

}  // namespace halvex
