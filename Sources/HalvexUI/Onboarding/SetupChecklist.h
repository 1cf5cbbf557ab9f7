#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Halvex/HelperSetup/HelperState.h"
#include "HalvexCore/Hardware/ChargeBackendKind.h"

namespace halvex {

class AppModel;

/// What the setup checklist shows, decided from the model's facts and the one choice
/// the checklist keeps itself (the helper was skipped). Plain values; the view only
/// draws them.
struct SetupChecklist {
    /// The facts the checklist is derived from.
    struct Facts {
        HelperState helperState = HelperState::notInstalled();
        /// The version the daemon reported, once it has.
        std::optional<std::string> helperVersion;
        ChargeBackendKind backend = ChargeBackendKind::none;
        std::optional<int> designCapacitymAh;
        std::optional<int> cycleCount;
        int percentage = 0;
        std::optional<std::string> errorMessage;
        bool limitEnabled = true;
        int upperLimit = 80;
        bool helperSkipped = false;
        /// What the model says in place of the install, while it refuses it.
        std::optional<std::string> installRefusal;
        /// The model's folder check has answered whether the install is offered.
        bool installOfferKnown = true;
    };

    enum class StepStatus { done, current, waiting, skipped };

    struct Check {
        bool ok = false;
        std::string text;
        bool operator==(const Check&) const = default;
    };

    // The helper step (always number 1).
    StepStatus helperStatus = StepStatus::current;
    std::string helperLine;
    /// The spinner's label while the daemon starts or installs.
    std::optional<std::string> progressText;
    /// The prominent action ("Install Helper…", "Update Helper…", "Repair…").
    std::optional<std::string> actionTitle;
    /// False until the folder check has answered: the action is shown but not offered yet.
    bool actionEnabled = true;
    /// In place of that action while the install is refused: why, and what to do.
    std::optional<std::string> refusalLine;
    bool showSkip = false;
    std::optional<std::string> skippedLine;
    std::optional<std::string> error;

    // The approval step, shown only while macOS asks for background approval.
    bool showApproval = false;

    // The verify step.
    int verifyNumber = 2;
    StepStatus verifyStatus = StepStatus::waiting;
    std::vector<Check> checks;
    std::optional<std::string> problemLine;
    std::optional<std::string> readyLine;

    // Predicates.
    bool helperOptional = false;
    bool helperDone = false;
    bool batteryDetected = false;
    bool controlSupported = false;
    bool allOk = false;

    /// "Done" when every check passed, else "Finish Later".
    std::string closingTitle() const { return allOk ? "Done" : "Finish Later"; }

    static SetupChecklist make(const Facts& facts);
    /// The model's facts now, with the checklist's own skip choice.
    static Facts factsOf(const AppModel& model, bool helperSkipped);

    static constexpr const char* skipTitle = "Skip: Use Limits of 80% and Up Only";
    static constexpr const char* approvalLines[2] = {
        "macOS has Halvex's helper turned off. Open System Settings > General > Login Items & Extensions and "
        "turn "
        "on Halvex (it may be listed as com.halvex.helper) under Allow in the Background.",
        "Leave this window open. Halvex continues by itself once it's allowed."};
};

}  // namespace halvex
