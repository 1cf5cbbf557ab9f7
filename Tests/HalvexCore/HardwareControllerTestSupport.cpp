#include "HardwareControllerTestSupport.h"

#include "HalvexCore/MCL/MCLError.h"

namespace halvex::test {

MCLStatus ScriptedNativeLimit::status() {
    std::lock_guard lock(mutex_);
    ++statusReads_;
    if (pending_ && pending_->readsLeft-- <= 0) {
        enabled_ = pending_->limit.has_value();
        limit_ = pending_->limit;
        pending_.reset();
    }
    if (!supported_) return MCLStatus{};
    return MCLStatus{true, enabled_, limit_, std::nullopt};
}

void ScriptedNativeLimit::setLimit(int percent) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("setLimit " + std::to_string(percent));
        if (failure_) throw MCLError(*failure_);
    }
    request(percent);
}

void ScriptedNativeLimit::disable() {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("disable");
        if (failure_) throw MCLError(*failure_);
    }
    request(std::nullopt);
}

void ScriptedNativeLimit::request(std::optional<int> limit) {
    std::lock_guard lock(mutex_);
    if (delay_) pending_ = Pending{limit, *delay_};
}

void ScriptedNativeLimit::setDelay(std::optional<int> reads) {
    std::lock_guard lock(mutex_);
    delay_ = reads;
}

void ScriptedNativeLimit::failWith(std::string text) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(text);
}

void ScriptedNativeLimit::setState(bool enabled, std::optional<int> limit) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    limit_ = limit;
}

std::vector<std::string> ScriptedNativeLimit::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int ScriptedNativeLimit::statusReads() const {
    std::lock_guard lock(mutex_);
    return statusReads_;
}

void RecordingSleeper::sleep(double seconds) {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(seconds);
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

ControllerRig::ControllerRig(std::optional<std::string_view> model, bool nativeSupported)
    : native(std::make_shared<ScriptedNativeLimit>(nativeSupported)) {
    if (model) {
        laptop = std::make_unique<SimulatedLaptop>(*model);
        smc = SMCConnection::open();
        daemonSMC_ = SMCConnection::open();
    } else {
        root = std::make_unique<TempRoot>();
    }
    startDaemon();
}

std::unique_ptr<HardwareController> ControllerRig::makeController() {
    return std::make_unique<HardwareController>(
        HardwareController::Collaborators{smc, native, nullptr, clock, sleeper});
}

void ControllerRig::startDaemon() {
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
            native->request(static_cast<int>(request.value.value_or(0)));
            return ScriptedHelperDaemon::success(request);
        case HelperCommand::nativeClear:
            native->request(std::nullopt);
            return ScriptedHelperDaemon::success(request);
        default:
            return ScriptedHelperDaemon::answer(request);
    }
}

std::vector<std::string> ControllerRig::smcWrites() const {
    std::vector<std::string> writes;
    if (!daemon) return writes;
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
