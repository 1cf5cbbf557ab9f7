#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Process/ProcessSignals.h"
#include "Support/ScriptedProcessTable.h"

namespace halvex::test {

/// Records every signal that reaches delivery and answers from a scripted
/// table: ESRCH for a process that is not there, else 0. Thread-safe.
class RecordingProcessSignals final : public ProcessSignals {
public:
    explicit RecordingProcessSignals(ScriptedProcessTable& table) : table_(table) {}

    int send(Pid pid, int signal) override;
    /// Every delivery so far, in order, as (pid, signal).
    std::vector<std::pair<Pid, int>> sent() const;
    /// The pids that received `signal`, in order.
    std::vector<Pid> receivers(int signal) const;

private:
    ScriptedProcessTable& table_;
    mutable std::mutex mutex_;
    std::vector<std::pair<Pid, int>> sent_;
};

}  // namespace halvex::test
