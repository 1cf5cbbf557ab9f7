/*
 * Records each signal instead of sending it and answers with 0 or an errno value: a scripted
 * failure for the pid comes first, then what table_ knows of the process.
 */
#include "Support/RecordingProcessSignals.h"

#include <cerrno>

namespace halvex::test {

int RecordingProcessSignals::send(Pid pid, int signal) {
    {
        std::lock_guard lock(mutex_);
        sent_.emplace_back(pid, signal);
        // The signal is already in sent_ here, so refused ones are listed too.
        if (const auto failure = failures_.find(pid); failure != failures_.end()) return failure->second;
    }
    switch (table_.access(pid)) {
        case ProcessAccess::readable:
            return 0;
        case ProcessAccess::foreign:
            return EPERM;
        case ProcessAccess::gone:
            return table_.basics(pid) ? 0 : ESRCH;  // an unreaped process still takes signals
    }
    return ESRCH;
}

int RecordingProcessSignals::sendIfStarted(Pid pid, std::uint64_t startedMicros, int signal) {
    // A start time of 0 skips the check. A different one means the pid now belongs to another
    // process, so nothing is recorded; a pid without basics goes on to send, which picks the
    // answer.
    if (startedMicros != 0) {
        const auto basics = table_.basics(pid);
        if (basics && basics->startedMicros != startedMicros) return ESRCH;
    }
    return send(pid, signal);
}

void RecordingProcessSignals::failWith(Pid pid, int error) {
    std::lock_guard lock(mutex_);
    failures_[pid] = error;
}

std::vector<std::pair<Pid, int>> RecordingProcessSignals::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<Pid> RecordingProcessSignals::receivers(int signal) const {
    std::lock_guard lock(mutex_);
    std::vector<Pid> pids;
    for (const auto& [pid, sig] : sent_) {
        if (sig == signal) pids.push_back(pid);
    }
    return pids;
}

}  // namespace halvex::test
