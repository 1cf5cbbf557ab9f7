// The policy operations and the normal limit policy with drift.
#include <algorithm>
#include <cstdint>

#include "HalvexCore/Engine/ChargeEngine.h"
#include "HalvexCore/Engine/ChargeEngineConstants.h"
#include "HalvexCore/Engine/FailureOf.h"

namespace halvex {

using engine::highestLimit;
using engine::lowestLimit;
using engine::nativeLimitFloor;

namespace {

/// At most one apply or clear attempt per this many seconds, however fast snapshots arrive.
constexpr double applyThrottleSeconds = 1.5;
/// A limit already in force is applied again after this many seconds.
constexpr double reassertIntervalSeconds = 60.0;
/// A failed periodic re-assertion is retried no sooner than this.
constexpr double failedReassertRetrySeconds = 30.0;
/// The lowest end of a drift with the daemon, and of the inhibit backends' range.
constexpr int lowestLowerEnd = 20;
/// Without drift, an inhibited battery charges again this far below the limit.
constexpr std::int64_t inhibitHysteresis = 2;

constexpr char nativeFloorNote[] =
    "This Mac's native charge limit starts at 80%. Install the helper to go lower.";
constexpr char driftImpossibleNote[] = "Drift needs a limit above 80%, or the helper for lower values.";
constexpr char driftStopsAt80Note[] = "Drift stops at 80% without the helper.";
constexpr char noBackendNote[] = "No supported charge-control mechanism was found on this Mac.";

/// How a backend holds the limit.
enum class BackendGroup {
    /// Takes a limit value.
    limit,
    /// Can only allow or inhibit charging.
    inhibit,
    none,
};

BackendGroup groupOf(ChargeBackendKind backend) {
    switch (backend) {
        case ChargeBackendKind::nativeMCL:
        case ChargeBackendKind::firmwareLimit:
        case ChargeBackendKind::bclm:
            return BackendGroup::limit;
        case ChargeBackendKind::smcTahoe:
        case ChargeBackendKind::smcLegacy:
            return BackendGroup::inhibit;
        case ChargeBackendKind::none:
            return BackendGroup::none;
    }
    return BackendGroup::none;
}

}  // namespace

void ChargeEngine::changePolicy(const ChargePolicy& policy) {
    const ChargePolicy old = policy_;
    policy_ = policy;
    state_.policy = policy;

    // Switching the limit off leaves a clear to do; switching it on drops it.
    if (old.limitEnabled || policy.limitEnabled) pendingClear_ = !policy.limitEnabled;

    if (old.upperLimit != policy.upperLimit || old.limitEnabled != policy.limitEnabled) {
        forgetApplied();
        didReachLimit_ = false;
        lastApplyAttempt_ = Date::distantPast();
    }
    if (old.heatProtectionEnabled && !policy.heatProtectionEnabled && heatPaused_) resumeFromHeat();
    publish();
}

void ChargeEngine::reassertNow() {
    forgetApplied();
    lastApplyAttempt_ = Date::distantPast();
    hardware_->refresh(true);
    if (!hasSnapshot()) {
        publish();
        return;
    }
    handle(snapshot_);
}

bool ChargeEngine::nativeFloorApplies(int upperLimit) const {
    return hardware_->backend() == ChargeBackendKind::nativeMCL && upperLimit < nativeLimitFloor &&
           !hardware_->helperAvailable();
}

void ChargeEngine::applyNormalPolicy() {
    const Date now = this->now();
    if (now - lastApplyAttempt_ <= applyThrottleSeconds) return;

    if (!policy_.limitEnabled) {
        clearDisabledLimit(now);
        state_.note.reset();
        return;
    }

    int target = std::clamp(policy_.upperLimit, lowestLimit, highestLimit);
    if (nativeFloorApplies(policy_.upperLimit)) {
        target = nativeLimitFloor;
        state_.note = nativeFloorNote;
    } else {
        state_.note.reset();
    }
    const int limit = evaluateDrift(target);

    switch (groupOf(hardware_->backend())) {
        case BackendGroup::limit:
            applyLimitValue(limit, now);
            break;
        case BackendGroup::inhibit:
            applyInhibit(target, now);
            break;
        case BackendGroup::none:
            state_.note = noBackendNote;
            break;
    }
}

void ChargeEngine::clearDisabledLimit(Date now) {
    if (!lastAppliedUpper_ && !pendingClear_) return;
    lastApplyAttempt_ = now;
    if (const auto failure = failureOf([this] { hardware_->clearLimit(); })) {
        noteError(*failure);  // pendingClear stays, so the next evaluation tries again
        return;
    }
    lastAppliedUpper_.reset();
    pendingClear_ = false;
    // The clear is this policy's success: an error of an earlier attempt is over.
    clearLastError();
}

int ChargeEngine::evaluateDrift(int target) {
    int limit = target;
    const bool helper = hardware_->helperAvailable();
    if (hardware_->backend() == ChargeBackendKind::nativeMCL && policy_.sailingEnabled) {
        const int floor = helper ? lowestLowerEnd : nativeLimitFloor;
        const int lowerEnd = std::max(floor, std::min(target - 1, policy_.lowerLimit));
        if (lowerEnd >= target) {
            sailingHolding_ = false;
            state_.note = driftImpossibleNote;
        } else {
            const int percentage = snapshot_.percentage;
            if (percentage >= target) {
                sailingHolding_ = true;
            } else if (percentage <= lowerEnd) {
                sailingHolding_ = false;
            }
            if (sailingHolding_) limit = lowerEnd;
            if (!helper && policy_.lowerLimit < nativeLimitFloor) state_.note = driftStopsAt80Note;
        }
    } else {
        sailingHolding_ = false;
    }
    state_.sailingHolding = sailingHolding_;
    return limit;
}

void ChargeEngine::applyLimitValue(int limit, Date now) {
    if (lastAppliedUpper_ == limit) {
        const double sinceReassert = now - lastReassert_;
        if (sinceReassert <= reassertIntervalSeconds) return;
        if (now - lastApplyAttempt_ < failedReassertRetrySeconds && state_.lastError) return;
    }
    lastApplyAttempt_ = now;
    const int percentage = snapshot_.percentage;
    if (const auto failure = failureOf([&] { hardware_->applyLimit(limit, percentage); })) {
        noteError(*failure);
        return;
    }
    lastAppliedUpper_ = limit;
    lastReassert_ = now;
    clearLastError();
}

void ChargeEngine::applyInhibit(int target, Date now) {
    const int percentage = snapshot_.percentage;
    // 64 bits: the stored lower limit may be anything.
    const std::int64_t lowerEnd =
        std::min<std::int64_t>(target - 1, std::max<std::int64_t>(policy_.lowerLimit, lowestLowerEnd));
    const std::int64_t resumeAt = policy_.sailingEnabled ? lowerEnd : target - inhibitHysteresis;
    bool hold = lastInhibitState_.value_or(false);
    if (percentage >= target) {
        hold = true;
    } else if (percentage <= resumeAt) {
        hold = false;
    }

    if (lastInhibitState_ == hold && now - lastReassert_ <= reassertIntervalSeconds) return;
    lastApplyAttempt_ = now;
    if (const auto failure = failureOf([&] { hardware_->setChargingAllowed(!hold, percentage); })) {
        noteError(*failure);
        return;
    }
    lastInhibitState_ = hold;
    lastReassert_ = now;
    clearLastError();
}

}  // namespace halvex
