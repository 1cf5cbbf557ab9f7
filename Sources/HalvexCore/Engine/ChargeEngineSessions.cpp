// Full charges, forced discharges, the adapter cut they rely on, and sleep.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "HalvexCore/Engine/ChargeEngine.h"
#include "HalvexCore/Engine/ChargeEngineConstants.h"
#include "HalvexCore/Engine/FailureOf.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexCore/MCL/MCLError.h"
#include "Platform/Dispatch/DispatchError.h"

namespace halvex {

namespace {

constexpr std::int64_t shortestTopUpMinutes = 5;
constexpr double dischargeTimeLimitSeconds = 10800;
constexpr int lowestDischargeTarget = 5;
constexpr int highestDischargeTarget = 99;
/// No floor below this, whatever the policy says.
constexpr int lowestDischargeFloor = 5;
constexpr int fullPercentage = 100;
constexpr int verificationReadings = 20;
constexpr double verificationIntervalSeconds = 0.5;
constexpr int releaseAttempts = 3;
constexpr double releaseIntervalSeconds = 0.4;

constexpr char dischargeRangeText[] = "Discharge target must be between 5% and 99%";
constexpr char dischargeNeedsHelperText[] = "Force discharge needs the Halvex helper";
constexpr char cutNotReleasedText[] =
    "Could not release the adapter cut. It will be released automatically within 90 seconds.";
constexpr char cutNotEffectiveText[] =
    "The adapter did not disconnect. This firmware may not allow adapter cuts.";
constexpr char releaseNotEffectiveText[] =
    "The adapter did not reconnect. Unplug and replug the charger if needed.";
constexpr char cutLostText[] =
    "The adapter cut was lost and could not be made again, so the discharge stopped.";

std::string percentText(int percentage) {
    return std::to_string(percentage) + "%";
}

}  // namespace

bool ChargeEngine::sessionRunning() const {
    return topUpDeadline_ || dischargeTarget_ || calibrationPhase_;
}

bool ChargeEngine::claimSession() {
    std::lock_guard hold(quitLock_);
    if (quitting_) return false;
    sessionClaimed_ = true;
    return true;
}

std::optional<std::string> ChargeEngine::restoreSavedPolicy() {
    const ChargePolicy restored = savedPolicy_.value_or(policy_);
    savedPolicy_.reset();
    forgetApplied();
    // The session held the battery its own way; the drift starts afresh from the reading.
    lastInhibitState_.reset();
    lastApplyAttempt_ = Date::distantPast();
    if (!restored.limitEnabled) return std::nullopt;

    int limit = std::clamp(restored.upperLimit, engine::lowestLimit, engine::highestLimit);
    if (nativeFloorApplies(restored.upperLimit)) limit = engine::nativeLimitFloor;
    const int percentage = snapshot_.percentage;
    if (auto failure = failureOf([&] { hardware_->applyLimit(limit, percentage); })) {
        noteError(*failure);
        return failure;
    }
    lastAppliedUpper_ = limit;
    lastReassert_ = now();
    return std::nullopt;
}

std::optional<std::string> ChargeEngine::endSession() {
    state_.sessionStartedAt.reset();
    state_.sessionDeadline.reset();
    state_.sessionTarget.reset();
    state_.mode = EngineMode::normal();
    return restoreSavedPolicy();
}

void ChargeEngine::beginTopUp(std::int64_t minutes) {
    if (dischargeTarget_ || calibrationPhase_) {
        fail(engine::sessionBusyText);
        return;
    }
    if (topUpDeadline_) return;
    if (!claimSession()) return;

    const Date now = this->now();
    savedPolicy_ = policy_;
    // In floating point, so that no number of minutes can overflow.
    const double seconds = static_cast<double>(std::max(minutes, shortestTopUpMinutes)) * 60.0;
    const Date deadline = now + seconds;
    topUpDeadline_ = deadline;
    forgetApplied();
    state_.mode = EngineMode::topUp(deadline);
    state_.sessionStartedAt = now;
    state_.sessionDeadline = deadline;
    state_.sessionTarget = fullPercentage;
    state_.note.reset();

    if (const auto failure = failureOf([this] { hardware_->clearLimit(); })) {
        topUpDeadline_.reset();
        savedPolicy_.reset();
        state_.mode = EngineMode::normal();
        fail(*failure);
        return;
    }
    emit(EngineEvent::info("Full charge started"));
    publish();
}

void ChargeEngine::stepTopUp() {
    const Date deadline = *topUpDeadline_;
    state_.mode = EngineMode::topUp(deadline);
    if (snapshot_.percentage > 99 || snapshot_.fullyCharged || now() >= deadline) finishTopUp();
}

void ChargeEngine::finishTopUp() {
    topUpDeadline_.reset();
    endSession();
    emit(EngineEvent::topUpFinished());
    publish();
}

void ChargeEngine::beginDischarge(int target, bool allowBelowFloor) {
    if (topUpDeadline_ || calibrationPhase_) {
        fail(engine::sessionBusyText);
        return;
    }
    if (dischargeTarget_) return;
    if (target < lowestDischargeTarget || target > highestDischargeTarget) {
        fail(dischargeRangeText);
        return;
    }
    const int floor = std::max(policy_.dischargeFloor, lowestDischargeFloor);
    if (target < floor && !allowBelowFloor) {
        fail("Target is below the " + std::to_string(floor) +
             "% safety floor. Enable below-floor discharge first.");
        return;
    }
    // The first detection may not have run yet (a link that launched the application, a
    // schedule due at once): it runs now, or is waited for where it is already running.
    hardware_->refresh(false);
    if (!hardware_->helperAvailable()) {
        fail(dischargeNeedsHelperText);
        return;
    }
    if (hardware_->backend() == ChargeBackendKind::none) {
        fail(engine::noMechanismText);
        return;
    }
    if (!claimSession()) return;

    const Date now = this->now();
    savedPolicy_ = policy_;
    dischargeTarget_ = target;
    dischargeStartedAt_ = now;
    dischargeDeadline_ = now + dischargeTimeLimitSeconds;
    state_.mode = EngineMode::discharging(target, now);
    state_.sessionStartedAt = now;
    state_.sessionDeadline = dischargeDeadline_;
    state_.sessionTarget = target;
    state_.lastError.reset();
    forgetApplied();

    const auto failure = failureOf([this] {
        hardware_->clearLimit();
        if (snapshot_.isPluggedIn) cutAdapter();
    });
    if (failure) {
        releaseAdapterCutIgnoringErrors();
        clearDischarge();
        state_.mode = EngineMode::normal();
        restoreSavedPolicy();
        fail(*failure);
        return;
    }
    emit(EngineEvent::info("Discharging to " + percentText(target)));
    publish();
}

void ChargeEngine::stepDischarge() {
    const int target = *dischargeTarget_;
    if (!dischargeStartedAt_) dischargeStartedAt_ = now();
    state_.mode = EngineMode::discharging(target, *dischargeStartedAt_);

    if (snapshot_.percentage <= target) {
        finishDischarge("Reached " + percentText(target));
    } else if (now() >= *dischargeDeadline_) {
        finishDischarge("Time limit reached");
    } else if (snapshot_.isPluggedIn && !adapterCutArmed_) {
        // The charger came back (connected later, or the cut was released before
        // sleep): cut again. A failure is tried again at the next tick.
        if (!failureOf([this] { hardware_->setAdapterCut(true); })) {
            adapterCutArmed_ = true;
            adapterCutMadeAt_ = now();
        }
    } else if (adapterCutArmed_ && snapshot_.isPluggedIn && !snapshot_.isDischarging() &&
               snapshot_.timestamp > adapterCutMadeAt_) {
        // Our cut is gone: the daemon cleared it when it restarted, or its watchdog
        // released it. Left alone, the battery would charge while we show a discharge.
        if (failureOf([this] { cutAdapter(); })) {
            finishDischarge(cutLostText);
            fail(cutLostText);
        }
    }
}

void ChargeEngine::finishDischarge(const std::string& reason) {
    if (adapterCutArmed_) {
        // A cut left in place is released by the daemon once we stop talking to it.
        if (!releaseAdapterCutWithRetries()) emit(EngineEvent::error(cutNotReleasedText));
        adapterCutArmed_ = false;
        if (snapshot_.isPluggedIn) (void)failureOf([this] { verifyAdapterCut(false); });
    }
    clearDischarge();
    endSession();
    emit(EngineEvent::dischargeFinished(reason));
    publish();
}

void ChargeEngine::clearDischarge() {
    dischargeTarget_.reset();
    dischargeStartedAt_.reset();
    dischargeDeadline_.reset();
}

void ChargeEngine::cutAdapter() {
    hardware_->setAdapterCut(true);
    adapterCutArmed_ = true;
    adapterCutMadeAt_ = now();
    verifyAdapterCut(true);
}

void ChargeEngine::releaseAdapterCutIgnoringErrors() {
    if (!adapterCutArmed_) return;
    (void)failureOf([this] { hardware_->setAdapterCut(false); });
    adapterCutArmed_ = false;
}

bool ChargeEngine::releaseAdapterCutWithRetries() {
    for (int attempt = 1; attempt <= releaseAttempts; ++attempt) {
        if (!failureOf([this] { hardware_->setAdapterCut(false); })) return true;
        if (attempt == releaseAttempts || ending()) break;
        sleeper_->sleep(releaseIntervalSeconds);
    }
    return false;
}

void ChargeEngine::verifyAdapterCut(bool cut) {
    // While a cut holds, readings report the Mac as unplugged.
    const bool awaitedPluggedIn = !cut;
    for (int reading = 1; reading <= verificationReadings; ++reading) {
        if (hardware_->readBattery().isPluggedIn == awaitedPluggedIn) return;
        if (ending()) return;
        if (reading < verificationReadings) sleeper_->sleep(verificationIntervalSeconds);
    }
    throw MCLError(cut ? cutNotEffectiveText : releaseNotEffectiveText);
}

bool ChargeEngine::ending() const {
    std::lock_guard hold(quitLock_);
    return quitting_;
}

bool ChargeEngine::endSessionForQuit(std::optional<double> seconds) {
    {
        std::lock_guard hold(quitLock_);
        quitting_ = true;
        // No session can begin any more; an operation in flight that begins none may wait
        // for a daemon that does not answer, and is not waited for.
        if (!sessionClaimed_) return false;
    }
    /// Between the caller and the work on the queue: whether it began, ended a session, or
    /// was given up before it began. It is done once the work has run or was dropped unrun
    /// (a queue that stopped), so that the caller never waits for work that never comes.
    struct QuitEnd {
        std::mutex lock;
        std::condition_variable changed;
        bool begun = false;
        bool done = false;
        bool givenUp = false;
        bool ended = false;
    };
    struct Done {
        std::shared_ptr<QuitEnd> end;
        ~Done() {
            std::lock_guard hold(end->lock);
            end->begun = true;
            end->done = true;
            end->changed.notify_all();
        }
    };
    const auto end = std::make_shared<QuitEnd>();
    auto done = std::make_shared<Done>();
    done->end = end;
    try {
        queue_->async([this, end, done = std::move(done)] {
            {
                std::lock_guard hold(end->lock);
                if (end->givenUp) return;
                end->begun = true;
            }
            if (!sessionRunning()) return;
            topUpDeadline_.reset();
            clearDischarge();
            clearCalibration();
            // The caller releases the cut, once the limit is back in place.
            adapterCutArmed_ = false;
            if (const auto failure = endSession())
                HXLog::app().log("At the end, the saved charge limit could not be put back (" + *failure +
                                 "): the laptop is left without a charge limit until Halvex starts again");
            publish();
            std::lock_guard hold(end->lock);
            end->ended = true;
        });
    } catch (const DispatchError&) {
        // The queue has stopped: nothing of ours runs any more.
        return false;
    }
    std::unique_lock hold(end->lock);
    const auto begun = [&end] { return end->begun; };
    if (seconds) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(std::max(*seconds, 0.0)));
        if (!end->changed.wait_until(hold, deadline, begun)) {
            end->givenUp = true;
            return false;
        }
    } else {
        end->changed.wait(hold, begun);
    }
    // Begun, it ends the session with requests that the end no longer waits to see answered.
    end->changed.wait(hold, [&end] { return end->done; });
    return end->ended;
}

void ChargeEngine::willSleep() {
    if (policy_.autoStopDischargeOnSleep && dischargeTarget_) finishDischarge("Stopped before sleep");
    if (calibrationPhase_) cancelCalibrationInternal("Calibration stopped before sleep");
    releaseAdapterCutIgnoringErrors();
    publish();
}

void ChargeEngine::didWake() {
    hardware_->refresh(true);
    forgetApplied();
    if (hasSnapshot()) {
        handle(snapshot_);
    } else {
        publish();
    }
    emit(EngineEvent::info("Woke from sleep, charge policy re-applied"));
}

void ChargeEngine::releaseLeftoverCut() {
    // A cut the engine could not release (or one made by anyone else) would otherwise stay:
    // our own heartbeat keeps the daemon's watchdog from ever releasing it.
    if (dischargeTarget_ || calibrationPhase_) return;
    const auto status = hardware_->lastHelperStatus();
    if (!status || !status->adapterCut) return;
    // Failures were reported when the release first failed; the next tick tries again.
    (void)failureOf([this] { hardware_->setAdapterCut(false); });
}

}  // namespace halvex
