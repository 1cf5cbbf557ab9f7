#include <functional>
#include <utility>
#include <vector>

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "Halvex/Model/AppModel.h"

namespace halvex {

/// What the tick's hardware step hands back to the main thread.
struct AppModel::HardwareResults {
    bool helperAvailable = false;
    ChargeBackendKind backend = ChargeBackendKind::none;
    std::optional<HelperStatus> helperStatus;
    HelperProbe helperProbe = HelperProbe::missingSocket();
    bool helperFilesInstalled = false;
    MCLStatus mclStatus;
    std::optional<bool> requiresApproval;
};

void AppModel::tick() {
    // A tick that finds the previous one unfinished does nothing and is not counted.
    if (isRefreshing_) return;
    isRefreshing_ = true;
    ++ticks_;
    if (ticks_ % 10 == 0) runScheduler();
    const bool approvalCheck = awaitingApproval_ || helperNeedsApproval.get() || ticks_ % 5 == 1;
    const bool heartbeat = ticks_ % 10 == 0;
    std::weak_ptr<AppModel> weak = weak_from_this();
    services_.workQueue->async([weak, heartbeat, approvalCheck] {
        if (const auto self = weak.lock()) self->hardwareStep(heartbeat, approvalCheck);
    });
}

void AppModel::hardwareStep(bool heartbeat, bool approvalCheck) {
    ModelHardware& hw = *services_.hardware;
    hw.refresh(false);
    if (heartbeat) hw.heartbeat();
    HardwareResults results;
    results.helperAvailable = hw.helperAvailable();
    results.backend = hw.backend();
    results.helperStatus = hw.lastHelperStatus();
    results.helperProbe = hw.lastHelperProbe();
    results.helperFilesInstalled = hw.helperFilesInstalled();
    results.mclStatus = hw.nativeLimitStatus();
    if (approvalCheck) {
        results.requiresApproval = !results.helperAvailable &&
                                   services_.approval->statusForLegacyPlist(HelperInstaller::daemonPlist()) ==
                                       LoginItemStatus::requiresApproval;
    }
    // Held weakly: work posted to the main queue never owns the model, so the model never
    // ends inside the event loop's teardown (where its engine would wait on a queue that
    // is posting to the loop). A model that is gone needs no second step.
    std::weak_ptr<AppModel> weak = weak_from_this();
    services_.mainQueue->async([weak, results = std::move(results)] {
        if (const auto self = weak.lock()) self->secondMainStep(results);
    });
}

void AppModel::secondMainStep(const HardwareResults& results) {
    // A step that was on its way at the quit (its probe interrupted) would take back what
    // the quit released.
    if (*ending_) return;
    helperAvailable.set(results.helperAvailable);
    helperProbe.set(results.helperProbe);
    helperFilesInstalled.set(results.helperFilesInstalled);
    if (results.requiresApproval) updateApprovalState(*results.requiresApproval);
    backend.set(results.backend);
    helperStatus.set(results.helperStatus);
    mclStatus.set(results.mclStatus);
    if (!std::exchange(hardwareKnown_, true)) {
        for (auto& action : std::exchange(awaitingHardware_, {})) action();
    }
    followDaemonSleepState();
    if (snapshot.get().timestamp > Date::distantPast()) {
        engine_->update(snapshot.get());
        services_.history->record(snapshot.get());
        if (std::exchange(outcomeAwaitedAtTick_, false)) presentOutcomeOfRequest();
    }
    updateAssertions();
    std::weak_ptr<AppModel> weak = weak_from_this();
    services_.mainQueue->async([weak] {
        if (const auto self = weak.lock()) self->evaluateHelperUpgrade();
    });
    evaluateLowBatteryAlert();
    evaluateLowPowerAutomation();
    if (ticks_ % 5 == 0) enforceProcessRules();
    isRefreshing_ = false;
}

void AppModel::afterFirstHardwareStep(std::function<void()> action) {
    if (hardwareKnown_) {
        action();
    } else {
        awaitingHardware_.push_back(std::move(action));
    }
}

void AppModel::followDaemonSleepState() {
    const auto& status = helperStatus.get();
    if (!status) return;
    const bool heldBefore = daemonHeldSleep_;
    daemonHeldSleep_ = status->sleepDisabledByHelper;
    // Another daemon is worth another try of a switch that failed.
    if (sleepSwitchFailure_ && status->startedAt != sleepSwitchFailure_->daemonStartedAt) {
        sleepSwitchFailure_.reset();
    }
    if (!sleepSettingApplied_ || sleepSwitchInFlight_ || status->sleepDisabledByHelper) return;
    // A daemon that restarted no longer holds sleep off, and the same daemon lets go of it
    // when its watchdog re-enables sleep: after either change, forget the switch so that
    // updateAssertions() sends it again, once per change.
    const bool sameDaemon = sleepDaemonStartedAt_ && status->startedAt == *sleepDaemonStartedAt_;
    if (sameDaemon && !heldBefore) return;
    sleepSettingApplied_ = false;
    sleepReapplying_ = true;
}

void AppModel::forgetSleepSwitch() {
    sleepSettingApplied_ = false;
    sleepDaemonStartedAt_.reset();
    sleepSwitchFailure_.reset();
    sleepReapplying_ = false;
    daemonHeldSleep_ = false;
}

}  // namespace halvex
