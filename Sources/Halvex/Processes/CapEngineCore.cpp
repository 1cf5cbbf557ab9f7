/*
 * Keeps the wanted groups enforced, one pass at a time. `set()` and `setFrontmost()` record what
 * is wanted and make the groups due; `pass()` then refreshes membership if it is stale, steps the
 * groups, and returns the earliest time at which more work is due. A replaced group list marks
 * membership dirty, because a new state has roots but no members until the next refresh.
 */
#include "Halvex/Processes/CapEngineCore.h"

#include <algorithm>
#include <cmath>

namespace halvex {

CapEngineCore::CapEngineCore(Environment environment)
    : environment_(std::move(environment)),
      ticksToNanos_(environment_.table.timeBase().nanosPerTick()),
      membership_(environment_.table, environment_.signals, environment_.control, environment_.guard) {}

CapEngineCore::~CapEngineCore() {
    set({});
}

std::uint64_t CapEngineCore::now() const {
    const double seconds = environment_.clock->uptime();
    // Casting a negative double to an unsigned integer is undefined, so such an uptime becomes 0.
    return seconds > 0 ? std::uint64_t(std::llround(seconds * 1e9)) : 0;
}

void CapEngineCore::set(const std::vector<CapEngineGroup>& groups) {
    const std::uint64_t now = this->now();
    CapEngineStates fresh;
    for (const CapEngineGroup& group : groups) {
        if (fresh.contains(group.id)) continue;
        std::unique_ptr<CapEngineState> state;
        if (const auto old = states_.find(group.id); old != states_.end()) {
            state = std::move(old->second);
            // Taking kept groups out leaves just the dropped ones in `states_` for the loop below.
            states_.erase(old);
            if (state->config != group.config) state->reconfigure(group.config);
        } else {
            state = std::make_unique<CapEngineState>(group.config, now, ticksToNanos_);
        }
        std::map<Pid, std::uint64_t> roots;
        for (const Pid pid : group.roots) {
            if (pid <= 1 || roots.contains(pid)) continue;
            if (const auto known = state->roots.find(pid); known != state->roots.end()) {
                // Keeping the known start time stops a later process that reused the pid from
                // becoming a root.
                roots.emplace(pid, known->second);
            } else {
                const auto basics = environment_.table.basics(pid);
                roots.emplace(pid, basics ? basics->startedMicros : 0);
            }
        }
        state->roots = std::move(roots);
        state->due = 0;
        fresh.emplace(group.id, std::move(state));
    }
    // Dropped groups are relaxed before the assignment destroys their states, and before the guard
    // gives up its slots.
    for (auto& [id, state] : states_) state->relax();
    states_ = std::move(fresh);
    dirty_ = true;
    if (states_.empty()) environment_.guard.clear();
}

void CapEngineCore::setFrontmost(std::optional<Pid> pid) {
    frontmost_ = pid;
    for (auto& [id, state] : states_) state->due = 0;
}

void CapEngineCore::begin() {
    windowStart_ = now();
    nextReport_ = windowStart_ + reportInterval;
}

CapEngineCore::Pass CapEngineCore::pass() {
    std::uint64_t now = this->now();
    if (dirty_ || now >= nextRefresh_) {
        membership_.refresh(states_, frontmost_);
        dirty_ = false;
        // The refresh takes time, so the steps need a fresh reading.
        now = this->now();
        const bool hot =
            std::any_of(states_.begin(), states_.end(), [](const auto& entry) { return entry.second->hot; });
        nextRefresh_ = now + (hot ? hotRefreshInterval : refreshInterval);
    }
    std::uint64_t earliest = nextRefresh_;
    for (auto& [id, state] : states_) {
        state->step(now, frontmost_);
        earliest = std::min(earliest, state->due);
    }
    Pass result;
    if (now >= nextReport_) {
        result.report = report(now);
        nextReport_ = now + reportInterval;
    }
    result.wake = std::min(nextReport_, earliest);
    return result;
}

CapEngineReport CapEngineCore::report(std::uint64_t now) {
    // The `min` prevents unsigned wrap-around and the floor prevents division by zero; a pass
    // running late, at 1.2 s, divides by 1.2.
    const double interval = std::max(double(now - std::min(now, windowStart_)) / 1e9, 0.001);
    windowStart_ = now;
    CapEngineReport report;
    for (auto& [id, state] : states_) report.emplace(id, state->takeStats(interval));
    return report;
}

const CapEngineState* CapEngineCore::state(const std::string& id) const {
    const auto found = states_.find(id);
    return found != states_.end() ? found->second.get() : nullptr;
}

}  // namespace halvex
