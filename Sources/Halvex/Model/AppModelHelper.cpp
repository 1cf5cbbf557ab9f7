/*
 * Turns the known facts about the helper daemon into one state, and from that state chooses
 * between installing, asking for background approval and doing nothing. Approval is a round trip:
 * a prompt or the settings action marks the model as waiting, and when the approval requirement
 * later clears, the model waits for the daemon and then completes or repeats the installation.
 * Flags limit the automatic prompts, and alert answers hold the model weakly because they can
 * arrive after it has gone.
 */
#include "Halvex/HelperSetup/HelperInstaller.h"
#include "Halvex/Model/AppModel.h"

namespace halvex {

// Derived afresh at every call, so the result can change with the clock alone: once the grace
// deadline passes, withinGracePeriod turns false although no stored value was set.
HelperState AppModel::helperState() const {
    HelperState::Inputs in;
    in.installing = installingHelper.get();
    in.available = helperAvailable.get();
    in.needsUpdate = helperNeedsUpdate();
    in.needsApproval = helperNeedsApproval.get();
    in.filesInstalled = helperFilesInstalled.get();
    in.withinGracePeriod = now() < helperGraceDeadline_;
    in.probe = helperProbe.get();
    return HelperState::derive(in);
}

// Without a status the version is unknown and this answers false. An available daemon reporting
// version 1 needs the update; version 2 does not.
bool AppModel::helperNeedsUpdate() const {
    const auto& status = helperStatus.get();
    return helperAvailable.get() && status && status->effectiveProtocolVersion() < 2;
}

// Handles every kind without a default. The last three need nothing from the user, so the action
// does nothing there.
void AppModel::performHelperAction() {
    switch (helperState().kind()) {
        case HelperState::Kind::notInstalled:
        case HelperState::Kind::outdated:
        case HelperState::Kind::notResponding:
            installHelper();
            return;
        case HelperState::Kind::needsApproval:
            openApprovalSettings();
            return;
        case HelperState::Kind::starting:
        case HelperState::Kind::installing:
        case HelperState::Kind::connected:
            return;
    }
}

void AppModel::openApprovalSettings() {
    // Counts as the prompt, so updateApprovalState won't raise its own alert on top of the
    // settings window. The second flag makes it finish the setup once approval is given.
    approvalPromptShown_ = true;
    awaitingApproval_ = true;
    statusMessage.set(
        std::string("Turn on Halvex under Allow in the Background. Halvex reconnects by itself."));
    services_.approval->openLoginItemsSettings();
}

void AppModel::updateApprovalState(bool requiresApproval) {
    // Read before the new value is stored, because finishing the setup depends on the change from
    // true to false, not on false alone.
    const bool old = helperNeedsApproval.get();
    helperNeedsApproval.set(requiresApproval);
    if (requiresApproval) {
        // Before onboarding the first-run checklist has its own approval step.
        if (!approvalPromptShown_ && settings.get().hasCompletedOnboarding) promptForBackgroundApproval();
    } else if (old && awaitingApproval_) {
        // Cleared first, so one approval starts one wait for the daemon.
        awaitingApproval_ = false;
        finishSetupAfterApproval();
    }
}

void AppModel::promptForBackgroundApproval() {
    // Set before the alert opens; otherwise updateApprovalState, called again while it is open,
    // would present another.
    approvalPromptShown_ = true;
    services_.alerts->activateApplication();
    const Alert alert{
        "Allow Halvex in the background",
        "Halvex's helper is turned off in System Settings, so macOS won't start it.\n\n"
        "In the window that opens, find \"com.halvex.helper\" under \"Allow in the Background\" and turn it "
        "on. Halvex will reconnect by itself.",
        {"Open System Settings", "Not Now"},
        ""};
    // The tick goes on while the alert is open; the answer comes back on the main queue.
    std::weak_ptr<AppModel> weak = weak_from_this();
    services_.alerts->present(alert, [weak](AlertAnswer answer) {
        const auto self = weak.lock();
        // Button 0 is "Open System Settings". After "Not Now" this answer does not set
        // awaitingApproval_, so a later approval is not followed up on its account.
        if (!self || answer.button != 0) return;
        self->awaitingApproval_ = true;
        self->statusMessage.set(std::string("Waiting for Halvex to be allowed in the background…"));
        self->services_.approval->openLoginItemsSettings();
    });
}

void AppModel::finishSetupAfterApproval() {
    statusMessage.set(std::string("Halvex is allowed in the background. Connecting to the helper…"));
    // The grace period restarts here because the daemon could not start until now, and its silence
    // should not yet count as a failure.
    helperGraceDeadline_ = now() + helperGracePeriod;
    std::weak_ptr<AppModel> weak = weak_from_this();
    waitForHelper(12, [weak](bool answered) {
        const auto self = weak.lock();
        if (!self) return;
        // A daemon still silent after approval is installed again, password and all.
        if (answered) {
            self->installHelperCompletion();
        } else {
            self->installHelper();
        }
    });
}

// Offers an install in two cases: the daemon answers with too old a protocol, or the probe was
// denied permission. The second is tested separately because helperNeedsUpdate requires an
// available daemon.
void AppModel::evaluateHelperUpgrade() {
    const bool permissionDenied =
        helperState() == HelperState::notResponding(HelperProbe::permissionDenied());
    if (!helperNeedsUpdate() && !permissionDenied) return;
    // These early returns leave outdatedPromptShown_ untouched, so an offer held back by
    // onboarding or a running install can still be made at a later call.
    if (outdatedPromptShown_ || installingHelper.get() || !settings.get().hasCompletedOnboarding) return;
    // Its only answer is an install; the places that offer one say why there is none. While
    // a folder check runs (the daemon's state that calls for the offer asked for one) the
    // offer waits for its answer, at a later tick.
    const auto& offer = installOffer.get();
    if (installOfferChecking_ || !offer || !offer->offered()) return;
    // At most once per run, whatever the answer.
    outdatedPromptShown_ = true;
    services_.alerts->activateApplication();
    const Alert alert{
        "Finish updating Halvex",
        permissionDenied
            ? "Halvex can't reach its helper from the previous version after a restart. Enter your "
              "administrator password once to install the fixed helper. Your charging settings stay "
              "as they are."
            : "This version comes with an improved helper. Enter your administrator password once to "
              "install it. Your charging settings stay as they are.",
        {"Update Helper", "Later"},
        ""};
    std::weak_ptr<AppModel> weak = weak_from_this();
    // "Later" needs no handling: the flag set above already stops a repeat. installHelper checks
    // the install offer again, since the folders may have changed while the alert was open.
    services_.alerts->present(alert, [weak](AlertAnswer answer) {
        const auto self = weak.lock();
        if (self && answer.button == 0) self->installHelper();
    });
}

}  // namespace halvex
