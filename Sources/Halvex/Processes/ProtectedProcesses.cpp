/*
 * Decides whether a process is off limits to limiting, by process id first and by exact executable
 * name second. Both name checks read one list, built on first use.
 */
#include "Halvex/Processes/ProtectedProcesses.h"

#include <algorithm>

#include "Halvex/Processes/ProcessInfoReader.h"
#include "Platform/Process/DesktopSession.h"

namespace halvex {

const std::vector<std::string>& ProtectedProcesses::names() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> names = {"loginwindow",        "WindowServer",   "Dock",
                                          "WindowManager",      "SystemUIServer", "ControlCenter",
                                          "NotificationCenter", "Halvex",         "launchd"};
        const auto& session = DesktopSession::criticalNames();
        names.insert(names.end(), session.begin(), session.end());
        return names;
    }();
    return list;
}

bool ProtectedProcesses::isProtectedName(std::string_view executableName) {
    const auto& list = names();
    return std::find(list.begin(), list.end(), executableName) != list.end();
}

bool ProtectedProcesses::isProtected(Pid pid, const ProcessTable& table) {
    // The id check comes first because it settles the matter without looking up the executable's
    // name.
    const auto critical = table.sessionCriticalPids();
    if (std::find(critical.begin(), critical.end(), pid) != critical.end()) return true;
    return isProtectedName(ProcessInfoReader::executableName(pid, table));
}

}  // namespace halvex
