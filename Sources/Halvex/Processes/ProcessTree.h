#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// A snapshot of the facts that group processes: parent, responsible process,
/// terminal, user and start time. A plain value: each owner keeps its own copy
/// on its own thread.
class ProcessTree {
public:
    struct Node {
        Pid ppid = 0;
        Pid responsible = 0;        ///< 0 when the system names none; never negative
        bool hasTerminal = false;   ///< it has a controlling terminal
        bool sameUser = false;      ///< its effective or real user is this user
        std::uint64_t started = 0;  ///< microseconds since 1970
        bool operator==(const Node&) const = default;
    };

    explicit ProcessTree(const ProcessTable& table = ProcessTable::system());
    /// A copy starts without the original's memory of earlier refreshes: each
    /// owner keeps its own, on its own thread.
    ProcessTree(const ProcessTree& other) : nodes(other.nodes), table_(other.table_) {}
    ProcessTree& operator=(const ProcessTree& other) {
        nodes = other.nodes;
        table_ = other.table_;
        memory_.reset();
        return *this;
    }

    /// Every process id above 0, in the order the system lists them.
    static std::vector<Pid> allPIDs(const ProcessTable& table = ProcessTable::system());
    /// Replaces `nodes` with the readable processes among `pids`, other users'
    /// included (`sameUser` false).
    void refresh(const std::vector<Pid>& pids);
    /// Replaces `nodes` with every readable process on the machine, from the
    /// one listing the pass makes anyway, and returns every listed pid above 0.
    std::vector<Pid> refreshAll();
    /// The same, read through `pass` (a pass of this tree's table), whose
    /// records the caller goes on to share for its own queries.
    void refresh(const std::vector<Pid>& pids, const ProcessTable& pass);

    /// A missing entry: the process was not readable at the last refresh.
    std::unordered_map<Pid, Node> nodes;

private:
    const ProcessTable* table_;
    /// What the table kept from the last refresh, so that it need not read
    /// again what cannot have changed since.
    std::shared_ptr<ProcessTable::PassMemory> memory_;
};

}  // namespace halvex
