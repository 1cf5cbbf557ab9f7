#include "Halvex/Processes/CapEngineMembership.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unordered_set>

namespace halvex {

CapEngineMembership::CapEngineMembership(const ProcessTable& table, ProcessSignals& signals,
                                         ProcessControl& control, CrashGuardSlots& guard)
    : table_(table), tree_(table), gate_(table, signals), control_(control), guard_(guard) {}

void CapEngineMembership::refresh(CapEngineStates& states, const std::optional<Pid>& frontmost) {
    const std::vector<Pid> pids = tree_.refreshAll();

    const Owners owners = rootOwners(states);
    std::unordered_map<const std::string*, std::vector<Pid>> joins;
    const Pid self = table_.selfPid();
    const Pid guardian = guard_.guardian();
    for (const Pid pid : pids) {
        if (pid < 2 || pid == self || pid == guardian) continue;
        if (const std::string* group = groupOf(pid, owners)) joins[group].push_back(pid);
    }

    // Groups follow one another in id order; within a group, parents come first.
    std::vector<CrashGuardSlots::Stopped> slots;
    for (auto& [id, state] : states) {
        update(*state, joins[&id]);
        if (state->config.mode.kind == LimitConfig::Mode::Kind::priority) continue;
        for (const Pid pid : state->order) {
            CapEngineMember& member = state->members.at(pid);
            if (member.soft || member.denied) continue;  // never stopped: no slot needed
            if (slots.size() < CrashGuardSlots::capacity) {
                slots.push_back({pid, member.started});
            } else {
                makeSoft(member);  // without a slot a crash could not continue it
            }
        }
    }
    std::vector<CrashGuardSlots::Banded> banded;
    for (auto& [id, state] : states) {
        state->updateLift(frontmost);
        state->applyBands();
        for (const Pid pid : state->order) {
            const CapEngineMember& member = state->members.at(pid);
            if (!member.background || banded.size() >= CrashGuardSlots::capacity) continue;
            const auto before = member.handle->priorityBeforeBand();
            banded.push_back({pid, member.started, before.nice, before.ioPriority});
        }
    }
    guard_.fill(slots, banded);
}

CapEngineMembership::Owners CapEngineMembership::rootOwners(CapEngineStates& states) const {
    Owners owners;
    for (auto& [id, state] : states) {
        for (auto& [pid, started] : state->roots) {
            const auto node = tree_.nodes.find(pid);
            if (node == tree_.nodes.end()) continue;
            // A root whose start was unknown is pinned to the first process seen with
            // its pid, so that a later process reusing the pid is never taken for it.
            if (started == 0) started = node->second.started;
            if (started == node->second.started) owners[pid] = &id;
        }
    }
    return owners;
}

const std::string* CapEngineMembership::groupOf(Pid pid, const Owners& owners) const {
    Pid current = pid;
    int climbs = maxClimbs;
    while (true) {
        if (const auto owner = owners.find(current); owner != owners.end()) return owner->second;
        const auto node = tree_.nodes.find(current);
        if (node == tree_.nodes.end()) return nullptr;
        const Pid responsible = node->second.responsible;
        if (responsible >= 2 && responsible != current) {
            if (const auto owner = owners.find(responsible); owner != owners.end()) return owner->second;
        }
        if (node->second.ppid < 2 || climbs == 0) return nullptr;
        --climbs;
        // An app responsible for itself bounds the search: what it starts is its own.
        if (responsible == current) return nullptr;
        current = node->second.ppid;
    }
}

void CapEngineMembership::update(CapEngineState& state, const std::vector<Pid>& joined) {
    const std::unordered_set<Pid> joinedSet(joined.begin(), joined.end());
    for (auto entry = state.members.begin(); entry != state.members.end();) {
        const auto node = tree_.nodes.find(entry->first);
        // A member whose pid now belongs to a later process has left as well.
        const bool stays = joinedSet.contains(entry->first) && node != tree_.nodes.end() &&
                           node->second.started == entry->second.started;
        if (stays) {
            ++entry;
            continue;
        }
        CapEngineState::release(entry->second);
        entry = state.members.erase(entry);
    }
    for (const Pid pid : joined) {
        if (!state.members.contains(pid)) admit(state, pid, tree_.nodes.at(pid));
    }

    for (auto& [pid, member] : state.members) {
        int depth = 0;
        Pid current = pid;
        while (depth < maxDepth) {
            const auto node = tree_.nodes.find(current);
            if (node == tree_.nodes.end() || !state.members.contains(node->second.ppid)) break;
            current = node->second.ppid;
            ++depth;
        }
        member.depth = depth;
    }
    state.order.clear();
    for (const auto& entry : state.members) state.order.push_back(entry.first);
    std::stable_sort(state.order.begin(), state.order.end(), [&state](Pid a, Pid b) {
        return state.members.at(a).depth < state.members.at(b).depth;
    });
    markSoft(state);
}

void CapEngineMembership::admit(CapEngineState& state, Pid pid, const ProcessTree::Node& node) {
    // Refused by the signalling gate (a protected or foreign process): it still
    // counts towards the group, but it is never stopped or banded.
    const int refusal = gate_.check(pid);
    if (refusal == ESRCH) return;
    auto handle = control_.attach(pid, node.started);
    if (!handle) return;
    const auto counters = handle->counters();
    if (!counters) return;  // tried again at the next pass
    CapEngineMember member;
    member.lastCPU = state.nanos(counters->cpuTime);
    member.lastEnergy = counters->energyNanojoules;
    member.denied = !node.sameUser || refusal != 0;
    member.started = node.started;
    member.handle = std::move(handle);
    state.members.emplace(pid, std::move(member));
}

void CapEngineMembership::markSoft(CapEngineState& state) const {
    // Parents come first in `order`, so a parent's mark is decided before its children's.
    for (const Pid pid : state.order) {
        CapEngineMember& member = state.members.at(pid);
        const auto node = tree_.nodes.find(pid);
        bool soft = false;
        if (node != tree_.nodes.end() && node->second.hasTerminal) {
            const auto parent = state.members.find(node->second.ppid);
            const bool heldParent =
                parent != state.members.end() && !parent->second.soft && !parent->second.denied;
            soft = !heldParent;
        }
        if (soft) {
            makeSoft(member);
        } else {
            member.soft = false;
        }
    }
}

void CapEngineMembership::makeSoft(CapEngineMember& member) {
    member.soft = true;
    if (!member.stopped) return;
    member.handle->signal(SIGCONT);
    member.stopped = false;
}

}  // namespace halvex
