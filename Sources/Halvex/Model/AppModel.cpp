#include "Halvex/Model/AppModel.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "Halvex/Model/EngineEventText.h"
#include "Halvex/Model/LoginItemManager.h"
#include "HalvexCore/HelperProtocol/HelperError.h"

namespace halvex {

namespace {

void require(bool present, const char* what) {
    if (!present) throw std::invalid_argument(std::string("AppModel needs ") + what);
}

/// Whether `failure` says that no daemon runs to carry out what it was sent.
bool noDaemonRuns(const std::exception& failure) {
    const auto* error = dynamic_cast<const HelperError*>(&failure);
    return error && (error->kind() == HelperError::Kind::notRunning ||
                     error->kind() == HelperError::Kind::notInstalled);
}

void checkServices(const AppModel::Services& s) {
    require(s.clock && s.sleeper, "a clock and a sleeper");
    require(s.mainQueue && s.workQueue && s.powerQueue && s.engineQueue, "its queues");
    require(s.hardware && s.readBattery && s.initialPolicy && s.defaults,
            "hardware, a battery reader and defaults");
    require(s.history && s.throttler && s.energy && s.energySort && s.processDetails && s.processShortName,
            "history and process services");
    require(s.updater && s.assertions && s.notificationCenter && s.loginItem && s.approval && s.alerts &&
                s.pasteboard && s.events && s.calendar && s.systemLog,
            "its platform services");
}

}  // namespace

std::shared_ptr<AppModel> AppModel::create(Services services) {
    checkServices(services);
    std::shared_ptr<AppModel> model(new AppModel(std::move(services)));
    model->connectEngine();
    model->notifications_.requestAuthorization();
    model->installWorkspaceObservers();
    model->watchHelperStateForInstallOffer();
    AppModel* raw = model.get();
    // Observers hear the new value while get() still answers the old one.
    model->sleepSettingWatch_ = model->settings.subscribe([raw](const AppSettings& changed) {
        if (changed.disableSleepCompletely != raw->settings.get().disableSleepCompletely) {
            raw->sleepSwitchFailure_.reset();
            raw->sleepReapplying_ = false;
        }
    });
    return model;
}

AppModel::AppModel(Services services)
    : services_(std::move(services)),
      notifications_(services_.notificationCenter),
      helperGraceDeadline_(services_.clock->now() + helperGracePeriod) {
    helperFilesInstalled.set(services_.hardware->helperFilesInstalled());
    settings.set(AppSettings::loadOrInitial(*services_.defaults, services_.initialPolicy));
    settingsSave_ = std::make_unique<CoalescedWork>(services_.mainQueue, settingsSaveInterval,
                                                    [this] { settings.get().save(*services_.defaults); });
    engine_ = std::make_shared<ChargeEngine>(
        services_.hardware, settings.get().policy,
        ChargeEngine::Environment{services_.engineQueue, services_.mainQueue, services_.clock,
                                  services_.sleeper, services_.defaults});
}

AppModel::~AppModel() {
    // A change made since the last write is not lost with a model that was never shut down.
    settingsSave_->flush();
}

void AppModel::connectEngine() {
    std::weak_ptr<AppModel> weak = weak_from_this();
    // The engine already calls back on the main queue, in the order it produced.
    engine_->setOnStateChange([weak](const EngineState& state) {
        const auto self = weak.lock();
        if (!self) return;
        self->engineState.set(state);
        self->helperAvailable.set(state.helperAvailable);
        self->helperStatus.set(state.helperStatus);
        self->presentEngineError(state, false);
    });
    engine_->setOnEvent([weak](const EngineEvent& event) {
        if (const auto self = weak.lock()) self->handle(event);
    });
}

void AppModel::handle(const EngineEvent& event) {
    const auto text = EngineEventText::of(event);
    lastEventText.set(text.statusText);
    if (event.kind() == EngineEvent::Kind::error) raisedEngineError_ = event.text();
    if (text.notification && settings.get().notificationsEnabled) {
        notifications_.send(text.notification->title, text.notification->body);
    }
}

void AppModel::installWorkspaceObservers() {
    std::weak_ptr<AppModel> weak = weak_from_this();
    auto mainQueue = services_.mainQueue;
    sleepWakeObserver_ = services_.events->subscribeSleepWake(
        [weak, mainQueue] {
            mainQueue->async([weak] {
                if (const auto self = weak.lock()) self->engine_->handleWillSleep();
            });
        },
        [weak, mainQueue] {
            mainQueue->async([weak] {
                if (const auto self = weak.lock()) {
                    self->engine_->handleDidWake();
                    self->refreshNow();
                }
            });
        });
}

void AppModel::installPowerSourceObserver() {
    std::weak_ptr<AppModel> weak = weak_from_this();
    auto mainQueue = services_.mainQueue;
    powerSourceNotification_ = services_.events->subscribePowerSource([weak, mainQueue] {
        mainQueue->async([weak] {
            if (const auto self = weak.lock()) self->refreshPowerSnapshot(true);
        });
    });
    if (!powerSourceNotification_) {
        services_.systemLog("Halvex: could not register for power-source notifications");
    }
}

void AppModel::start() {
    if (isRunning_) return;
    isRunning_ = true;
    installPowerSourceObserver();
    services_.updater->setAutomatic(settings.get().autoCheckUpdates);
    services_.updater->start();
    refreshPowerSnapshot(true);
    tick();

    std::weak_ptr<AppModel> weak = weak_from_this();
    timer_.reset();
    timer_ = std::make_unique<TimerSource>(services_.mainQueue, tickInterval, tickInterval, [weak] {
        if (const auto self = weak.lock()) self->tick();
    });
    powerTimer_ = std::make_unique<TimerSource>(services_.mainQueue, powerInterval, powerInterval, [weak] {
        const auto self = weak.lock();
        if (!self) return;
        const auto taken = self->powerTicks_++;
        if (self->fastPowerSampling_ || taken % 2 == 1) self->refreshPowerSnapshot(false);
    });

    if (settings.get().launchAtLogin && services_.loginItem->status() != LoginItemStatus::enabled) {
        try {
            LoginItemManager::setEnabled(*services_.loginItem, true);
        } catch (const std::exception&) {
            // The setting stays as stored; the settings window offers the switch again.
        }
    }
}

void AppModel::refreshPowerSnapshot(bool requestFollowUpIfBusy) {
    if (!isRunning_) return;
    if (isReadingPower_) {
        if (requestFollowUpIfBusy) powerReadPending_ = true;
        return;
    }
    isReadingPower_ = true;
    std::weak_ptr<AppModel> weak = weak_from_this();
    auto read = services_.readBattery;
    auto mainQueue = services_.mainQueue;
    services_.powerQueue->async([weak, read, mainQueue] {
        BatterySnapshot reading = read();
        mainQueue->async([weak, reading = std::move(reading)] {
            const auto self = weak.lock();
            if (!self) return;
            self->isReadingPower_ = false;
            if (!self->isRunning_) return;
            self->snapshot.set(reading);
            if (self->powerReadPending_) {
                self->powerReadPending_ = false;
                self->refreshPowerSnapshot(false);
            }
        });
    });
}

void AppModel::refreshNow() {
    refreshPowerSnapshot(true);
    tick();
}

void AppModel::stopActiveSession() {
    switch (engineState.get().mode.kind()) {
        case EngineMode::Kind::calibration:
            engine_->stopCalibration();
            break;
        case EngineMode::Kind::discharging:
            engine_->stopDischarge("Stopped");
            break;
        case EngineMode::Kind::topUp:
            engine_->stopTopUp();
            break;
        default:
            break;
    }
}

void AppModel::shutdown() {
    isRunning_ = false;
    if (powerTimer_) powerTimer_->cancel();
    powerTimer_.reset();
    powerSourceNotification_.reset();
    if (timer_) timer_->cancel();
    timer_.reset();
    services_.history->save();
    settingsSave_->flush();
    services_.throttler->commit({});
    services_.assertions->releaseAll();
    // The wait for the daemon after an install ends at its next poll, and work on its way
    // back to the main queue changes nothing any more.
    ending_->store(true);
    // A daemon that does not answer holds the end for `quitReplyWait` at most: calls in
    // flight stop waiting, and what is handed back below is left on its socket, where the
    // daemon takes it in the order sent once it answers again.
    services_.hardware->finishDaemonCallsWithin(quitReplyWait);
    // A full charge, discharge or calibration cleared the limit: put the saved one back
    // before the cut is released, so the battery is never left charging toward 100 %. The
    // engine waits only for a session, and for `quitEngineWait` at most; the rest of its
    // work is dropped.
    releaseForQuit(engine_->endSessionForQuit(quitEngineWait));
    // What else still waits for the daemon (a probe, a detection, an engine operation) ends
    // now, so the work queue drains at once: no work of the model runs after this, and the
    // queues' threads join without waiting.
    services_.hardware->interruptDaemonCalls();
    services_.workQueue->sync([] {});
}

void AppModel::releaseForQuit(bool sessionEnded) {
    ModelHardware& hardware = *services_.hardware;
    bool restoreSleep = sleepSettingApplied_;
    if (sleepSwitchInFlight_) {
        // The switch's outcome is known once it has run; the work queue's flag holds it.
        auto held = sleepHeldOnWorkQueue_;
        restoreSleep = services_.workQueue->sync([held] { return *held; }) || restoreSleep;
    }
    // Only what is held is handed back: each request to a daemon that does not answer
    // costs the end what is left of its wait.
    const bool cutOn = hardware.adapterCutInForce();
    if (sessionEnded || cutOn) {
        try {
            hardware.setAdapterCut(false);
        } catch (const std::exception& error) {
            // A running daemon releases a cut once requests stop; a daemon clears any at its start.
            if (cutOn) {
                services_.systemLog(std::string("At the end, the adapter cut could not be released (") +
                                    error.what() + "): charging stays cut until " +
                                    (noDaemonRuns(error)
                                         ? "the daemon starts again and clears it"
                                         : "the daemon releases it, about 90 s after the last "
                                           "request"));
            }
        }
    }
    if (!restoreSleep) return;
    try {
        hardware.setSleepDisabled(false);
    } catch (const std::exception& error) {
        services_.systemLog(std::string("At the end, sleep could not be turned back on (") + error.what() +
                            "): it stays off until " +
                            (noDaemonRuns(error)
                                 ? "the daemon restores it, about 300 s after it starts again"
                                 : "the daemon restores it, about 300 s after the last request"));
    }
}

}  // namespace halvex
