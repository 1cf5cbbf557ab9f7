#include "Platform/Process/DesktopApplications.h"

#include <csignal>

namespace halvex {

RunningApplications& RunningApplications::system() {
    static DesktopApplications applications(ProcFsProcessTable::system(), ProcessSignals::system());
    return applications;
}

DesktopApplications::DesktopApplications(const ProcFsProcessTable& table, ProcessSignals& signals)
    : table_(table), signals_(signals) {}

bool DesktopApplications::isApplication(Pid pid) const {
    return pid > 1 && table_.access(pid) == ProcessAccess::readable && table_.applicationLeader(pid) == pid;
}

void DesktopApplications::terminate(Pid pid) {
    if (pid > 1 && pid != table_.selfPid()) signals_.send(pid, SIGTERM);
}

void DesktopApplications::forceTerminate(Pid pid) {
    if (pid > 1 && pid != table_.selfPid()) signals_.send(pid, SIGKILL);
}

}  // namespace halvex
