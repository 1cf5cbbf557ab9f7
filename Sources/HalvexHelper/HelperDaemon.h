#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperReply.h"
#include "HalvexCore/HelperProtocol/HelperRequest.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "HalvexHelper/HelperAdapterCut.h"
#include "HalvexHelper/HelperCommands.h"
#include "HalvexHelper/HelperNativeLimit.h"
#include "HalvexHelper/HelperPlatform.h"
#include "HalvexHelper/HelperServer.h"
#include "HalvexHelper/HelperSleep.h"
#include "HalvexHelper/SMCAccess.h"
#include "Platform/Clock.h"
#include "Platform/Date.h"
#include "Platform/Dispatch/ConcurrentQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Dispatch/SignalSource.h"
#include "Platform/Dispatch/TimerSource.h"

namespace halvex {

/// The root daemon: serves the protocol on its socket, performs the privileged commands
/// and undoes its adapter cut and sleep switch when the application goes quiet or the
/// daemon is stopped. Clock, sleeper, SMC and platform come in from outside, so the same
/// object runs in the real process and, on a manual clock, inside a test.
class HelperDaemon {
public:
    /// How often the watchdog looks at the heartbeat.
    static constexpr double watchdogInterval = 10;
    /// Silence after which the watchdog releases an adapter cut.
    static constexpr double adapterCutGrace = 90;
    /// Silence after which the watchdog re-enables system sleep.
    static constexpr double sleepGrace = 300;
    /// Delay between a `shutdown` request's reply and the shutdown, and between the
    /// shutdown and the exit.
    static constexpr double shutdownDelay = 0.2;

    struct Options {
        /// Handle SIGTERM and SIGINT (which the caller has blocked in every thread).
        bool watchSignals = false;
        /// Ends the process; called once, `shutdownDelay` after the shutdown began.
        std::function<void()> exit = [] {};
    };

    /// Without an SMC connection the daemon serves every command that needs no SMC, and
    /// `smc` tries to open one again on the next SMC command or watchdog pass.
    HelperDaemon(std::shared_ptr<Clock> clock, std::shared_ptr<Sleeper> sleeper,
                 std::shared_ptr<SMCAccess> smc, HelperPlatform platform, Options options);
    /// Stops serving and waits for the work in flight.
    ~HelperDaemon();
    HelperDaemon(const HelperDaemon&) = delete;
    HelperDaemon& operator=(const HelperDaemon&) = delete;

    /// The start-up sequence: clears a stale cut, watches signals, starts the watchdog,
    /// sets up the socket, adopts or drops the sleep marker and starts accepting. Throws
    /// HelperStartupError when the socket cannot be set up.
    void start();

    /// Runs one command and builds its reply; never throws.
    HelperReply process(const HelperRequest& request) { return commands_->process(request); }
    /// The status record that `status` replies with.
    HelperStatus currentStatus();

    /// Begins the stop from any thread, without waiting behind queued work: stops
    /// accepting and removes the socket (which abandons replies still going out), drops
    /// the commands still queued, cuts short a running poll, and puts the shutdown on the
    /// operations queue next. Runs once.
    void requestStop(const std::string& reason);
    /// Undoes the cut and the sleep switch, removes the socket and schedules the exit;
    /// runs once, on the operations queue.
    void shutdown(const std::string& reason);

    bool isShuttingDown() const { return shuttingDown_.load(); }
    bool adapterCutHeld() const { return adapterCut_.isHeld(); }
    bool sleepDisabledByHelper() const { return sleep_.isDisabledByHelper(); }
    std::optional<Date> lastHeartbeat() const;

    /// Waits until the operations and control queues have run everything ready or due
    /// by the clock (a manual clock's timers included). For tests.
    void waitUntilIdle();

private:
    void installSignalHandlers();
    void startWatchdog();
    void watchdogTick();
    /// Runs a decoded request on its queue, stamps the heartbeat and replies.
    void route(HelperRequest request, std::shared_ptr<HelperConnection> connection);

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Sleeper> sleeper_;
    std::shared_ptr<SMCAccess> smc_;
    HelperPlatform platform_;
    Options options_;
    const Date startedAt_;

    HelperAdapterCut adapterCut_;
    HelperSleep sleep_;
    HelperNativeLimit nativeLimit_;

    mutable std::mutex heartbeatMutex_;
    std::optional<Date> lastHeartbeat_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> shuttingDown_{false};

    std::unique_ptr<HelperCommands> commands_;
    std::unique_ptr<HelperServer> server_;

    // Destroyed in reverse order, before everything above: each queue finishes the work it
    // holds (which may still post to the queues declared before it) and joins its threads.
    // The exit queue also takes the stop signals, which must not wait behind commands.
    SerialQueue exitQueue_;
    SerialQueue opsQueue_;
    SerialQueue controlQueue_;
    ConcurrentQueue ioQueue_;
    SerialQueue acceptQueue_;

    // These post to the operations queue, so they go before it.
    std::unique_ptr<TimerSource> watchdog_;
    std::vector<std::unique_ptr<SignalSource>> signalSources_;
};

}  // namespace halvex
