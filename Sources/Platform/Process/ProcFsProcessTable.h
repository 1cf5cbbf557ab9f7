#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Process/ProcFiles.h"
#include "Platform/Process/ProcessTable.h"
#include "Platform/UniqueFd.h"

namespace halvex {

/// The process table read from the Linux process file system.
///
/// CPU time comes from each process's CPU clock in nanoseconds. Linux keeps
/// no per-process energy counter, so energy is modelled from CPU time at a
/// fixed power per busy core.
class ProcFsProcessTable final : public ProcessTable {
public:
    struct Options {
        /// Where the process file system is mounted.
        std::string procRoot = "/proc";
        /// Watts one fully busy core draws, for the energy model.
        double wattsPerCore = 4.0;
    };

    explicit ProcFsProcessTable(Options options);
    ProcFsProcessTable();

    /// The machine's table (power per core from HALVEX_WATTS_PER_CORE when set).
    static const ProcFsProcessTable& system();

    /// A pass that reads each process's `stat`, `status`, `cgroup` and
    /// executable link at most once.
    std::shared_ptr<const ProcessTable> beginPass() const override;
    /// A pass that takes a process's `stat`, `status` and `cgroup` records for
    /// its parent, users, terminal and responsible process from `memory` while
    /// its entry and its parent's entry in the mount are the ones seen when
    /// they were read, for `rememberedSeconds` at most, and never for a
    /// process younger than `settledSeconds` (launchers move new processes
    /// into their app's group just after starting them).
    std::shared_ptr<const ProcessTable> beginPass(std::shared_ptr<PassMemory>& memory) const override;
    /// Long enough that the periodic re-read of every process, which costs a
    /// whole cold pass, is rare beside passes run every second or two.
    static constexpr double rememberedSeconds = 30.0;
    static constexpr double settledSeconds = 5.0;

    std::vector<Pid> allPids() const override;
    ProcessAccess access(Pid pid) const override;
    std::optional<ProcessBasics> basics(Pid pid) const override;
    std::optional<ProcessBasics> basicsOfAnyUser(Pid pid) const override;
    std::optional<ProcessCounters> counters(Pid pid) const override;
    std::optional<int> threadCount(Pid pid) const override;
    std::optional<std::string> executablePath(Pid pid) const override;
    std::string shortName(Pid pid) const override;
    std::optional<std::string> argumentRecord(Pid pid) const override;
    Pid responsibleFor(Pid pid) const override;
    std::vector<Pid> sessionCriticalPids() const override;
    std::optional<std::uint64_t> swapUsedBytes() const override;
    std::optional<std::string> userName(std::uint32_t uid) const override;
    int coreCount() const override;
    TimeBase timeBase() const override;
    Pid selfPid() const override;
    std::uint32_t selfUid() const override;

    /// The first process of the desktop application scope `pid` runs in, or 0
    /// when it runs in none.
    Pid applicationLeader(Pid pid) const;

    const Options& options() const { return options_; }
    /// The kernel's `stat` record of any process, this user's or not.
    std::optional<procfs::Stat> readStat(Pid pid) const { return stat(pid); }
    /// When `pid` started, microseconds since 1970, from its `stat` record alone.
    std::optional<std::uint64_t> startedMicros(Pid pid) const;
    /// The unit of the tick counts in `stat` records, per second.
    std::uint64_t ticksPerSecond() const { return ticksPerSecond_; }
    /// When the machine booted, microseconds since 1970: start ticks count from it.
    std::uint64_t bootMicros() const { return bootMicros_; }

private:
    class Pass;
    class MemoryPass;
    /// The records of one pass, by pid; a query outside a pass has none and reads afresh.
    struct PassRecords;
    struct Remembered;

    std::string file(Pid pid, const char* leaf) const;
    static std::string relativeFile(Pid pid, const char* leaf);
    bool readProcessFile(Pid pid, const char* leaf, std::string& out, std::size_t limit,
                         bool oneRecord = false) const;
    std::optional<procfs::Stat> stat(Pid pid, PassRecords* pass = nullptr) const;
    std::optional<procfs::Status> status(Pid pid, PassRecords* pass) const;
    std::string cgroup(Pid pid, PassRecords* pass = nullptr) const;
    /// The status of any process but a kernel thread.
    std::optional<procfs::Status> processStatus(Pid pid, PassRecords* pass) const;
    /// The status of a process this user may read; nothing for others and kernel threads.
    std::optional<procfs::Status> readableStatus(Pid pid, PassRecords* pass = nullptr) const;
    bool isKernelThread(Pid pid, const procfs::Status& status, PassRecords* pass) const;
    bool isSubreaper(Pid pid, PassRecords* pass) const;
    std::uint64_t startedMicros(const procfs::Stat& stat) const;
    std::optional<std::string> linkTarget(Pid pid, PassRecords* pass = nullptr) const;

    ProcessAccess access(Pid pid, PassRecords* pass) const;
    std::optional<ProcessBasics> basics(Pid pid, PassRecords* pass) const;
    std::optional<ProcessBasics> basicsOfAnyUser(Pid pid, PassRecords* pass) const;
    std::optional<ProcessBasics> basics(Pid pid, const procfs::Status& status, PassRecords* pass) const;
    std::optional<ProcessCounters> counters(Pid pid, PassRecords* pass) const;
    std::optional<int> threadCount(Pid pid, PassRecords* pass) const;
    std::optional<std::string> executablePath(Pid pid, PassRecords* pass) const;
    std::string shortName(Pid pid, PassRecords* pass) const;
    std::optional<std::string> argumentRecord(Pid pid, PassRecords* pass) const;
    Pid responsibleFor(Pid pid, PassRecords* pass) const;
    Pid applicationLeader(Pid pid, PassRecords* pass) const;

    Options options_;
    UniqueFd procFolder_;           // the mount, for reads relative to it
    std::uint64_t bootMicros_ = 0;  // read once: start times must compare equal across reads
    std::uint64_t ticksPerSecond_ = 100;
    std::uint32_t uid_ = 0;
    bool statusNamesKernelThreads_ = false;  // this kernel's `status` records say "Kthread:"
    Pid self_ = 0;
    mutable std::mutex criticalMutex_;
    mutable std::vector<std::pair<Pid, std::uint64_t>> critical_;  // pid and start time
};

}  // namespace halvex
