#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Halvex/HelperSetup/AppLocation.h"
#include "Platform/Desktop/AlertPresenter.h"

namespace halvex {

class UserDefaults;

/// Offers, at launch, to move the application out of a download or an ordinary
/// folder into the Applications folder.
class MoveOffer {
public:
    static constexpr const char* suppressKey = "HXSuppressMoveToApplications";
    static constexpr const char* message = "Move Halvex to Applications?";
    static constexpr const char* folderText =
        "Halvex works best from the Applications folder, where it can update itself.";
    static constexpr const char* downloadText =
        "Halvex is running straight from the download. Move it to Applications so it can install its helper "
        "and update itself.";
    static constexpr const char* failureMessage = "Halvex couldn't move itself";
    static constexpr const char* moveButton = "Move to Applications";
    static constexpr const char* laterButton = "Not Now";
    static constexpr const char* suppressBox = "Don't ask again";

    /// Does the move, which may wait for tools and the administrator prompt: off the main
    /// thread, calling `finished` on it afterwards, with the failure's text when it failed.
    using Move = std::function<void(std::function<void(std::optional<std::string> failure)> finished)>;

    /// Calls `done` with true when the application is being moved and relaunched and
    /// the launch must stop, with false when it goes on; `move` does the move. Without an
    /// alert to show, `done` runs before this returns; otherwise once the user has answered
    /// and the move has finished (never, when the application ends first). `defaults` and
    /// `alerts` must outlive the answer.
    static void offer(const AppLocation& location, bool developmentBuild, UserDefaults& defaults,
                      AlertPresenter& alerts, Move move, std::function<void(bool)> done);
};

}  // namespace halvex
