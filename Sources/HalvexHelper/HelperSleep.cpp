#include "HalvexHelper/HelperSleep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperFailure.h"
#include "HalvexHelper/PmsetSleepState.h"
#include "Platform/RootPrefix.h"
#include "Platform/UniqueFd.h"

namespace halvex {
namespace {

bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

/// Creates the marker as a fresh regular file, or keeps the one there. A link planted at
/// the path is not followed and a FIFO (whose opening would wait for a reader, holding the
/// operations queue) is not opened: anything but a regular file is removed first. Throws
/// HelperFailure when no marker can be made, since sleep disabled without one would not
/// be handed back after a crash.
void createMarker() {
    const std::string path = HelperSleep::markerPath();
    int error = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        UniqueFd fd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
        if (fd) return;
        error = errno;
        if (error != EEXIST) break;
        if (isRegularFile(path)) return;
        // A directory is not removed: whatever it holds is not ours to delete.
        if (::unlink(path.c_str()) != 0) {
            error = errno;
            break;
        }
    }
    throw HelperFailure("could not create the sleep marker " + path + ": " + std::strerror(error));
}

void removeMarker() {
    ::unlink(HelperSleep::markerPath().c_str());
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
    struct stat info;
    if (::lstat(markerPath().c_str(), &info) != 0) return;
    if (!S_ISREG(info.st_mode)) {
        removeMarker();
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
