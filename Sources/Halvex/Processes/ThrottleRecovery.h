#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Halvex/Processes/ProcessSignalGate.h"
#include "Platform/Process/ProcessControl.h"
#include "Platform/UserDefaults.h"

namespace halvex {

/// The record of the processes whose scheduling the limits may have changed,
/// kept in the user defaults so that the next launch can undo it after a crash.
///
/// The pids themselves are kept as an array of integers. Beside them, each
/// pid's start time and the boot they were written in are kept, so that the
/// next launch continues only the very processes that were recorded, never a
/// newcomer that took a pid over.
class ThrottleRecovery {
public:
    /// The array of pids.
    static constexpr char pidsKey[] = "com.halvex.throttledPIDs";
    /// The boot and each pid's start time: {"boot": text, "started": {"<pid>": microseconds}}.
    static constexpr char identityKey[] = "com.halvex.throttledProcesses";

    struct Environment {
        const ProcessTable& table;
        ProcessSignals& signals;  ///< the raw delivery behind the signalling gate
        ProcessControl& control;
        UserDefaults& defaults;
        std::string bootId;  ///< this boot's identifier
    };

    explicit ThrottleRecovery(Environment environment);

    /// Takes every recorded process that is provably the one recorded out of the
    /// background band and continues it, then forgets the record. Returns the
    /// pids it acted on. Pids of 1 or less, out of range, this application's,
    /// other users' and protected ones are skipped.
    std::vector<Pid> recover();

    /// Records `pids`; the start time of a pid in `started` is taken from there,
    /// the others' from the process table. An empty set removes the record.
    /// False when the record could not be written (it stays as it was).
    bool write(const std::set<Pid>& pids, const std::map<Pid, std::uint64_t>& started);

private:
    /// The recorded pids that may be acted on, each with the start time it must have (0: any).
    std::map<Pid, std::uint64_t> recoverable() const;

    Environment environment_;
    ProcessSignalGate gate_;
};

}  // namespace halvex
