#pragma once

namespace halvex {

class AppModel;

/// The dashboard's update check: says "Checking for updates…", asks the model's
/// updater, then reports the outcome as a status text (found, up to date) or as
/// an error (failed, unavailable). The outcome is dropped if the model is gone.
void checkForUpdates(AppModel& model);

/// The texts it shows.
namespace UpdateCheckTexts {
inline constexpr char checking[] = "Checking for updates…";
inline constexpr char upToDate[] = "Halvex is up to date.";
inline constexpr char unavailable[] = "This build can't verify updates, so it can't check for them.";
}  // namespace UpdateCheckTexts

}  // namespace halvex
