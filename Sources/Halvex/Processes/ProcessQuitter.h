#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Halvex/Processes/ProcessSignalGate.h"
#include "Platform/Clock.h"
#include "Platform/Process/RunningApplications.h"

namespace halvex {

/// Quits or force-quits an application or a plain process together with the
/// other member processes of its row, and says why when it cannot. Callable
/// from any thread; each sweep after a quit runs on a thread of its own.
class ProcessQuitter {
public:
    /// Seconds between the probes that look for a quitting application to be gone.
    static constexpr double sweepInterval = 1.5;
    /// How often an application is probed before its helpers are left running.
    static constexpr int sweepProbes = 5;

    ProcessQuitter(const ProcessTable& table, ProcessSignals& signals, RunningApplications& applications,
                   std::shared_ptr<Sleeper> sleeper);
    /// Ends pending sweeps at their next wake-up.
    ~ProcessQuitter();
    ProcessQuitter(const ProcessQuitter&) = delete;
    ProcessQuitter& operator=(const ProcessQuitter&) = delete;

    /// Ends `pid` and then the other `members`; nothing on success, else the user's text.
    /// An application is asked to quit, and its helpers follow once it has gone.
    std::optional<std::string> quit(Pid pid, const std::string& name, const std::vector<Pid>& members,
                                    bool force);

    using Pinned = ProcessSignalGate::Pinned;
    /// As above, for processes known by their start times (as a sample saw them): a
    /// pid that names a later process by now counts as gone and gets nothing.
    std::optional<std::string> quit(const Pinned& target, const std::string& name,
                                    const std::vector<Pinned>& members, bool force);
    /// `pid` held to the start time `sampled` (µs since 1970), or, when that is
    /// unknown (0), to the process that has the pid now.
    Pinned pinned(Pid pid, std::uint64_t sampled) const;

    /// Blocks until every pending sweep has made its last probe.
    void waitForSweeps();

    /// The quitter of the real system, sleeping for real.
    static ProcessQuitter& shared();

private:
    struct Sweep {
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };

    void startSweep(Pinned application, std::vector<Pinned> others);
    void sweep(std::stop_token stop, Pinned application, const std::vector<Pinned>& others) const;
    /// One interval, in short slices so that a pending sweep never holds up shutdown long.
    bool waitInterval(const std::stop_token& stop) const;
    void signalAll(const std::vector<Pinned>& processes, int signal) const;

    ProcessSignalGate gate_;
    RunningApplications& applications_;
    std::shared_ptr<Sleeper> sleeper_;
    std::mutex mutex_;
    std::list<Sweep> sweeps_;
};

}  // namespace halvex
