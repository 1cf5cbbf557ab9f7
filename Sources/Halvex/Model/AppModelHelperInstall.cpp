#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "Halvex/Model/AppModel.h"
#include "Platform/Dispatch/ConcurrentQueue.h"

namespace halvex {
namespace {

constexpr const char* installPrompt = "Halvex needs to install its helper so it can control charging.";
constexpr const char* uninstallPrompt = "Halvex needs to remove its helper.";
/// How long the wait for the daemon after an install pauses between its probes, and in how
/// many slices, after each of which a quit ends it.
constexpr double pollPause = 0.5;
constexpr int pollSlices = 10;

/// Runs one administrator script and hands back its error, if any.
std::optional<HelperInstallError> runAdministratorScript(const std::string& name, const std::string& prompt) {
    try {
        HelperInstaller::runScript(name, prompt);
        return std::nullopt;
    } catch (const HelperInstallError& error) {
        return error;
    } catch (const std::exception& error) {
        return HelperInstallError::failed(error.what(), "");
    }
}

}  // namespace

std::shared_ptr<DispatchQueue> AppModel::blockingQueue() {
    if (!services_.installQueue) services_.installQueue = ConcurrentQueue::global();
    return services_.installQueue;
}

void AppModel::installHelper() {
    if (installingHelper.get()) return;
    // Checked afresh, whatever the views showed; they follow what is found.
    auto offer = HelperInstaller::installOffer();
    auto refusal = offer.refusal;
    publishInstallOffer(std::move(offer), installOfferResults_);
    if (refusal) {
        // No password dialog: another user could swap the bundle under the installer.
        errorMessage.set(std::move(refusal));
        return;
    }
    if (services_.approval->statusForLegacyPlist(HelperInstaller::daemonPlist()) ==
        LoginItemStatus::requiresApproval) {
        // A switched-off job would not start whatever the script does: no password dialog.
        helperNeedsApproval.set(true);
        promptForBackgroundApproval();
        return;
    }
    installingHelper.set(true);
    errorMessage.set(std::nullopt);
    statusMessage.set(std::string("Waiting for your administrator password…"));
    // The model is held weakly by work that outlives this call (see the tick).
    std::weak_ptr<AppModel> weak = weak_from_this();
    installQueue().async([weak, mainQueue = services_.mainQueue] {
        auto failure = runAdministratorScript("install-helper", installPrompt);
        mainQueue->async([weak, failure = std::move(failure)] {
            const auto self = weak.lock();
            if (!self) return;
            if (failure) {
                self->installFailed(*failure);
                return;
            }
            self->lastInstallFailure.set(std::nullopt);
            self->statusMessage.set(std::string("Helper installed. Connecting…"));
            self->waitForHelper(10, [weak](bool) {
                const auto self = weak.lock();
                if (!self) return;
                self->installingHelper.set(false);
                // A daemon still silent now shows as not responding at once.
                self->helperGraceDeadline_ = self->now();
                self->installHelperCompletion();
            });
        });
    });
}

void AppModel::installFailed(const HelperInstallError& error) {
    installingHelper.set(false);
    statusMessage.set(std::nullopt);
    helperFilesInstalled.set(services_.hardware->helperFilesInstalled());
    if (error.kind() == HelperInstallError::Kind::cancelled) {
        statusMessage.set(std::string("Helper installation cancelled."));
        return;
    }
    lastInstallFailure.set(error.kind() == HelperInstallError::Kind::failed ? error.detail()
                                                                            : std::string(error.what()));
    if (services_.approval->statusForLegacyPlist(HelperInstaller::daemonPlist()) ==
        LoginItemStatus::requiresApproval) {
        helperNeedsApproval.set(true);
        promptForBackgroundApproval();
        return;
    }
    errorMessage.set(std::string(error.what()));
}

void AppModel::waitForHelper(double timeout, std::function<void(bool)> completion) {
    const Date deadline = now() + timeout;
    std::weak_ptr<AppModel> weak = weak_from_this();
    services_.workQueue->async([weak, deadline, completion = std::move(completion)] {
        bool answered = false;
        {
            const auto self = weak.lock();
            if (!self) return;
            ModelHardware& hw = *self->services_.hardware;
            const auto& ending = *self->ending_;
            // A quit ends the wait at its next poll; nobody is left to hear its outcome.
            while (!ending && self->now() < deadline) {
                // The refresh probes the daemon, so every wait makes at least one probe.
                hw.refresh(true);
                const auto status = hw.lastHelperStatus();
                if (hw.helperAvailable() && status && status->protocolVersion.value_or(0) >= 2) {
                    answered = true;
                    break;
                }
                // The pause between polls is taken in slices: the quit waits for this work
                // to end, and must not wait out the rest of a pause.
                for (int slice = 0; slice < pollSlices && !ending; ++slice)
                    self->services_.sleeper->sleep(pollPause / pollSlices);
            }
            if (ending) return;
            self->services_.mainQueue->async([completion, answered] { completion(answered); });
        }
    });
}

void AppModel::installHelperCompletion() {
    ModelHardware& hw = *services_.hardware;
    helperAvailable.set(hw.helperAvailable());
    helperStatus.set(hw.lastHelperStatus());
    helperProbe.set(hw.lastHelperProbe());
    helperFilesInstalled.set(hw.helperFilesInstalled());
    if (helperAvailable.get() && !helperNeedsUpdate()) {
        helperNeedsApproval.set(false);
        statusMessage.set(std::string("Helper connected."));
        errorMessage.set(std::nullopt);
        engine_->reassert();
        refreshNow();
        return;
    }
    const bool requiresApproval = services_.approval->statusForLegacyPlist(HelperInstaller::daemonPlist()) ==
                                  LoginItemStatus::requiresApproval;
    statusMessage.set(std::nullopt);
    if (requiresApproval) {
        helperNeedsApproval.set(true);
        promptForBackgroundApproval();
        return;
    }
    errorMessage.set("The helper was installed but isn't answering (" + helperProbe.get().summary() +
                     "). Use Copy Diagnostics in Settings > Helper and send it to support.");
    // The report probes the daemon and runs launchd's tool: gathered off the main thread.
    std::weak_ptr<AppModel> weak = weak_from_this();
    installQueue().async([weak, mainQueue = services_.mainQueue] {
        auto report = HelperInstaller::diagnosticsReport();
        mainQueue->async([weak, report = std::move(report)] {
            const auto self = weak.lock();
            // A new install started meanwhile has its own outcome.
            if (self && !self->installingHelper.get()) self->lastInstallFailure.set(report);
        });
    });
}

void AppModel::uninstallHelper() {
    engine_->stopDischarge("Helper removal");
    engine_->stopCalibration();
    engine_->stopTopUp();
    setSettings([](AppSettings& s) { s.disableSleepCompletely = false; }, true);
    std::weak_ptr<AppModel> weak = weak_from_this();
    services_.workQueue->async(
        [weak, hardware = services_.hardware, mainQueue = services_.mainQueue, held = sleepHeldOnWorkQueue_] {
            ModelHardware& hw = *hardware;
            // Leave the machine charging and sleeping normally; failures must not stop the removal.
            try {
                hw.setAdapterCut(false);
            } catch (const std::exception&) {
            }
            hw.refresh(false);
            if (hw.helperAvailable()) {
                try {
                    hw.setSleepDisabled(false);
                    *held = false;
                } catch (const std::exception&) {
                }
            }
            auto failure = runAdministratorScript("uninstall-helper", uninstallPrompt);
            // A removed daemon holds nothing: sleep is the system's again.
            if (!failure) *held = false;
            const bool sleepReleased = !*held;
            hw.refresh(true);
            HelperProbe probe = hw.lastHelperProbe();
            mainQueue->async([weak, failure = std::move(failure), probe = std::move(probe), sleepReleased] {
                const auto self = weak.lock();
                if (!self) return;
                if (sleepReleased) self->forgetSleepSwitch();
                if (!failure) {
                    self->helperAvailable.set(false);
                    self->helperStatus.set(std::nullopt);
                    self->helperProbe.set(probe);
                    self->helperFilesInstalled.set(self->services_.hardware->helperFilesInstalled());
                    self->statusMessage.set(
                        std::string("Helper removed. macOS is now managing charging normally."));
                    self->engine_->reassert();
                    self->refreshNow();
                } else if (failure->kind() == HelperInstallError::Kind::cancelled) {
                    self->statusMessage.set(std::string("Helper removal cancelled."));
                } else {
                    self->errorMessage.set(std::string(failure->what()));
                }
            });
        });
}

}  // namespace halvex
