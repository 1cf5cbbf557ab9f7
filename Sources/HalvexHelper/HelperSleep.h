#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HalvexHelper/PmsetTool.h"

namespace halvex {

/// System sleep as the daemon switches it through pmset, with the marker file that
/// survives a crash so that the next start can adopt or drop the state. Changed only on
/// the operations queue (and at start-up); `isDisabledByHelper()` may be read anywhere.
class HelperSleep {
public:
    explicit HelperSleep(std::shared_ptr<PmsetTool> pmset);

    /// The marker's path under the root prefix.
    static std::string markerPath();

    /// The daemon has disabled sleep and must re-enable it.
    bool isDisabledByHelper() const { return disabledByHelper_.load(); }

    /// Disables (true) or re-enables (false) system sleep; throws HelperFailure. Sleep is
    /// disabled only once root's own marker is in place (whatever else is at its path is
    /// removed first): when it cannot be made, the request fails and sleep stays as it was.
    void setSleepDisabled(bool disabled);
    /// Whether the system reports sleep disabled; the daemon's own flag when pmset cannot run.
    bool currentSleepDisabled();
    /// At start: adopts the state a previous run left when the system still reports it,
    /// or cannot tell (sleep is then handed back as if adopted), else deletes the stale
    /// marker. Anything but a regular file of root's that no one else may write is not a
    /// marker: it is removed and logged.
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
};

}  // namespace halvex
