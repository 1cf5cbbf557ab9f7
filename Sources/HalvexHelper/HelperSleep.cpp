#include "HalvexHelper/HelperSleep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperFailure.h"
#include "HalvexHelper/PmsetSleepState.h"
#include "Platform/RootPrefix.h"
#include "Platform/UniqueFd.h"

namespace halvex {
namespace {

void createMarker() {
    // A link planted at the path is not followed; the result is not examined.
    UniqueFd fd(::open(HelperSleep::markerPath().c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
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

void HelperSleep::recoverSleepState() {
    struct stat info;
    if (::lstat(markerPath().c_str(), &info) != 0) return;
    if (currentSleepDisabled()) {
        disabledByHelper_ = true;
        HXLog::file("adopting sleep-disabled state from a previous run");
    } else {
        removeMarker();
    }
}

}  // namespace halvex
