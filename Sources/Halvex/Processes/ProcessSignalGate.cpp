#include "Halvex/Processes/ProcessSignalGate.h"

#include <cerrno>

#include "Halvex/Processes/ProtectedProcesses.h"

namespace halvex {

ProcessSignalGate::ProcessSignalGate(const ProcessTable& table, ProcessSignals& signals)
    : table_(table), signals_(signals) {}

int ProcessSignalGate::check(Pid pid) const {
    if (pid <= 1 || pid == table_.selfPid()) return EPERM;
    switch (table_.access(pid)) {
        case ProcessAccess::gone:
            return ESRCH;
        case ProcessAccess::foreign:
            return EPERM;
        case ProcessAccess::readable:
            break;
    }
    if (systemOwned(pid)) return EPERM;
    return ProtectedProcesses::isProtected(pid, table_) ? EPERM : 0;
}

std::optional<ProcessSignalGate::Pinned> ProcessSignalGate::pin(Pid pid) const {
    const auto basics = pid > 0 ? table_.basics(pid) : std::nullopt;
    if (!basics) return std::nullopt;
    return Pinned{pid, basics->startedMicros};
}

int ProcessSignalGate::send(const Pinned& process, int signal) const {
    const int refusal = check(process.pid);
    return refusal != 0 ? refusal : signals_.sendIfStarted(process.pid, process.started, signal);
}

bool ProcessSignalGate::systemOwned(Pid pid) const {
    // Only when the application runs as root is every root process readable
    // and signallable; as anyone else the system's own check has refused it.
    if (table_.selfUid() != 0) return false;
    const auto basics = table_.basics(pid);
    if (!basics) return true;
    if (basics->uid != 0 && basics->realUid != 0) return false;
    return !descendsFromSelf(*basics);
}

bool ProcessSignalGate::descendsFromSelf(const ProcessBasics& basics) const {
    const Pid self = table_.selfPid();
    Pid parent = basics.ppid;
    // Deeper than any real chain of launches; a loop in a torn read ends here too.
    for (int climbs = 0; climbs < 256 && parent > 1; ++climbs) {
        if (parent == self) return true;
        const auto above = table_.basics(parent);
        if (!above) return false;
        parent = above->ppid;
    }
    return false;
}

int ProcessSignalGate::send(Pid pid, int signal) const {
    const int refusal = check(pid);
    return refusal != 0 ? refusal : signals_.send(pid, signal);
}

}  // namespace halvex
