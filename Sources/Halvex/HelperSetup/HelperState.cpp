/*
 * Reduces a set of facts about the daemon to one state and gives that state its wording. `derive`
 * picks the case by testing the facts in a fixed order, and `detail` and `diagnosticName` then
 * switch on the stored case. The stored probe affects the text only for `notResponding`.
 */
#include "Halvex/HelperSetup/HelperState.h"

namespace halvex {

std::string HelperState::detail() const {
    switch (kind_) {
        case Kind::notResponding:
            // A probe refused for lack of permission gets its own text, without the probe's
            // summary.
            if (probe_.kind() == HelperProbe::Kind::permissionDenied) {
                return "The helper from an earlier version can't be reached after a restart. Repair once to "
                       "fix this "
                       "for good.";
            }
            return "The helper is installed but not answering (" + probe_.summary() +
                   "). Repair reinstalls it.";
        case Kind::starting:
            return "macOS is starting the helper. This takes a few seconds after login.";
        case Kind::installing:
            return "Enter your administrator password in the dialog that appears.";
        case Kind::notInstalled:
            return "Needed for limits below 80%, discharge and sleep control. Asks for your password once.";
        case Kind::needsApproval:
            return "Turn on Halvex under Login Items & Extensions > Allow in the Background.";
        case Kind::outdated:
            return "This version of Halvex comes with a newer helper.";
        case Kind::connected:
            return "Full charge control is available.";
    }
    // The switch has no default, so a compiler can warn about a case without text; only a value
    // outside the enum gets here.
    return {};
}

std::string HelperState::diagnosticName() const {
    switch (kind_) {
        case Kind::notResponding:
            return "notResponding (" + probe_.summary() + ")";
        case Kind::starting:
            return "starting";
        case Kind::installing:
            return "installing";
        case Kind::notInstalled:
            return "notInstalled";
        case Kind::needsApproval:
            return "needsApproval";
        case Kind::outdated:
            return "outdated";
        case Kind::connected:
            return "connected";
    }
    return {};
}

// The first match wins, so the order is the priority: during an installation the result is
// `installing` even if the daemon is available. `needsUpdate` counts only while it is available;
// an old daemon that is silent becomes `starting` or `notResponding`, not `outdated`.
HelperState HelperState::derive(const Inputs& in) {
    if (in.installing) return installing();
    if (in.available) return in.needsUpdate ? outdated() : connected();
    if (in.needsApproval) return needsApproval();
    if (in.filesInstalled) return in.withinGracePeriod ? starting() : notResponding(in.probe);
    return notInstalled();
}

}  // namespace halvex
