#include "HalvexHelper/HelperDaemon.h"

#include <unistd.h>

#include <csignal>

#include "HalvexCore/HelperProtocol/HelperProtocolInfo.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexCore/Version/HalvexVersion.h"
#include "HalvexHelper/PrivateRunFolder.h"
#include "HalvexHelper/RunFolderEntry.h"
#include "Platform/Dispatch/QueueLabels.h"

namespace halvex {
namespace {

/// A handle on a queue that the daemon owns and that outlives every source given it.
std::shared_ptr<DispatchQueue> borrowed(DispatchQueue& queue) {
    return std::shared_ptr<DispatchQueue>(std::shared_ptr<DispatchQueue>(), &queue);
}

}  // namespace

HelperDaemon::HelperDaemon(std::shared_ptr<Clock> clock, std::shared_ptr<Sleeper> sleeper,
                           std::shared_ptr<SMCAccess> smc, HelperPlatform platform, Options options)
    : clock_(std::move(clock)),
      sleeper_(std::move(sleeper)),
      smc_(std::move(smc)),
      platform_(std::move(platform)),
      options_(std::move(options)),
      startedAt_(clock_->now()),
      adapterCut_(smc_, platform_.adapter, sleeper_),
      sleep_(platform_.pmset),
      nativeLimit_(platform_.nativeLimit, sleeper_),
      exitQueue_("com.halvex.helper.exit", clock_),
      opsQueue_(QueueLabels::helperOps, clock_),
      controlQueue_(QueueLabels::helperControl, clock_),
      ioQueue_(QueueLabels::helperIO, clock_),
      acceptQueue_(QueueLabels::helperAccept, clock_) {
    commands_ = std::make_unique<HelperCommands>(HelperCommands::Context{
        *smc_, adapterCut_, sleep_, nativeLimit_, [this] { return currentStatus(); },
        [this] { exitQueue_.asyncAfter(shutdownDelay, [this] { requestStop("requested by app"); }); }});
    server_ = std::make_unique<HelperServer>(
        clock_, sleeper_, acceptQueue_, ioQueue_, platform_.consoleUser,
        [this](HelperRequest request, std::shared_ptr<HelperConnection> connection) {
            route(std::move(request), std::move(connection));
        });
}

HelperDaemon::~HelperDaemon() {
    server_->stop();
    signalSources_.clear();
    watchdog_.reset();
    // The queues now finish their work and join, in reverse order of declaration.
}

void HelperDaemon::start() {
    HXLog::file("helper starting (version " + std::string(HalvexVersion::string) + ", protocol " +
                std::to_string(HelperProtocolInfo::version) + ", pid " + std::to_string(::getpid()) + ")");
    adapterCut_.releaseAdapterCutAtStartup();
    // Without the SMC now, the clean-up runs once it can be opened.
    if (!smc_->get()) smc_->onLateOpen([this] { adapterCut_.releaseAdapterCutAtStartup(); });
    if (options_.watchSignals) installSignalHandlers();
    startWatchdog();
    // What earlier runs kept aside in the run folder goes now, but for root's own things.
    if (const RunFolderEntry runFolder(HelperServer::socketPath()); runFolder.valid())
        PrivateRunFolder::finishKept(runFolder.folder(), runFolder.folderPath());
    server_->startSocket();
    sleep_.recoverSleepState();
    server_->startAccepting();
}

void HelperDaemon::installSignalHandlers() {
    // The signals are blocked in every thread (main() does it before any thread starts)
    // and read here through a descriptor: Linux would discard an ignored one. They are
    // taken on the exit queue: a service manager kills a daemon that does not end soon,
    // and the commands queued on the operations queue could take minutes.
    for (const int signal : {SIGTERM, SIGINT}) {
        signalSources_.push_back(std::make_unique<SignalSource>(signal, borrowed(exitQueue_), [this, signal] {
            requestStop("signal " + std::to_string(signal));
        }));
    }
}

void HelperDaemon::startWatchdog() {
    watchdog_ = std::make_unique<TimerSource>(borrowed(opsQueue_), watchdogInterval, watchdogInterval,
                                              [this] { watchdogTick(); });
}

void HelperDaemon::watchdogTick() {
    // Each pass tries the SMC again if it could not be opened so far.
    smc_->get();
    const auto heartbeat = lastHeartbeat();
    // A cut is released only once the application has been heard and then gone quiet (a
    // stale cut was cleared at start anyway). Sleep adopted at start is handed back even
    // if no request ever comes: the silence counts from the start too.
    if (heartbeat && adapterCut_.isHeld() && clock_->now() - *heartbeat > adapterCutGrace) {
        HXLog::file("watchdog: releasing adapter cut after missing heartbeats");
        adapterCut_.releaseAdapterCut();
    }
    const double silence = clock_->now() - heartbeat.value_or(startedAt_);
    if (sleep_.isDisabledByHelper() && silence > sleepGrace) {
        HXLog::file("watchdog: restoring sleep after missing heartbeats");
        try {
            sleep_.setSleepDisabled(false);
        } catch (const std::exception&) {
            // The flag stays set, so the next tick tries again.
        }
    }
}

std::optional<Date> HelperDaemon::lastHeartbeat() const {
    std::lock_guard lock(heartbeatMutex_);
    return lastHeartbeat_;
}

HelperStatus HelperDaemon::currentStatus() {
    const MCLStatus native = nativeLimit_.status();
    return HelperStatus(std::string(HalvexVersion::string), ::getpid(), adapterCut_.isHeld(),
                        sleep_.isDisabledByHelper(), native.enabled, native.appliedLimit,
                        native.supported ? "nativeMCL" : "smc", startedAt_, lastHeartbeat(),
                        HelperProtocolInfo::version);
}

void HelperDaemon::route(HelperRequest request, std::shared_ptr<HelperConnection> connection) {
    DispatchQueue& queue = HelperCommands::isControlCommand(request.command)
                               ? static_cast<DispatchQueue&>(controlQueue_)
                               : static_cast<DispatchQueue&>(opsQueue_);
    queue.async([this, request = std::move(request), connection = std::move(connection)] {
        // Once a stop has begun, queued commands are dropped unanswered.
        if (stopRequested_) {
            connection->closeWithoutReply();
            return;
        }
        // The stamp carries the time this request's handling began; it is written on the
        // operations queue, after any operation already running there.
        const Date began = clock_->now();
        opsQueue_.async([this, began] {
            std::lock_guard lock(heartbeatMutex_);
            lastHeartbeat_ = began;
        });
        server_->reply(connection, process(request));
    });
}

void HelperDaemon::requestStop(const std::string& reason) {
    if (stopRequested_.exchange(true)) return;
    server_->stop();
    nativeLimit_.cancel();
    opsQueue_.async([this, reason] { shutdown(reason); });
}

void HelperDaemon::shutdown(const std::string& reason) {
    if (shuttingDown_.exchange(true)) return;
    stopRequested_ = true;
    HXLog::file("helper shutting down: " + reason);
    if (adapterCut_.isHeld()) adapterCut_.releaseAdapterCut();
    if (sleep_.isDisabledByHelper()) {
        try {
            sleep_.setSleepDisabled(false);
        } catch (const std::exception&) {
            // Nothing more can be done on the way out; the marker lets the next start adopt it.
        }
    }
    server_->stop();
    exitQueue_.asyncAfter(shutdownDelay, [this] { options_.exit(); });
}

void HelperDaemon::waitUntilIdle() {
    exitQueue_.flush();
    controlQueue_.flush();
    opsQueue_.flush();
    controlQueue_.flush();
    exitQueue_.flush();
    opsQueue_.flush();
}

}  // namespace halvex
