#include "Halvex/Processes/ProcessTree.h"

#include <algorithm>

namespace halvex {

ProcessTree::ProcessTree(const ProcessTable& table) : table_(&table) {}

std::vector<Pid> ProcessTree::allPIDs(const ProcessTable& table) {
    std::vector<Pid> pids = table.allPids();
    std::erase_if(pids, [](Pid pid) { return pid <= 0; });
    return pids;
}

void ProcessTree::refresh(const std::vector<Pid>& pids) {
    // One pass: a parent's records, read for its children's responsible process,
    // are read once, and a process unchanged since the last refresh not at all.
    refresh(pids, *table_->beginPass(memory_));
}

std::vector<Pid> ProcessTree::refreshAll() {
    const auto pass = table_->beginPass(memory_);
    std::vector<Pid> pids = allPIDs(*pass);
    refresh(pids, *pass);
    return pids;
}

void ProcessTree::refresh(const std::vector<Pid>& pids, const ProcessTable& pass) {
    std::unordered_map<Pid, Node> fresh;
    fresh.reserve(pids.size());
    const std::uint32_t uid = pass.selfUid();
    for (const Pid pid : pids) {
        // A process that exits between the listing and this read has no node.
        // Another user's process has one, marked: it may be an app's helper.
        const auto basics = pass.basicsOfAnyUser(pid);
        if (!basics) continue;
        fresh[pid] = Node{basics->ppid, std::max<Pid>(pass.responsibleFor(pid), 0), basics->hasTerminal,
                          basics->uid == uid || basics->realUid == uid, basics->startedMicros};
    }
    nodes = std::move(fresh);
}

}  // namespace halvex
