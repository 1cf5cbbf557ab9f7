#include "Halvex/App/MoveOffer.h"

#include <exception>

#include "Platform/UserDefaults.h"

namespace halvex {

bool MoveOffer::offer(const AppLocation& location, bool developmentBuild, UserDefaults& defaults,
                      MoveOfferPrompt& prompt, const std::function<void()>& move) {
    if (location.kind() == AppLocation::Kind::applications || developmentBuild) return false;
    const bool inFolder = location.kind() == AppLocation::Kind::folder;
    if (inFolder && defaults.boolValue(suppressKey).value_or(false)) return false;

    prompt.activate();
    const auto answer = prompt.ask(message, inFolder ? folderText : downloadText, inFolder);
    if (answer.suppress) {
        try {
            defaults.setBool(suppressKey, true);
        } catch (const std::exception&) {
            // Asked again next time; nothing else depends on it.
        }
    }
    if (!answer.move) return false;
    try {
        move();
        return true;
    } catch (const std::exception& error) {
        prompt.showFailure(failureMessage, error.what());
        return false;
    }
}

}  // namespace halvex
