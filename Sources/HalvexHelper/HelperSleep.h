#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HalvexHelper/FileIdentity.h"
#include "HalvexHelper/PmsetTool.h"

namespace halvex {

/// System sleep as the daemon switches it through pmset, with a record in the daemon's
/// own records (HelperRecords) that survives a crash so that the next start can adopt or
/// drop the state, and the public marker file beside the socket that shows it. Changed
/// only on the operations queue (and at start-up); `isDisabledByHelper()` may be read
/// anywhere.
class HelperSleep {
public:
    explicit HelperSleep(std::shared_ptr<PmsetTool> pmset);

    /// The marker's path under the root prefix.
    static std::string markerPath();

    /// The daemon has disabled sleep and must re-enable it.
    bool isDisabledByHelper() const { return disabledByHelper_.load(); }

    /// Disables (true) or re-enables (false) system sleep; throws HelperFailure. Sleep is
    /// disabled only once the record and root's own marker are in place (whatever else is
    /// at the marker's path gives way first): when either cannot be made, the request fails
    /// and sleep stays as it was.
    void setSleepDisabled(bool disabled);
    /// Whether the system reports sleep disabled; the daemon's own flag when pmset cannot run.
    bool currentSleepDisabled();
    /// At start: adopts the state a previous run recorded when the system still reports
    /// it, or cannot tell (sleep is then handed back as if adopted), and puts the public
    /// marker back if it went meanwhile; else drops the record and the stale marker.
    /// Without the record, only an older daemon's marker (an empty regular file of root's
    /// with no other name, in a folder that root alone may write) is adopted or dropped the
    /// same way; where others may write the folder, it is left, and so is sleep, with a log
    /// line. Anything else at the marker's path is not a marker: another user's is removed
    /// and logged, root's kept aside intact.
    void recoverSleepState();
    /// Runs pmset with `arguments`; throws HelperFailure when it cannot be launched or
    /// exits with a non-zero status.
    void runPmset(const std::vector<std::string>& arguments);

private:
    /// Whether the system reports sleep disabled; nothing when pmset cannot run, fails or
    /// prints something unreadable.
    std::optional<bool> readSleepState();

    std::shared_ptr<PmsetTool> pmset_;
    std::atomic<bool> disabledByHelper_{false};
    /// The public marker made while sleep is disabled.
    std::optional<FileIdentity> marker_;
};

}  // namespace halvex
