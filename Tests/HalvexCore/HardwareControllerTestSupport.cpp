/*
 * Gives controller tests a world they can script: a native limit whose changes show late, a
 * sleeper that moves a manual clock instead of waiting, and a rig that ties both to a daemon.
 * Requests that reach the rig's daemon go to carryOut, which sends SMC writes through the daemon's
 * own connection and native requests to the limit the controller also reads. The limit and the
 * sleeper guard their changing state with a mutex, so the daemon's handler and the test may use
 * them from different threads.
 */
#include "HardwareControllerTestSupport.h"

#include "HalvexCore/Hardware/SystemNativeLimitControl.h"
#include "HalvexCore/MCL/MCLClient.h"
#include "HalvexCore/MCL/MCLError.h"

namespace halvex::test {

MCLStatus ScriptedNativeLimitControl::status() {
    std::lock_guard lock(mutex_);
    ++statusReads_;
    // The count is tested before it is lowered, so a delay of 2 gives two reads of the old state
    // and the third shows the new one; a delay of 0 shows on the very next read.
    if (pending_ && pending_->readsLeft-- <= 0) {
        enabled_ = pending_->limit.has_value();
        limit_ = pending_->limit;
        pending_.reset();
    }
    // Comes after the countdown, so an unsupported limit still counts its reads and uses up a
    // pending change.
    if (!supported_) return MCLStatus{};
    return MCLStatus{true, enabled_, limit_, std::nullopt};
}

void ScriptedNativeLimitControl::setLimit(int percent) {
    {
        // The lock ends with this block because request takes the same mutex, which is not
        // recursive. The call is logged before the failure is thrown, so calls() lists failed
        // attempts too.
        std::lock_guard lock(mutex_);
        calls_.push_back("setLimit " + std::to_string(percent));
        if (failure_) throw MCLError(*failure_);
    }
    request(percent);
}

void ScriptedNativeLimitControl::disable() {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("disable");
        if (failure_) throw MCLError(*failure_);
    }
    request(std::nullopt);
}

void ScriptedNativeLimitControl::request(std::optional<int> limit) {
    std::lock_guard lock(mutex_);
    // A newer request replaces a pending one and restarts the count. The delay is copied here, so
    // a later setDelay leaves a pending change alone; without a delay the request is dropped.
    if (delay_) pending_ = Pending{limit, *delay_};
}

void ScriptedNativeLimitControl::setDelay(std::optional<int> reads) {
    std::lock_guard lock(mutex_);
    delay_ = reads;
}

void ScriptedNativeLimitControl::failWith(std::string text) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(text);
}

// Takes effect at once but keeps a pending change, which overwrites this state when its count runs
// out.
void ScriptedNativeLimitControl::setState(bool enabled, std::optional<int> limit) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    limit_ = limit;
}

std::vector<std::string> ScriptedNativeLimitControl::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int ScriptedNativeLimitControl::statusReads() const {
    std::lock_guard lock(mutex_);
    return statusReads_;
}

void RecordingSleeper::sleep(double seconds) {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(seconds);
        // Copied so that it can run after the lock is released: the action may then call onSleep
        // or sleeps without a deadlock, and it sees the clock already advanced.
        action = action_;
    }
    clock_->advance(seconds);
    if (action) action();
}

void RecordingSleeper::onSleep(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    action_ = std::move(action);
}

std::vector<double> RecordingSleeper::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

ControllerRig::ControllerRig(std::optional<std::string_view> model, bool nativeSupported) {
    if (model) {
        // The laptop comes before the connections, because open takes no argument that names it.
        // In this branch native stays null and nativeSupported has no effect.
        laptop = std::make_unique<SimulatedLaptop>(*model);
        smc = SMCConnection::open();
        daemonSMC_ = SMCConnection::open();
        nativeLimit = std::make_shared<SystemNativeLimitControl>();
        clock = laptop->sharedClock();
    } else {
        root = std::make_unique<TempRoot>();
        native = std::make_shared<ScriptedNativeLimitControl>(nativeSupported);
        nativeLimit = native;
        clock = std::make_shared<ManualClock>();
    }
    sleeper = std::make_shared<RecordingSleeper>(clock);
    startDaemon();
}

std::unique_ptr<HardwareController> ControllerRig::makeController(HardwareController::FirstDetection first) {
    return std::make_unique<HardwareController>(
        HardwareController::Collaborators{smc, nativeLimit, nullptr, clock, sleeper}, first);
}

void ControllerRig::startDaemon() {
    // The handler keeps this, so the rig must stay at its address while the daemon exists.
    daemon = std::make_unique<ScriptedHelperDaemon>([this](const HelperRequest& r) { return carryOut(r); });
}

void ControllerRig::stopDaemon() {
    daemon.reset();
}

std::optional<HelperReply> ControllerRig::carryOut(const HelperRequest& request) {
    switch (request.command) {
        case HelperCommand::smcWrite:
            if (!daemonSMC_) return ScriptedHelperDaemon::failure(request, "SMC unavailable");
            try {
                daemonSMC_->write(request.key.value_or(""), request.bytes.value_or(HelperBytes{}));
            } catch (const SMCError& error) {
                return ScriptedHelperDaemon::failure(request, error.description());
            }
            return ScriptedHelperDaemon::success(request);
        case HelperCommand::nativeSet:
        case HelperCommand::nativeClear:
            return changeNativeLimit(request);
        default:
            return ScriptedHelperDaemon::answer(request);
    }
}

std::optional<HelperReply> ControllerRig::changeNativeLimit(const HelperRequest& request) {
    std::optional<int> limit;
    if (request.command == HelperCommand::nativeSet) limit = static_cast<int>(request.value.value_or(0));
    if (native) {
        // Goes through request, not setLimit, so it is missing from calls() and failWith does not
        // touch it. Success is reported even when the delay is absent and the change will never
        // show.
        native->request(limit);
        return ScriptedHelperDaemon::success(request);
    }
    // As root, like the daemon, so that limits below 80 are accepted.
    try {
        if (limit) {
            MCLClient::setLimit(*limit);
        } else {
            MCLClient::disable();
        }
    } catch (const MCLError& error) {
        return ScriptedHelperDaemon::failure(request, error.message());
    }
    return ScriptedHelperDaemon::success(request);
}

std::vector<std::string> ControllerRig::smcWrites() const {
    std::vector<std::string> writes;
    if (!daemon) return writes;
    // Built from the requests received, not from what the laptop took, so a refused write is
    // listed too. The list is empty once the daemon is stopped.
    for (const auto& request : daemon->requests(HelperCommand::smcWrite)) {
        SMCValue value;
        value.bytes = request.bytes.value_or(HelperBytes{});
        writes.push_back(request.key.value_or("") + " " + value.hexString());
    }
    return writes;
}

void ControllerRig::clearRequests() {
    if (daemon) daemon->clearRequests();
}

std::string errorText(const std::function<void()>& operation) {
    try {
        operation();
        return "no error";
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace halvex::test
