// Which of the charge engine's errors reach the banner.
#include <string>
#include <utility>

#include "Halvex/Model/AppModel.h"
#include "HalvexCore/HelperProtocol/HelperError.h"

namespace halvex {

namespace {

/// The texts that say only that the daemon is not there to write the keys.
bool saysDaemonAbsent(const std::string& error) {
    return error == AppModel::needsHelperText || error == HelperError::notInstalled().description();
}

}  // namespace

std::string AppModel::helperNeededText() const {
    if (helperState().kind() != HelperState::Kind::needsApproval) return needsHelperText;
    return "This operation needs the Halvex helper. " + HelperState::needsApproval().detail();
}

bool AppModel::errorExplainedByHelperState(const std::string& error) const {
    if (!saysDaemonAbsent(error)) return false;
    // In these states the checklist's step and the dashboard's helper row already say
    // what is going on and offer the one thing to do about it.
    switch (helperState().kind()) {
        case HelperState::Kind::notInstalled:
        case HelperState::Kind::needsApproval:
        case HelperState::Kind::installing:
        case HelperState::Kind::starting:
            return true;
        case HelperState::Kind::notResponding:
        case HelperState::Kind::outdated:
        case HelperState::Kind::connected:
            break;
    }
    return false;
}

void AppModel::presentEngineError(const EngineState& state, bool requested) {
    const auto raised = std::exchange(raisedEngineError_, std::nullopt);
    if (!state.lastError) return;
    const std::string& error = *state.lastError;
    // A session fails by raising its error and publishing the failed mode with it.
    const bool sessionFailed =
        raised == error && state.mode.kind() == EngineMode::Kind::failed && state.mode.message() == error;
    if (!requested && !sessionFailed && errorExplainedByHelperState(error)) return;
    errorMessage.set(saysDaemonAbsent(error) ? helperNeededText() : error);
}

void AppModel::presentOutcomeOfRequest() {
    std::weak_ptr<AppModel> weak = weak_from_this();
    auto mainQueue = services_.mainQueue;
    engine_->currentState([weak, mainQueue](const EngineState& state) {
        mainQueue->async([weak, state] {
            if (const auto self = weak.lock()) self->presentEngineError(state, true);
        });
    });
}

}  // namespace halvex
