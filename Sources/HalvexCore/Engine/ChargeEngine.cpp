#include "HalvexCore/Engine/ChargeEngine.h"

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "Platform/Dispatch/QueueLabels.h"

namespace halvex {

namespace {

/// The applied limit is read back from the hardware at most this often.
constexpr double statusQueryInterval = 3.0;
/// The limit-reached event re-arms this far below the upper limit.
constexpr std::int64_t limitReachedRearmMargin = 2;

}  // namespace

/// The callbacks live apart from the engine so that work already posted to the
/// main queue can still read them when it runs, as late as that may be.
struct ChargeEngine::Callbacks {
    std::mutex mutex;
    StateCallback onStateChange;
    EventCallback onEvent;

    void deliver(const EngineState& state) {
        StateCallback callback;
        {
            std::lock_guard lock(mutex);
            callback = onStateChange;
        }
        if (callback) callback(state);
    }

    void deliver(const EngineEvent& event) {
        EventCallback callback;
        {
            std::lock_guard lock(mutex);
            callback = onEvent;
        }
        if (callback) callback(event);
    }
};

std::shared_ptr<SerialQueue> ChargeEngine::makeQueue(std::shared_ptr<Clock> clock) {
    return std::make_shared<SerialQueue>(QueueLabels::engine, std::move(clock));
}

ChargeEngine::ChargeEngine(std::shared_ptr<ChargeHardware> hardware, ChargePolicy policy,
                           Environment environment)
    : hardware_(std::move(hardware)),
      queue_(std::move(environment.queue)),
      mainQueue_(std::move(environment.mainQueue)),
      clock_(std::move(environment.clock)),
      sleeper_(std::move(environment.sleeper)),
      defaults_(environment.defaults),
      callbacks_(std::make_shared<Callbacks>()),
      policy_(policy) {
    if (!hardware_ || !queue_ || !mainQueue_ || !clock_ || !sleeper_ || defaults_ == nullptr) {
        throw std::invalid_argument(
            "The charge engine needs hardware, both queues, a clock, a sleeper and defaults");
    }
    state_.policy = policy_;
    // A value that is missing or is not a date reads as absent.
    state_.calibratedAt = defaults_->dateValue(lastCalibrationDateKey);
}

ChargeEngine::~ChargeEngine() {
    try {
        queue_->sync([] {});
    } catch (...) {
        // The queue has stopped: nothing of ours is left on it.
    }
}

void ChargeEngine::setOnStateChange(StateCallback callback) {
    std::lock_guard lock(callbacks_->mutex);
    callbacks_->onStateChange = std::move(callback);
}

void ChargeEngine::setOnEvent(EventCallback callback) {
    std::lock_guard lock(callbacks_->mutex);
    callbacks_->onEvent = std::move(callback);
}

void ChargeEngine::submit(std::function<void()> work) {
    queue_->async([this, work = std::move(work)] {
        {
            std::lock_guard hold(quitLock_);
            if (quitting_) return;
        }
        work();
        std::lock_guard hold(quitLock_);
        sessionClaimed_ = sessionRunning();
    });
}

void ChargeEngine::update(const BatterySnapshot& snapshot) {
    submit([this, snapshot] { handle(snapshot); });
}

void ChargeEngine::setPolicy(const ChargePolicy& policy) {
    submit([this, policy] { changePolicy(policy); });
}

void ChargeEngine::reassert() {
    // A burst of limit changes (a thousand links at once) would otherwise probe the daemon
    // and write the limit once per change, and hold up the application's end behind them.
    const std::uint64_t asked = ++reassertsAsked_;
    submit([this, asked] {
        if (asked == reassertsAsked_.load()) reassertNow();
    });
}

void ChargeEngine::currentState(StateCallback callback) {
    submit([this, callback = std::move(callback)] {
        if (callback) callback(state_);
    });
}

void ChargeEngine::startTopUp(std::int64_t minutes) {
    submit([this, minutes] { beginTopUp(minutes); });
}

void ChargeEngine::stopTopUp() {
    submit([this] {
        if (topUpDeadline_) finishTopUp();
    });
}

void ChargeEngine::startDischarge(int target, bool allowBelowFloor) {
    submit([this, target, allowBelowFloor] { beginDischarge(target, allowBelowFloor); });
}

void ChargeEngine::stopDischarge(std::string reason) {
    submit([this, reason = std::move(reason)] {
        if (dischargeTarget_) finishDischarge(reason);
    });
}

void ChargeEngine::startCalibration() {
    submit([this] { beginCalibration(); });
}

void ChargeEngine::stopCalibration() {
    submit([this] {
        if (calibrationPhase_) cancelCalibrationInternal("Calibration cancelled");
    });
}

void ChargeEngine::handleWillSleep() {
    submit([this] { willSleep(); });
}

void ChargeEngine::handleDidWake() {
    submit([this] { didWake(); });
}

void ChargeEngine::handle(const BatterySnapshot& snapshot) {
    snapshot_ = snapshot;
    hardware_->refresh(false);
    if (snapshot_.isPluggedIn != lastPowerState_) {
        lastPowerState_ = snapshot_.isPluggedIn;
        forgetApplied();
    }
    releaseLeftoverCut();

    // At most one session runs; while it does, only its step acts.
    if (calibrationPhase_) {
        stepCalibration();
    } else if (dischargeTarget_) {
        stepDischarge();
    } else if (topUpDeadline_) {
        stepTopUp();
    } else {
        handleHeat();
        if (!heatPaused_) applyNormalPolicy();
    }

    checkLimitReached();
    publish();
}

void ChargeEngine::checkLimitReached() {
    const int percentage = snapshot_.percentage;
    const int level = policy_.limitEnabled ? policy_.upperLimit : 100;
    const bool reached = percentage >= level;
    if (reached && !didReachLimit_ && (snapshot_.isPluggedIn || snapshot_.isCharging)) {
        didReachLimit_ = true;
        emit(EngineEvent::limitReached(level));
    }
    // The upper limit re-arms the event even while the limit is off; 64 bits keep
    // the margin from overflowing on any stored limit.
    if (std::int64_t{percentage} <= std::int64_t{policy_.upperLimit} - limitReachedRearmMargin) {
        didReachLimit_ = false;
    }
}

void ChargeEngine::forgetApplied() {
    lastAppliedUpper_.reset();
    // The inhibit decision is the drift's memory between the two ends: forgetting it would
    // let the battery charge back up to the limit. Only the time goes, so the same decision
    // is written again at once.
    lastReassert_ = Date::distantPast();
}

void ChargeEngine::clearLastError() {
    state_.lastError.reset();
    lastErrorMessage_.reset();
}

void ChargeEngine::publish() {
    state_.policy = policy_;
    state_.backend = hardware_->backend();
    state_.helperAvailable = hardware_->helperAvailable();
    state_.helperStatus = hardware_->lastHelperStatus();
    const Date now = this->now();
    if (now - lastStatusQuery_ > statusQueryInterval) {
        lastStatusQuery_ = now;
        state_.appliedLimit = hardware_->currentAppliedLimit();
    }
    mainQueue_->async([callbacks = callbacks_, state = state_] { callbacks->deliver(state); });
}

void ChargeEngine::emit(EngineEvent event) {
    mainQueue_->async([callbacks = callbacks_, event = std::move(event)] { callbacks->deliver(event); });
}

void ChargeEngine::fail(const std::string& message) {
    state_.lastError = message;
    lastErrorMessage_ = message;
    state_.mode = EngineMode::failed(message);
    emit(EngineEvent::error(message));
    publish();
}

void ChargeEngine::noteError(const std::string& text) {
    state_.lastError = text;
    if (lastErrorMessage_ == text) return;
    lastErrorMessage_ = text;
    emit(EngineEvent::error(text));
}

}  // namespace halvex
