/*
 * Reports the power mode by asking the shared machine control, and words the system version from
 * os-release and uname. Reading the system is kept apart from the wording, which works on texts
 * passed in.
 */
#include "Platform/ProcessInfo.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/SharedMachineControl.h"

namespace halvex {

bool ProcessInfo::isLowPowerModeEnabled() {
    const auto reply = SharedMachineControl::requestOk({{"op", machinewire::op::powerSettings}});
    if (!reply) return false;
    // A missing key or a value that is not a boolean counts as off.
    const auto flag = reply->find("lowPowerMode");
    return flag != reply->end() && flag->is_boolean() && flag->get<bool>();
}

std::string ProcessInfo::operatingSystemVersionString() {
    // A file that cannot be opened leaves the text empty, which ends as "unknown".
    std::ifstream file("/etc/os-release");
    std::stringstream text;
    text << file.rdbuf();
    utsname names{};
    const std::string release = ::uname(&names) == 0 ? names.release : "";
    return operatingSystemVersionString(text.str(), release);
}

std::string ProcessInfo::operatingSystemVersionString(const std::string& osRelease,
                                                      const std::string& kernelRelease) {
    std::string version;
    std::istringstream lines(osRelease);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("VERSION_ID=")) continue;
        // Skips the 11 characters of the key. With VERSION_ID="24.04" and kernel 6.8.0 the result
        // is "Version 24.04 (Build 6.8.0)". A later VERSION_ID line replaces an earlier one.
        version = line.substr(11);
        // The value may be quoted, in single or double quotes.
        if (version.size() >= 2 && (version.front() == '"' || version.front() == '\'') &&
            version.back() == version.front())
            version = version.substr(1, version.size() - 2);
    }
    return "Version " + (version.empty() ? std::string("unknown") : version) + " (Build " +
           (kernelRelease.empty() ? std::string("unknown") : kernelRelease) + ")";
}

}  // namespace halvex
