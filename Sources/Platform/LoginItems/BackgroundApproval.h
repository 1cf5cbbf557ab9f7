#pragma once

#include <string>

#include "Platform/LoginItems/LoginItemStatus.h"

namespace halvex {

/// The system's switches for background jobs: whether a launch daemon's job, named by
/// its property-list path, may run, and the settings page where the user allows it.
class BackgroundApproval {
public:
    virtual ~BackgroundApproval() = default;
    /// The status of the job whose launchd property list is `plistPath`. May block briefly.
    virtual LoginItemStatus statusForLegacyPlist(const std::string& plistPath) const = 0;
    /// Opens the system settings page of login items and background jobs.
    virtual void openLoginItemsSettings() = 0;
};

}  // namespace halvex
