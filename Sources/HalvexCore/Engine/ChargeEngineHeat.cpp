// Heat protection: holding charging while the battery is hot.
#include <algorithm>

#include "HalvexCore/Engine/ChargeEngine.h"
#include "HalvexCore/Engine/ChargeEngineConstants.h"
#include "HalvexCore/Engine/FailureOf.h"

namespace halvex {

namespace {

/// A pause ends once the battery has cooled this far below the threshold.
constexpr double heatResumeMargin = 2.0;
/// While the battery still charges at or above the cap, the hold is renewed this often.
constexpr double chargingHoldRenewSeconds = 15.0;
/// The hold is renewed this often in any case.
constexpr double holdRenewSeconds = 60.0;
/// Stands for "no cap yet" when comparing a new cap with the last one.
constexpr int aboveEveryCap = 101;

}  // namespace

void ChargeEngine::handleHeat() {
    const auto& temperature = snapshot_.temperatureCelsius;
    if (!policy_.heatProtectionEnabled || !temperature) {
        if (heatPaused_) resumeFromHeat();
        return;
    }
    const double celsius = *temperature;
    const double threshold = policy_.heatThresholdCelsius;

    if (!heatPaused_) {
        const bool takingCharge = snapshot_.isCharging || (snapshot_.isPluggedIn && !snapshot_.fullyCharged);
        if (celsius >= threshold && takingCharge) {
            heatPauseCap_.reset();
            if (applyHeatPause()) {
                heatPaused_ = true;
                forgetApplied();
                state_.heatPaused = true;
                state_.mode = EngineMode::heatPaused();
                emit(EngineEvent::heatPaused(celsius));
            }
        }
        return;
    }

    if (celsius <= threshold - heatResumeMargin) {
        resumeFromHeat();
        return;
    }
    if (heatHoldIsDue(now())) applyHeatPause();
}

bool ChargeEngine::heatHoldIsDue(Date now) const {
    if (!heatPauseAppliedAt_) return true;
    if (heatPauseCapTarget() < heatPauseCap_.value_or(aboveEveryCap)) return true;
    if (heatPausePowerState_ != snapshot_.isPluggedIn) return true;
    const double sinceApplied = now - *heatPauseAppliedAt_;
    if (sinceApplied > chargingHoldRenewSeconds && snapshot_.isCharging &&
        snapshot_.percentage >= heatPauseCap_.value_or(0)) {
        return true;
    }
    return sinceApplied > holdRenewSeconds;
}

bool ChargeEngine::applyHeatPause() {
    const int cap = heatPauseCapTarget();
    // Recorded before the call, so a failed hold is retried by the renewal rules.
    heatPauseAppliedAt_ = now();
    heatPausePowerState_ = snapshot_.isPluggedIn;
    if (const auto failure = failureOf([&] { hardware_->pauseCharging(cap); })) {
        fail(*failure);
        return false;
    }
    heatPauseCap_ = cap;
    return true;
}

int ChargeEngine::heatPauseCapTarget() const {
    const int limit = policy_.limitEnabled ? policy_.upperLimit : 100;
    int cap = std::min(limit, snapshot_.percentage);
    // The cap never rises during one pause.
    if (heatPauseCap_) cap = std::min(cap, *heatPauseCap_);
    if (hardware_->backend() == ChargeBackendKind::nativeMCL && !hardware_->helperAvailable()) {
        cap = std::max(cap, engine::nativeLimitFloor);
    }
    return std::max(cap, engine::lowestLimit);
}

void ChargeEngine::resumeFromHeat() {
    if (!heatPaused_) return;
    heatPaused_ = false;
    heatPauseAppliedAt_.reset();
    heatPauseCap_.reset();
    heatPausePowerState_.reset();
    state_.heatPaused = false;
    state_.mode = EngineMode::normal();
    forgetApplied();
    lastApplyAttempt_ = Date::distantPast();
    emit(EngineEvent::heatResumed());
}

}  // namespace halvex
