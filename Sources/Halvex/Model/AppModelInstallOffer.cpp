#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "Halvex/HelperSetup/InstallOffer.h"
#include "Halvex/Model/AppModel.h"

namespace halvex {

// The folder check walks from "/" to the bundle and to each script, and reads the group and
// password databases for every folder its group may write: a network account service can
// make that take seconds, so the views never run it while they draw. It runs on the install
// queue rather than the work queue: behind a tick's daemon calls, a wait for the daemon or an
// uninstall waiting for its password, its result would come late, and its own slowness would
// hold the tick's hardware step. One check runs at a time; the main thread keeps the count.
void AppModel::refreshInstallOffer() {
    if (*ending_) return;
    if (installOfferChecking_) {
        installOfferAgain_ = true;
        return;
    }
    installOfferChecking_ = true;
    std::weak_ptr<AppModel> weak = weak_from_this();
    installQueue().async([weak, mainQueue = services_.mainQueue, since = installOfferResults_] {
        InstallOffer offer = HelperInstaller::installOffer();
        mainQueue->async([weak, offer = std::move(offer), since]() mutable {
            const auto self = weak.lock();
            // After a quit nobody is left to offer anything to.
            if (!self || *self->ending_) return;
            self->installOfferChecking_ = false;
            self->publishInstallOffer(std::move(offer), since);
            if (std::exchange(self->installOfferAgain_, false)) self->refreshInstallOffer();
            // An upgrade offer that waited for this answer is made now rather than at a tick.
            self->evaluateHelperUpgrade();
        });
    });
}

void AppModel::publishInstallOffer(InstallOffer offer, std::uint64_t checkedSince) {
    // A check made on the main thread since this one started (an install asked for) found
    // what is true now; this one may have read the folders before they changed.
    if (checkedSince != installOfferResults_) return;
    ++installOfferResults_;
    installOffer.set(std::move(offer));
}

void AppModel::copyManualInstallCommand() {
    // The user runs the command as root: the folders are checked as they are now, and the
    // views follow what was found.
    auto offer = HelperInstaller::installOffer();
    const auto command = offer.manualCommand;
    publishInstallOffer(std::move(offer), installOfferResults_);
    if (!command) return;
    services_.pasteboard->clearContents();
    services_.pasteboard->setString(*command);
    statusMessage.set(std::string("Command copied. Paste it into Terminal and enter your password."));
}

void AppModel::watchHelperStateForInstallOffer() {
    // Observers hear of a change before it is stored, and one step sets several of these:
    // the state is compared once, after the step.
    const auto changed = [this](const auto&) {
        if (std::exchange(helperStateComparePosted_, true)) return;
        std::weak_ptr<AppModel> weak = weak_from_this();
        services_.mainQueue->async([weak] {
            if (const auto self = weak.lock()) self->compareHelperStateForInstallOffer();
        });
    };
    helperStateWatch_.push_back(helperAvailable.subscribe(changed));
    helperStateWatch_.push_back(helperStatus.subscribe(changed));
    helperStateWatch_.push_back(helperProbe.subscribe(changed));
    helperStateWatch_.push_back(helperFilesInstalled.subscribe(changed));
    helperStateWatch_.push_back(helperNeedsApproval.subscribe(changed));
    helperStateWatch_.push_back(installingHelper.subscribe(changed));
}

void AppModel::compareHelperStateForInstallOffer() {
    helperStateComparePosted_ = false;
    // Every tick publishes the daemon's facts: only a change of the state they make (an
    // install begun or ended, the daemon gone, outdated or back) is worth another walk.
    const HelperState state = helperState();
    if (installOfferHelperState_ == state) return;
    installOfferHelperState_ = state;
    refreshInstallOffer();
}

}  // namespace halvex
