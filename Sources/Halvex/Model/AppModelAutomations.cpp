/*
 * Decides, from the published settings and the latest battery snapshot, when to hold the Mac or
 * display awake, switch sleep or Low Power Mode, warn of a low battery and apply the process
 * rules. Decisions are made on the main queue's thread, while calls to the daemon go to the work
 * queue and post their outcome back. The model's flags change only in that posted step or in the
 * deciding code, so they need no lock. Queued work holds the model weakly and drops its outcome
 * when the model is gone.
 */
#include "Halvex/Model/AppModel.h"

namespace halvex {

void AppModel::updateAssertions() {
    const AppSettings& s = settings.get();
    if (s.preventSleepWhileCharging) {
        // Follows charging, not the plug: a battery that is plugged in but held at its limit lets
        // the Mac sleep.
        services_.assertions->setPreventSleep(snapshot.get().isCharging,
                                              "Halvex: keeping the Mac awake while charging");
    } else {
        services_.assertions->setPreventSleep(false, "Halvex");
    }
    if (s.keepDisplayAwake) {
        services_.assertions->setDisplayAwake(true, "Halvex: display awake");
    } else {
        services_.assertions->setDisplayAwake(false, "Halvex");
    }
    // Until the outcome is posted, `sleepSettingApplied_` still has its old value, so without this
    // return each further call would queue the same switch again.
    if (sleepSwitchInFlight_) return;
    // Only the direction that failed is held back; a setting flipped to the other value passes.
    if (sleepSwitchFailure_ && sleepSwitchFailure_->disable == s.disableSleepCompletely) return;
    if (s.disableSleepCompletely && !sleepSettingApplied_) {
        // Nothing is tried, and nothing said, until the daemon answers.
        if (helperAvailable.get()) switchSleep(true);
    } else if (!s.disableSleepCompletely && sleepSettingApplied_) {
        switchSleep(false);
    }
}

void AppModel::switchSleep(bool disable) {
    // On the work queue, so a hung daemon never freezes the interface; one at a time.
    sleepSwitchInFlight_ = true;
    std::weak_ptr<AppModel> weak = weak_from_this();
    auto hardware = services_.hardware;
    auto mainQueue = services_.mainQueue;
    auto held = sleepHeldOnWorkQueue_;
    // Read here because the flag belongs to the main queue; the outcome is then judged by what
    // this switch was queued as.
    const bool reapply = sleepReapplying_;
    services_.workQueue->async([weak, hardware, mainQueue, held, disable, reapply] {
        std::optional<std::string> failure;
        hardware->refresh(false);
        if (!hardware->helperAvailable()) {
            failure = needsHelperText;
        } else {
            try {
                hardware->setSleepDisabled(disable);
                *held = disable;
                // A status from before the switch would look like the daemon letting go.
                hardware->refresh(true);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
        std::optional<HelperStatus> status = hardware->lastHelperStatus();
        mainQueue->async([weak, disable, reapply, failure, status] {
            const auto self = weak.lock();
            if (!self) return;
            self->sleepSwitchInFlight_ = false;
            if (failure) {
                // `needsHelperText` doubles as a marker from the work queue; the wording that fits
                // the daemon's state is chosen here, where the model may be read.
                self->errorMessage.set(*failure == needsHelperText ? self->helperNeededText() : *failure);
                if (reapply) {
                    self->sleepSwitchFailure_ =
                        SleepSwitchFailure{disable, status ? std::optional(status->startedAt) : std::nullopt};
                }
                return;
            }
            self->sleepSwitchFailure_.reset();
            self->sleepReapplying_ = false;
            // Set only after the daemon accepted the switch, so a failure leaves setting and flag
            // different.
            self->sleepSettingApplied_ = disable;
            self->sleepDaemonStartedAt_ = disable && status ? std::optional(status->startedAt) : std::nullopt;
            if (status) self->daemonHeldSleep_ = status->sleepDisabledByHelper;
        });
    });
}

// Warns once per drop, with a margin of 3 points before it can warn again. With a level of 20 it
// warns at 20, stays quiet from 21 to 23 even if the charge falls back to 20, and is armed again
// at 24 or on plugging in.
void AppModel::evaluateLowBatteryAlert() {
    const AppSettings& s = settings.get();
    const BatterySnapshot& reading = snapshot.get();
    if (!s.lowBatteryAlert || !(reading.timestamp > Date::distantPast())) return;
    if (reading.isPluggedIn) {
        lowBatteryAlerted_ = false;
        return;
    }
    const int level = s.lowBatteryAlertLevel;
    const int p = reading.percentage;
    if (p > level + 3) {
        lowBatteryAlerted_ = false;
        return;
    }
    if (lowBatteryAlerted_ || p > level) return;
    // Set even with notifications off, so turning them on later in the same drop sends no late
    // warning.
    lowBatteryAlerted_ = true;
    if (s.notificationsEnabled) {
        notifications_.send("Battery low",
                            "The battery is at " + std::to_string(p) + "%. Connect the charger soon.");
    }
}

void AppModel::evaluateLowPowerAutomation() {
    const AppSettings& s = settings.get();
    if (s.lowPowerAuto == LowPowerAutomation::off || !helperAvailable.get()) return;
    // Before the first reading the empty snapshot looks like a Mac on battery; acting
    // on it would switch Low Power Mode on at every launch.
    if (!(snapshot.get().timestamp > Date::distantPast())) return;
    // A clock set back before the last attempt does not hold the automation off for good.
    const double sinceAttempt = now() - lastLowPowerAttempt_;
    // The bound is inclusive: an attempt exactly 30 s old still blocks, and the initial distant
    // past lets the first one through.
    if (sinceAttempt >= 0 && sinceAttempt <= lowPowerRetryGap) return;
    const BatterySnapshot& reading = snapshot.get();
    const bool plugged = reading.isPluggedIn;
    const bool lpm = reading.lowPowerMode;
    // Equality counts as low: with a threshold of 20, a reading of 21 returns here and 20 goes on.
    // Plugged-in readings skip this test so that the mode can be switched off again at a high
    // charge.
    if (s.lowPowerAuto == LowPowerAutomation::belowThreshold && !plugged &&
        s.lowPowerThreshold < reading.percentage) {
        return;
    }
    if (plugged) {
        // Low Power Mode that the user turned on is left alone.
        if (!lpm || !lowPowerAppliedByApp_) return;
        lastLowPowerAttempt_ = now();
        switchLowPowerAutomatically(false);
        return;
    }
    // A mode already on is not claimed as the model's own, so plugging in later leaves it on.
    if (lpm) return;
    // Stamped when the switch is queued, not when it succeeds, so ticks that still see the old
    // snapshot do not queue it again.
    lastLowPowerAttempt_ = now();
    switchLowPowerAutomatically(true);
}

void AppModel::switchLowPowerAutomatically(bool on) {
    std::weak_ptr<AppModel> weak = weak_from_this();
    auto hardware = services_.hardware;
    auto mainQueue = services_.mainQueue;
    services_.workQueue->async([weak, hardware, mainQueue, on] {
        hardware->refresh(false);
        if (!hardware->helperAvailable()) return;
        try {
            hardware->setLowPowerMode(on);
        } catch (const std::exception&) {
            return;  // silent: the 30 s gap spaces out the retries
        }
        mainQueue->async([weak, on] {
            // Records ownership only after success: true lets a later plug-in switch the mode off,
            // false gives that up.
            if (const auto self = weak.lock()) self->lowPowerAppliedByApp_ = on;
        });
    });
}

// Unlike the automatic switch, this ignores the 30 s gap and shows its failures.
void AppModel::setLowPowerMode(bool on) {
    std::weak_ptr<AppModel> weak = weak_from_this();
    auto hardware = services_.hardware;
    auto mainQueue = services_.mainQueue;
    services_.workQueue->async([weak, hardware, mainQueue, on] {
        std::optional<std::string> failure;
        hardware->refresh(false);
        if (!hardware->helperAvailable()) {
            failure = needsHelperText;
        } else {
            try {
                hardware->setLowPowerMode(on);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
        mainQueue->async([weak, failure] {
            const auto self = weak.lock();
            if (!self) return;
            if (failure) {
                self->errorMessage.set("Could not change Low Power Mode: " +
                                       (*failure == needsHelperText ? self->helperNeededText() : *failure));
                return;
            }
            // The state is now the user's choice: the automation leaves it alone.
            self->lowPowerAppliedByApp_ = false;
            // A read already in flight may have begun before the switch and carry the old mode,
            // hence the follow-up.
            self->refreshPowerSnapshot(true);
            self->tick();
        });
    });
}

void AppModel::enforceProcessRules() {
    const auto& rules = settings.get().processRules;
    if (rules.empty()) {
        // With no rules left, the throttler is still called while a limit set by a rule remains;
        // limits set otherwise do not cause a call.
        bool anyFromRule = false;
        for (const auto& limit : services_.throttler->limits()) anyFromRule = anyFromRule || limit.fromRule;
        if (!anyFromRule) return;
    }
    services_.throttler->enforce(rules, !snapshot.get().isPluggedIn);
}

}  // namespace halvex
