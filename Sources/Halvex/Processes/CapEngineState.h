#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Halvex/Processes/CapEngineMember.h"
#include "Halvex/Processes/CapEngineStats.h"
#include "Halvex/Processes/LimitConfig.h"

namespace halvex {

/// One group as the engine enforces it: its roots and members, its token
/// bucket and its figures, and the steps that hold it to its limit.
///
/// Times are engine-clock nanoseconds. Not thread-safe: the engine works on it
/// under its lock.
class CapEngineState {
public:
    /// CPU-seconds and joules used since the previous sample.
    struct Usage {
        double cpu = 0;
        double joules = 0;
    };

    /// A new group with a full bucket; `ticksToNanos` turns CPU-time units into nanoseconds.
    CapEngineState(LimitConfig config, std::uint64_t now, double ticksToNanos);
    CapEngineState(const CapEngineState&) = delete;
    CapEngineState& operator=(const CapEngineState&) = delete;

    std::map<Pid, std::uint64_t> roots;  ///< root pid → start time in µs since 1970 (0: not known)
    LimitConfig config;
    std::map<Pid, CapEngineMember> members;
    std::vector<Pid> order;  ///< the members, parents before children
    double credit = 0;       ///< CPU-seconds or joules the group may still use; may be negative
    std::uint64_t lastTime = 0;
    std::uint64_t due = 0;
    bool stopped = false;
    bool hot = false;
    bool lifted = false;
    double demand = 0;  ///< smoothed rate the group wants: cores or watts
    double windowCPU = 0;
    double windowEnergy = 0;
    double windowHeld = 0;

    /// Takes a new configuration: continues and unbands everything first and
    /// starts again from a full bucket.
    void reconfigure(const LimitConfig& newConfig);
    /// Runs the group's step when it is due at `now`.
    void step(std::uint64_t now, const std::optional<Pid>& frontmost);
    /// Reads every member's counters; members that have gone are dropped.
    Usage sample();
    /// Stops every member that may be stopped, parents first.
    void pauseMembers();
    /// Continues every stopped member, children first.
    void resume();
    /// Continues every member and takes every member out of the band.
    void relax();
    /// Moves members into or out of the band as the mode, the lift and their marks want.
    void applyBands();
    /// Lifts the limit while a member is the frontmost app, and restores it after.
    void updateLift(const std::optional<Pid>& frontmost);
    /// Continues and unbands a member that is leaving the group.
    static void release(CapEngineMember& member);
    /// The member's CPU time in nanoseconds from its counters.
    std::uint64_t nanos(std::uint64_t cpuTime) const;
    /// The figures since the last report, over `interval` seconds; the windows start again.
    CapEngineStats takeStats(double interval);
    int softCount() const;
    /// Whether any member carries `mark` (stopped, in the band).
    bool anyMarked(bool CapEngineMember::*mark) const;

private:
    void stepBudget(std::uint64_t now, double elapsed);
    /// How long the group may run on its credit at the current excess demand.
    std::uint64_t runSlice() const;

    double ticksToNanos_;
};

}  // namespace halvex
