/*
 * Turns a copy of the model's facts into the texts, flags and step statuses the checklist shows,
 * without touching a widget. factsOf reads the model and make works from that copy alone, so the
 * same facts give the same checklist. Inside make the order counts: the predicates are set first,
 * because the step statuses, the checks and the closing lines are built on them.
 */
#include "HalvexUI/Onboarding/SetupChecklist.h"

#include "Halvex/Model/AppModel.h"

namespace halvex {
namespace {

using Kind = HelperState::Kind;

// The two kinds with a spinner have no entry in actionFor, so a spinner and an action never show
// together.
std::optional<std::string> progressFor(Kind kind) {
    if (kind == Kind::starting) return "Connecting to the helper…";
    if (kind == Kind::installing) return "Installing the helper…";
    return std::nullopt;
}

// needsApproval gets no action here: its button sits in the approval step, which make shows for
// that kind.
std::optional<std::string> actionFor(Kind kind) {
    if (kind == Kind::notResponding) return "Repair…";
    if (kind == Kind::notInstalled) return "Install Helper…";
    if (kind == Kind::outdated) return "Update Helper…";
    return std::nullopt;
}

}  // namespace

SetupChecklist SetupChecklist::make(const Facts& facts) {
    SetupChecklist c;
    const Kind kind = facts.helperState.kind();
    const bool connected = kind == Kind::connected;
    c.helperOptional = facts.backend == ChargeBackendKind::nativeMCL;
    c.controlSupported = facts.backend != ChargeBackendKind::none;
    // Either value is enough to count as a battery. The percentage can't serve, as it is a plain
    // int that starts at 0 and has no unknown state.
    c.batteryDetected = facts.designCapacitymAh.has_value() || facts.cycleCount.has_value();
    // A skip counts only on the nativeMCL backend. If the backend is anything else, helperSkipped
    // alone leaves the step current and helperDone false.
    const bool skipCounts = facts.helperSkipped && c.helperOptional;
    c.helperDone = connected || skipCounts;
    c.allOk = c.helperDone && c.batteryDetected && c.controlSupported;

    // Connected is tested first, so a helper that connects after a skip shows as done, not
    // skipped.
    c.helperStatus = connected ? StepStatus::done : skipCounts ? StepStatus::skipped : StepStatus::current;
    if (connected) {
        c.helperLine = "Helper connected";
        if (facts.helperVersion) c.helperLine += " (version " + *facts.helperVersion + ")";
        c.helperLine += ".";
    } else {
        c.helperLine = facts.helperState.detail();
    }
    c.progressText = progressFor(kind);
    c.actionTitle = actionFor(kind);
    // A refusal is shown only where there was an action to replace; while the helper starts or
    // installs, it leaves both lines empty.
    if (c.actionTitle && facts.installRefusal) {
        c.actionTitle.reset();
        c.refusalLine = facts.installRefusal;
    }
    // Every action of this step installs: none is offered that the check might withdraw.
    c.actionEnabled = facts.installOfferKnown;
    c.showSkip = c.helperOptional && !connected && !facts.helperSkipped;
    if (skipCounts && !connected)
        c.skippedLine =
            "Skipped. macOS's own charge limit (80–100%) will be used. Install the helper any time from "
            "Settings > Helper.";
    // The refusal is said once, in place of the action, not again as an error.
    if (facts.errorMessage && !connected && facts.errorMessage != facts.installRefusal)
        c.error = facts.errorMessage;

    c.showApproval = kind == Kind::needsApproval;
    c.verifyNumber = c.showApproval ? 3 : 2;
    c.verifyStatus = c.allOk ? StepStatus::done : c.helperDone ? StepStatus::current : StepStatus::waiting;
    // SetupView draws these by index into three fixed lines, so the count and the order must match
    // there.
    c.checks = {
        {c.helperDone, !connected && facts.helperSkipped ? "Helper skipped" : "Helper connected"},
        {c.batteryDetected, c.batteryDetected ? "Battery detected (" + std::to_string(facts.percentage) + "%)"
                                              : "Battery detected"},
        {c.controlSupported, c.controlSupported ? "Charge control: " + std::string(displayName(facts.backend))
                                                : "Charge control supported on this Mac"},
    };
    // Nothing is reported before the helper step is done. With both battery and control missing,
    // only the battery line is given.
    if (c.helperDone && !c.batteryDetected) {
        c.problemLine = "Halvex needs a MacBook with a built-in battery.";
    } else if (c.helperDone && !c.controlSupported) {
        c.problemLine =
            "Halvex couldn't find a way to control charging on this Mac. Copy the diagnostics and send them "
            "to "
            "support.";
    }
    if (c.allOk) {
        c.readyLine = "Halvex is ready. It lives in your menu bar; your charge limit is " +
                      (facts.limitEnabled ? std::to_string(facts.upperLimit) + "%"
                                          : std::string("off, turn it on from the menu bar")) +
                      ".";
    }
    return c;
}

SetupChecklist::Facts SetupChecklist::factsOf(const AppModel& model, bool helperSkipped) {
    Facts facts;
    facts.helperState = model.helperState();
    if (const auto& status = model.helperStatus.get()) facts.helperVersion = status->version;
    facts.backend = model.backend.get();
    const BatterySnapshot& snapshot = model.snapshot.get();
    facts.designCapacitymAh = snapshot.designCapacitymAh;
    facts.cycleCount = snapshot.cycleCount;
    facts.percentage = snapshot.percentage;
    facts.errorMessage = model.errorMessage.get();
    facts.limitEnabled = model.settings.get().policy.limitEnabled;
    facts.upperLimit = model.settings.get().policy.upperLimit;
    facts.helperSkipped = helperSkipped;
    // No offer yet leaves the action disabled, an offer without a refusal enables it, and one with
    // a refusal replaces it by the reason.
    const auto& offer = model.installOffer.get();
    facts.installOfferKnown = offer.has_value();
    if (offer) facts.installRefusal = offer->refusal;
    return facts;
}

}  // namespace halvex
