/*
 * Answers process queries from entries that a test adds, changes and removes, with one mutex
 * around the changing state. The listing order is kept apart from the entries, so a pid can be
 * listed without having any data. Most per-process queries go through readable(), which hides
 * processes of other users; the lookups for any user and responsibleFor() skip that check.
 */
#include "Support/ScriptedProcessTable.h"

#include <algorithm>

namespace halvex::test {

ScriptedProcessTable::ScriptedProcessTable(Pid self, std::uint32_t uid) : self_(self), uid_(uid) {}

void ScriptedProcessTable::add(ScriptedProcess process) {
    std::lock_guard lock(mutex_);
    // Adding a known pid replaces its entry but keeps its place in the listing.
    if (std::find(order_.begin(), order_.end(), process.pid) == order_.end()) order_.push_back(process.pid);
    processes_[process.pid] = std::move(process);
}

void ScriptedProcessTable::remove(Pid pid) {
    std::lock_guard lock(mutex_);
    processes_.erase(pid);
    std::erase(order_, pid);
}

// The entry and its listing stay: access() now answers gone, while basics() and the other lookups
// still return the scripted data. An unknown pid is ignored.
void ScriptedProcessTable::markExited(Pid pid) {
    std::lock_guard lock(mutex_);
    if (auto found = processes_.find(pid); found != processes_.end()) found->second.exited = true;
}

// Leaves the pid in allPids() with no entry behind it, as when a process ends between being listed
// and being queried; access() answers gone and the optional lookups come back empty.
void ScriptedProcessTable::listVanished(Pid pid) {
    std::lock_guard lock(mutex_);
    processes_.erase(pid);
    if (std::find(order_.begin(), order_.end(), pid) == order_.end()) order_.push_back(pid);
}

// Replaces the earlier list instead of adding to it, and does not check the pids against the
// table.
void ScriptedProcessTable::setSessionCritical(std::vector<Pid> pids) {
    std::lock_guard lock(mutex_);
    critical_ = std::move(pids);
}

void ScriptedProcessTable::setUserName(std::uint32_t uid, std::string name) {
    std::lock_guard lock(mutex_);
    users_[uid] = std::move(name);
}

void ScriptedProcessTable::setCoreCount(int cores) {
    std::lock_guard lock(mutex_);
    cores_ = cores;
}

// The caller must hold the mutex: this takes no lock, and the returned pointer leads into the map,
// where a later add() or remove() could change or destroy the entry.
const ScriptedProcess* ScriptedProcessTable::readable(Pid pid) const {
    const auto found = processes_.find(pid);
    if (found == processes_.end()) return nullptr;
    const ScriptedProcess& process = found->second;
    // Either user ID is enough. With own uid 501, a process with uid 0 and real uid 501 is
    // readable; without a real uid, the check falls back to uid and the same process is not.
    const bool mine = process.uid == uid_ || process.realUid.value_or(process.uid) == uid_;
    return mine ? &process : nullptr;
}

std::vector<Pid> ScriptedProcessTable::allPids() const {
    std::lock_guard lock(mutex_);
    return order_;
}

ProcessAccess ScriptedProcessTable::access(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto found = processes_.find(pid);
    // Exit is tested before ownership, so another user's exited process is gone, not foreign.
    if (found == processes_.end() || found->second.exited) return ProcessAccess::gone;
    return readable(pid) != nullptr ? ProcessAccess::readable : ProcessAccess::foreign;
}

std::optional<ProcessBasics> ScriptedProcessTable::basics(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto* process = readable(pid);
    if (process == nullptr) return std::nullopt;
    return ProcessBasics{process->ppid, process->uid, process->realUid.value_or(process->uid),
                         process->hasTerminal, process->started};
}

// Unlike basics(), this answers for other users' processes too, which lets ScriptedProcessControl
// attach to them and recheck their start time.
std::optional<ProcessBasics> ScriptedProcessTable::basicsOfAnyUser(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto found = processes_.find(pid);
    if (found == processes_.end()) return std::nullopt;
    const ScriptedProcess& process = found->second;
    return ProcessBasics{process.ppid, process.uid, process.realUid.value_or(process.uid),
                         process.hasTerminal, process.started};
}

// Leaves out the owner check so that a handle on another user's process can still read its
// counters.
std::optional<ProcessCounters> ScriptedProcessTable::countersOfAnyUser(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto found = processes_.find(pid);
    return found != processes_.end() ? std::optional(found->second.counters) : std::nullopt;
}

std::optional<ProcessCounters> ScriptedProcessTable::counters(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto* process = readable(pid);
    return process != nullptr ? std::optional(process->counters) : std::nullopt;
}

std::optional<int> ScriptedProcessTable::threadCount(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto* process = readable(pid);
    return process != nullptr ? std::optional(process->threads) : std::nullopt;
}

std::optional<std::string> ScriptedProcessTable::executablePath(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto* process = readable(pid);
    // Empty in two cases the caller cannot tell apart: the process is not readable, or it was
    // scripted without a path.
    return process != nullptr ? process->path : std::nullopt;
}

// There is no optional here, so a missing or foreign process gives an empty name.
std::string ScriptedProcessTable::shortName(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto* process = readable(pid);
    return process != nullptr ? process->name : std::string();
}

std::optional<std::string> ScriptedProcessTable::argumentRecord(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto* process = readable(pid);
    return process != nullptr ? process->argumentRecord : std::nullopt;
}

// Answers for other users' processes as well; 0 comes back for a pid without an entry.
Pid ScriptedProcessTable::responsibleFor(Pid pid) const {
    std::lock_guard lock(mutex_);
    const auto found = processes_.find(pid);
    return found != processes_.end() ? found->second.responsible : 0;
}

std::vector<Pid> ScriptedProcessTable::sessionCriticalPids() const {
    std::lock_guard lock(mutex_);
    return critical_;
}

void ScriptedProcessTable::setSwapUsedBytes(std::optional<std::uint64_t> bytes) {
    std::lock_guard lock(mutex_);
    swapUsed_ = bytes;
}

std::optional<std::uint64_t> ScriptedProcessTable::swapUsedBytes() const {
    std::lock_guard lock(mutex_);
    return swapUsed_;
}

std::optional<std::string> ScriptedProcessTable::userName(std::uint32_t uid) const {
    std::lock_guard lock(mutex_);
    const auto found = users_.find(uid);
    return found != users_.end() ? std::optional(found->second) : std::nullopt;
}

int ScriptedProcessTable::coreCount() const {
    std::lock_guard lock(mutex_);
    return cores_;
}

TimeBase ScriptedProcessTable::timeBase() const {
    return TimeBase{1, 1};
}

// Needs no lock, as the methods here do not change the pid or the uid after construction.
Pid ScriptedProcessTable::selfPid() const {
    return self_;
}

std::uint32_t ScriptedProcessTable::selfUid() const {
    return uid_;
}

}  // namespace halvex::test
