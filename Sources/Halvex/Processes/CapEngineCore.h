#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Processes/CapEngineGroup.h"
#include "Halvex/Processes/CapEngineMembership.h"
#include "Platform/Clock.h"

namespace halvex {

/// The duty-cycle engine's work without its thread: the groups, the membership
/// passes, the steps and the reports, driven one pass at a time. The engine's
/// thread runs the passes under its lock; tests run them on a manual clock.
class CapEngineCore {
public:
    /// What the engine works through: the process layer, the crash guard's
    /// slots and the clock, whose monotonic time is the engine clock.
    struct Environment {
        const ProcessTable& table;
        ProcessSignals& signals;  ///< the raw delivery behind the signalling gate
        ProcessControl& control;
        CrashGuardSlots& guard;
        std::shared_ptr<Clock> clock;
    };

    /// What one pass did.
    struct Pass {
        std::uint64_t wake = 0;                 ///< engine-clock time of the next due work
        std::optional<CapEngineReport> report;  ///< the report, when one was due
    };

    static constexpr std::uint64_t reportInterval = 1'000'000'000;
    static constexpr std::uint64_t refreshInterval = 2'000'000'000;
    static constexpr std::uint64_t hotRefreshInterval = 1'000'000'000;

    explicit CapEngineCore(Environment environment);
    /// Continues and unbands every process of every group.
    ~CapEngineCore();
    CapEngineCore(const CapEngineCore&) = delete;
    CapEngineCore& operator=(const CapEngineCore&) = delete;

    /// Replaces the groups; a group whose id stays keeps its bucket unless its
    /// configuration changed. The first group with an id counts.
    void set(const std::vector<CapEngineGroup>& groups);
    /// Records the app in front and makes every group step at the next pass.
    void setFrontmost(std::optional<Pid> pid);
    /// Opens the first report interval: the start of a run of passes.
    void begin();
    /// Runs the membership pass when due, every due step, and the report when due.
    Pass pass();

    /// Whether no group is left.
    bool idle() const { return states_.empty(); }
    /// The engine clock: monotonic nanoseconds.
    std::uint64_t now() const;
    /// A group's state, for inspection; null when there is none.
    const CapEngineState* state(const std::string& id) const;
    const ProcessTree& tree() const { return membership_.tree(); }
    std::uint64_t nextRefresh() const { return nextRefresh_; }
    std::uint64_t nextReport() const { return nextReport_; }

private:
    CapEngineReport report(std::uint64_t now);

    Environment environment_;
    double ticksToNanos_;
    CapEngineMembership membership_;
    CapEngineStates states_;
    std::optional<Pid> frontmost_;
    bool dirty_ = false;
    std::uint64_t nextRefresh_ = 0;
    std::uint64_t nextReport_ = 0;
    std::uint64_t windowStart_ = 0;
};

}  // namespace halvex
