#include "Platform/Process/SystemProcessSignals.h"

#include <signal.h>

#include <cerrno>

#include "Platform/Process/PidFd.h"

namespace halvex {

ProcessSignals& ProcessSignals::system() {
    static SystemProcessSignals signals(ProcessTable::system());
    return signals;
}

SystemProcessSignals::SystemProcessSignals(const ProcessTable& table) : table_(table) {}

int SystemProcessSignals::send(Pid pid, int signal) {
    return deliver(pid, 0, signal);
}

int SystemProcessSignals::sendIfStarted(Pid pid, std::uint64_t startedMicros, int signal) {
    return deliver(pid, startedMicros, signal);
}

int SystemProcessSignals::deliver(Pid pid, std::uint64_t startedMicros, int signal) {
    if (pid <= 0) return ESRCH;  // never the process-group or broadcast forms of kill()
    const auto sameStart = [&] {
        if (startedMicros == 0) return true;
        const auto basics = table_.basics(pid);
        return basics && basics->startedMicros == startedMicros;
    };
    const PidFd handle = PidFd::open(pid);
    if (!handle.valid() && handle.error() == ENOSYS) {
        // A kernel without process descriptors: check, then signal by pid.
        const ProcessAccess access = table_.access(pid);
        if (access != ProcessAccess::readable) return access == ProcessAccess::gone ? ESRCH : EPERM;
        if (!sameStart()) return ESRCH;
        return ::kill(pid, signal) == 0 ? 0 : errno;
    }
    if (!handle.valid()) return handle.error();
    const ProcessAccess access = table_.access(pid);
    const bool same = access == ProcessAccess::foreign || sameStart();
    // The handle holds the process (a zombie keeps its pid), so when it is still
    // there after the checks, they were about this very process.
    const int alive = handle.sendSignal(0);
    if (alive != 0) return alive;
    if (access == ProcessAccess::foreign) return EPERM;
    if (!same) return ESRCH;
    return handle.sendSignal(signal);
}

}  // namespace halvex
