// The calibration cycle: charge to full, hold, discharge to 10 %, restore.
#include "HalvexCore/Engine/ChargeEngine.h"
#include "HalvexCore/Engine/ChargeEngineConstants.h"
#include "HalvexCore/Engine/FailureOf.h"

namespace halvex {

namespace {

// Four hours to charge and three to discharge are time limits that cancel the cycle when missed;
// the one hour of holding is a wait that is always served in full unless the cycle is stopped.
constexpr double chargingPhaseSeconds = 14400;
constexpr double holdingPhaseSeconds = 3600;
constexpr double dischargingPhaseSeconds = 10800;
/// Only shown: the restoring phase lasts one tick.
constexpr double restoringPhaseSeconds = 300;
constexpr int fullCharge = 100;
constexpr int dischargeTarget = 10;

}  // namespace

void ChargeEngine::beginCalibration() {
    if (sessionRunning()) {
        fail(engine::sessionBusyText);
        return;
    }
    // As for a discharge: the backend is known before it is judged.
    hardware_->refresh(false);
    if (hardware_->backend() == ChargeBackendKind::none) {
        fail(engine::noMechanismText);
        return;
    }
    if (!claimSession()) return;

    const Date now = this->now();
    // Kept before the hardware limit is cleared, so that a failed start as well as the end of the
    // cycle can put the user's policy back.
    savedPolicy_ = policy_;
    calibrationStartedAt_ = now;
    forgetApplied();
    state_.sessionStartedAt = now;
    state_.lastError.reset();
    enterCalibrationPhase(CalibrationPhase::charging, chargingPhaseSeconds, fullCharge);

    const auto failure = failureOf([this] {
        hardware_->clearLimit();
        // A cut still in force would keep the battery from charging. The flag drops only after the
        // call returns, so a throw leaves the cut marked as armed.
        if (adapterCutArmed_) {
            hardware_->setAdapterCut(false);
            adapterCutArmed_ = false;
        }
    });
    // The phase was already entered, so it is undone here. fail() comes last because it sets the
    // failed mode and publishes; setting the normal mode after it would hide the failure.
    if (failure) {
        clearCalibration();
        state_.mode = EngineMode::normal();
        restoreSavedPolicy();
        fail(*failure);
        return;
    }
    emit(EngineEvent::calibrationPhase(CalibrationPhase::charging));
    publish();
}

// The internal deadline and the one shown come from a single clock reading, so they agree. No
// event is sent from here: callers send it once the phase's hardware work has succeeded.
void ChargeEngine::enterCalibrationPhase(CalibrationPhase phase, double seconds, std::optional<int> target) {
    const Date deadline = now() + seconds;
    calibrationPhase_ = phase;
    calibrationDeadline_ = deadline;
    state_.mode = EngineMode::calibration(phase);
    state_.sessionDeadline = deadline;
    state_.sessionTarget = target;
}

void ChargeEngine::stepCalibration() {
    const CalibrationPhase phase = *calibrationPhase_;
    // Set again on each tick, because a refused attempt to start another session goes through
    // fail(), which leaves the mode as failed while this cycle goes on.
    state_.mode = EngineMode::calibration(phase);
    const int percentage = snapshot_.percentage;
    // Judged once, against the deadline of the phase the tick began in. A tick moves at most one
    // phase ahead.
    const bool deadlinePassed = now() >= *calibrationDeadline_;

    switch (phase) {
        case CalibrationPhase::charging:
            // Reaching full is tested before the deadline, so it still counts on a late tick. A
            // battery that reports fully charged at 98 percent also moves on to the hold.
            if (percentage > 99 || snapshot_.fullyCharged) {
                enterCalibrationPhase(CalibrationPhase::holding, holdingPhaseSeconds, fullCharge);
                emit(EngineEvent::calibrationPhase(CalibrationPhase::holding));
            } else if (deadlinePassed) {
                cancelCalibrationInternal("Calibration timed out while charging");
            }
            break;

        case CalibrationPhase::holding: {
            if (!deadlinePassed) break;
            enterCalibrationPhase(CalibrationPhase::discharging, dischargingPhaseSeconds, dischargeTarget);
            const auto failure = failureOf([this] {
                hardware_->clearLimit();
                // On battery power there is no adapter to cut.
                if (snapshot_.isPluggedIn) cutAdapter();
            });
            if (failure) {
                cancelCalibrationInternal(*failure);
            } else {
                emit(EngineEvent::calibrationPhase(CalibrationPhase::discharging));
            }
            break;
        }

        case CalibrationPhase::discharging:
            if (percentage <= dischargeTarget) {
                if (adapterCutArmed_) {
                    releaseAdapterCutIgnoringErrors();
                    // The outcome of this check is dropped on purpose: the cycle goes on to
                    // restoring, which asks for the release once more.
                    if (snapshot_.isPluggedIn) (void)failureOf([this] { verifyAdapterCut(false); });
                }
                enterCalibrationPhase(CalibrationPhase::restoring, restoringPhaseSeconds, std::nullopt);
                emit(EngineEvent::calibrationPhase(CalibrationPhase::restoring));
            } else if (deadlinePassed) {
                cancelCalibrationInternal("Calibration timed out while discharging");
            }
            break;

        case CalibrationPhase::restoring:
            releaseAdapterCutIgnoringErrors();
            finishCalibration();
            break;
    }
}

// The date is recorded only on this path, so a cancelled cycle keeps the earlier one. If saving it
// fails, the state still shows the new date and the error is noted.
void ChargeEngine::finishCalibration() {
    clearCalibration();
    endSession();
    const Date now = this->now();
    state_.calibratedAt = now;
    if (const auto failure = failureOf([&] { defaults_->setDate(lastCalibrationDateKey, now); })) {
        noteError(*failure);
    }
    emit(EngineEvent::calibrationFinished());
    publish();
}

// Listeners get the finished event here too, followed by the reason as an info event, so the
// finished event alone does not mean success.
void ChargeEngine::cancelCalibrationInternal(const std::string& reason) {
    releaseAdapterCutIgnoringErrors();
    clearCalibration();
    endSession();
    emit(EngineEvent::calibrationFinished());
    emit(EngineEvent::info(reason));
    publish();
}

void ChargeEngine::clearCalibration() {
    calibrationPhase_.reset();
    calibrationDeadline_.reset();
    calibrationStartedAt_.reset();
}

}  // namespace halvex
