#pragma once

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Process/ProcessSignals.h"

namespace halvex::test {

/// Records every signal that reaches delivery and answers as the system would
/// from a process table (ESRCH for a process that is not there, EPERM for
/// another user's, else 0), without signalling anything. Thread-safe.
class RecordingProcessSignals final : public ProcessSignals {
public:
    explicit RecordingProcessSignals(const ProcessTable& table) : table_(table) {}

    int send(Pid pid, int signal) override;
    /// As `send`, but a process whose start differs from `startedMicros` (unless
    /// 0) is a later one: it answers ESRCH and nothing is recorded.
    int sendIfStarted(Pid pid, std::uint64_t startedMicros, int signal) override;
    /// Makes every later delivery to `pid` fail with `error`.
    void failWith(Pid pid, int error);
    /// Every delivery so far, in order, as (pid, signal).
    std::vector<std::pair<Pid, int>> sent() const;
    /// The pids that received `signal`, in order.
    std::vector<Pid> receivers(int signal) const;

private:
    const ProcessTable& table_;
    mutable std::mutex mutex_;
    std::vector<std::pair<Pid, int>> sent_;
    std::map<Pid, int> failures_;
};

}  // namespace halvex::test
