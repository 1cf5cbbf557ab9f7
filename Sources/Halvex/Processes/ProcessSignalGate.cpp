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
    return ProtectedProcesses::isProtected(pid, table_) ? EPERM : 0;
}

int ProcessSignalGate::send(Pid pid, int signal) const {
    const int refusal = check(pid);
    return refusal != 0 ? refusal : signals_.send(pid, signal);
}

}  // namespace halvex
