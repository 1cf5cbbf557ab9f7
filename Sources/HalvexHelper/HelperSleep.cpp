#include "HalvexHelper/HelperSleep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

void createMarker() {
    // A fresh regular file only: a link planted at the path is not followed, and a FIFO
    // (whose opening would wait for a reader, holding the operations queue) is not
    // opened. The result is not examined beyond that.
    const std::string path = HelperSleep::markerPath();
    for (int attempt = 0; attempt < 2; ++attempt) {
        UniqueFd fd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
        if (fd || errno != EEXIST || isRegularFile(path)) return;
        ::unlink(path.c_str());
    }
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
    runPmset({"-a", "disablesleep", disabled ? "1" : "0"});
    disabledByHelper_ = disabled;
    if (disabled) {
        createMarker();
    } else {
        removeMarker();
    }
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
