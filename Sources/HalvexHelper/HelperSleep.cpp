#include "HalvexHelper/HelperSleep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperFailure.h"
#include "HalvexHelper/PmsetSleepState.h"
#include "HalvexHelper/RunFolderEntry.h"
#include "Platform/RootPrefix.h"
#include "Platform/UniqueFd.h"

namespace halvex {
namespace {

/// Tries to put a marker in place this many times while others keep putting things there.
constexpr int markerAttempts = 8;

/// A marker that only root can have made and only root can remove where the run folder
/// is sticky: a regular file of root's that nobody else may write.
bool isRootsMarker(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == 0 && (info.st_mode & 07777 & ~mode_t(0644)) == 0;
}

/// Puts a marker of root's own at the path, or keeps the one of root's there. Anything
/// else there (another user's file, which they could remove to leave sleep disabled
/// for good after a crash; a link, which is not followed; a FIFO, whose opening would
/// wait; a folder) is removed first. Throws HelperFailure when no marker can be made,
/// since sleep disabled without one would not be handed back after a crash.
void createMarker() {
    const RunFolderEntry marker(HelperSleep::markerPath());
    int error = marker.valid() ? 0 : marker.openError();
    for (int attempt = 0; marker.valid() && attempt < markerAttempts; ++attempt) {
        UniqueFd fd(::openat(marker.folder(), marker.name().c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
        if (fd) return;
        error = errno;
        if (error != EEXIST) break;
        const auto found = marker.status();
        if (found && isRootsMarker(*found)) return;
        if (!marker.remove()) {
            error = errno;
            break;
        }
    }
    throw HelperFailure("could not create the sleep marker " + marker.path() + ": " + std::strerror(error));
}

void removeMarker() {
    RunFolderEntry(HelperSleep::markerPath()).remove();
}

}  // namespace

HelperSleep::HelperSleep(std::shared_ptr<PmsetTool> pmset) : pmset_(std::move(pmset)) {}

std::string HelperSleep::markerPath() {
    return RootPrefix::resolve("/var/run/com.halvex.sleep-disabled");
}

void HelperSleep::runPmset(const std::vector<std::string>& arguments) {
    const PmsetOutput output = pmset_->run(arguments);
    if (output.exitStatus != 0) throw HelperFailure("pmset exited with " + std::to_string(output.exitStatus));
}

void HelperSleep::setSleepDisabled(bool disabled) {
    if (disabled) {
        // The marker first: sleep is never off without the record that hands it back.
        const bool hadMarker = disabledByHelper_;
        createMarker();
        try {
            runPmset({"-a", "disablesleep", "1"});
        } catch (const HelperFailure&) {
            if (!hadMarker) removeMarker();
            throw;
        }
    } else {
        runPmset({"-a", "disablesleep", "0"});
        removeMarker();
    }
    disabledByHelper_ = disabled;
    HXLog::file(std::string("sleep disabled: ") + (disabled ? "true" : "false"));
}

bool HelperSleep::currentSleepDisabled() {
    PmsetOutput output;
    try {
        output = pmset_->run({"-g"});
    } catch (const HelperFailure&) {
        return disabledByHelper_;
    }
    return PmsetSleepState::sleepDisabled(output.standardOutput);
}

std::optional<bool> HelperSleep::readSleepState() {
    PmsetOutput output;
    try {
        output = pmset_->run({"-g"});
    } catch (const HelperFailure&) {
        return std::nullopt;
    }
    if (output.exitStatus != 0) return std::nullopt;
    return PmsetSleepState::read(output.standardOutput);
}

void HelperSleep::recoverSleepState() {
    const RunFolderEntry marker(markerPath());
    const auto found = marker.status();
    if (!found) return;
    if (!isRootsMarker(*found)) {
        // Only root's own marker says that sleep was disabled here.
        marker.remove();
        HXLog::file("removed a sleep marker that is not root's own (owner uid " +
                    std::to_string(found->st_uid) + ")");
        return;
    }
    const auto disabled = readSleepState();
    if (disabled == false) {
        removeMarker();
        return;
    }
    // Unreadable counts as still disabled: dropping the marker then could leave sleep off
    // for good, while handing it back when it was already on does no harm.
    if (!disabled) HXLog::file("could not read the sleep state; keeping the sleep marker");
    disabledByHelper_ = true;
    HXLog::file("adopting sleep-disabled state from a previous run");
}

}  // namespace halvex
