#pragma once

#include <functional>
#include <string>

#include "Halvex/HelperSetup/AppLocation.h"

namespace halvex {

class UserDefaults;

/// The alerts of the offer to move into the Applications folder.
class MoveOfferPrompt {
public:
    struct Answer {
        bool move = false;
        /// The "Don't ask again" box was ticked.
        bool suppress = false;
    };

    virtual ~MoveOfferPrompt() = default;
    /// Brings the application to the front.
    virtual void activate() = 0;
    /// Asks with the buttons "Move to Applications" and "Not Now", and the box
    /// "Don't ask again" when `showSuppression`.
    virtual Answer ask(const std::string& message, const std::string& informativeText,
                       bool showSuppression) = 0;
    /// Reports a failed move.
    virtual void showFailure(const std::string& message, const std::string& informativeText) = 0;
};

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

    /// True when the application is being moved and relaunched and the launch must
    /// stop; `move` does the move and throws on failure.
    static bool offer(const AppLocation& location, bool developmentBuild, UserDefaults& defaults,
                      MoveOfferPrompt& prompt, const std::function<void()>& move);
};

}  // namespace halvex
