#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Halvex/Processes/CapEngineState.h"
#include "Halvex/Processes/CrashGuardSlots.h"
#include "Halvex/Processes/ProcessSignalGate.h"
#include "Halvex/Processes/ProcessTree.h"

namespace halvex {

/// The engine's groups by id.
using CapEngineStates = std::map<std::string, std::unique_ptr<CapEngineState>>;

/// Decides which running processes each group covers: its roots, every process
/// that descends from them, and every process the system holds one of them
/// responsible for; orders them parents first, marks the ones that run in a
/// terminal, and records the ones that may be stopped in the crash guard.
class CapEngineMembership {
public:
    /// Parent links followed above a process in search of a root.
    static constexpr int maxClimbs = 31;
    /// Member ancestors counted for a member's depth.
    static constexpr int maxDepth = 32;

    CapEngineMembership(const ProcessTable& table, ProcessSignals& signals, ProcessControl& control,
                        CrashGuardSlots& guard);

    /// One pass over every process on the machine.
    void refresh(CapEngineStates& states, const std::optional<Pid>& frontmost);

    /// The snapshot of the last pass.
    const ProcessTree& tree() const { return tree_; }

private:
    using Owners = std::unordered_map<Pid, const std::string*>;

    Owners rootOwners(CapEngineStates& states) const;
    /// The group `pid` joins, if any.
    const std::string* groupOf(Pid pid, const Owners& owners) const;
    /// Members leave and join, then get their depth, order and soft marks.
    void update(CapEngineState& state, const std::vector<Pid>& joined);
    void admit(CapEngineState& state, Pid pid, const ProcessTree::Node& node);
    void markSoft(CapEngineState& state) const;
    static void makeSoft(CapEngineMember& member);

    const ProcessTable& table_;
    ProcessTree tree_;
    ProcessSignalGate gate_;
    ProcessControl& control_;
    CrashGuardSlots& guard_;
};

}  // namespace halvex
