/*
 * Decides at launch whether to show the alert that proposes the move, and turns the user's answer
 * into one result for the launch. Two early exits report false at once. Otherwise the flow runs
 * through callbacks: the alert's answer starts the move, and the move's outcome either reports
 * true or leads to a second alert.
 */
#include "Halvex/App/MoveOffer.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "Platform/UserDefaults.h"

namespace halvex {

void MoveOffer::offer(const AppLocation& location, bool developmentBuild, UserDefaults& defaults,
                      AlertPresenter& alerts, Move move, std::function<void(bool)> done) {
    if (location.kind() == AppLocation::Kind::applications || developmentBuild) {
        done(false);
        return;
    }
    const bool inFolder = location.kind() == AppLocation::Kind::folder;
    // The stored choice counts for the folder case alone; a launch from a download asks again
    // whatever was saved.
    if (inFolder && defaults.boolValue(suppressKey).value_or(false)) {
        done(false);
        return;
    }

    alerts.activateApplication();
    const Alert alert{message,
                      inFolder ? folderText : downloadText,
                      {moveButton, laterButton},
                      inFolder ? suppressBox : ""};
    alerts.present(alert, [&defaults, &alerts, move = std::move(move),
                           done = std::move(done)](AlertAnswer answer) {
        // The choice is saved before the button is looked at, so it holds for either answer.
        if (answer.checked) {
            try {
                defaults.setBool(suppressKey, true);
            } catch (const std::exception&) {
                // Asked again next time; nothing else depends on it.
            }
        }
        if (answer.button != 0) {
            done(false);
            return;
        }
        // A copy of done is captured here because the failure alert needs it after this callback
        // has returned.
        move([&alerts, done](std::optional<std::string> failure) {
            if (!failure) {
                done(true);
                return;
            }
            // The launch goes on from where the bundle is once the failure was seen.
            alerts.present(Alert{failureMessage, *failure, {"OK"}, ""}, [done](AlertAnswer) { done(false); });
        });
    });
}

}  // namespace halvex
