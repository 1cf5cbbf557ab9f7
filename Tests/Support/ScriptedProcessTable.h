#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Process/ProcessTable.h"

namespace halvex::test {

/// One process of a scripted table.
struct ScriptedProcess {
    Pid pid = 0;
    Pid ppid = 1;
    std::uint32_t uid = 501;                 ///< effective user id
    std::optional<std::uint32_t> realUid{};  ///< the effective one when absent
    bool hasTerminal = false;
    std::uint64_t started = 0;
    Pid responsible = 0;
    ProcessCounters counters{};
    int threads = 1;
    std::optional<std::string> path{};  ///< raw bytes
    std::string name{};                 ///< raw bytes
    std::optional<std::string> argumentRecord{};
    bool exited = false;  ///< still listed and readable, but gone for signals
};

/// A process table whose processes a test writes down. Thread-safe.
///
/// As on the real system, processes of another user are listed and can be
/// placed among their parents, but nothing else about them can be read.
class ScriptedProcessTable final : public ProcessTable {
public:
    explicit ScriptedProcessTable(Pid self = 500, std::uint32_t uid = 501);

    /// Adds or replaces a process; new pids are listed last.
    void add(ScriptedProcess process);
    /// The process exits and is reaped.
    void remove(Pid pid);
    /// Marks a process as exited but not yet reaped.
    void markExited(Pid pid);
    /// Lists `pid` without any readable process behind it (it vanished mid-read).
    void listVanished(Pid pid);
    void setSessionCritical(std::vector<Pid> pids);
    void setUserName(std::uint32_t uid, std::string name);
    void setCoreCount(int cores);
    /// What the swap query answers; nothing makes it fail.
    void setSwapUsedBytes(std::optional<std::uint64_t> bytes);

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

    /// What a process handle reads: the counters of any process, another user's too.
    std::optional<ProcessCounters> countersOfAnyUser(Pid pid) const;

private:
    /// The process when this user may read it.
    const ScriptedProcess* readable(Pid pid) const;

    mutable std::mutex mutex_;
    Pid self_;
    std::uint32_t uid_;
    std::vector<Pid> order_;
    std::map<Pid, ScriptedProcess> processes_;
    std::vector<Pid> critical_;
    std::map<std::uint32_t, std::string> users_;
    int cores_ = 8;
    std::optional<std::uint64_t> swapUsed_ = 0;
};

}  // namespace halvex::test
