#pragma once

#include "Halvex/Processes/ThrottleSpec.h"

namespace halvex {

/// What the duty-cycle engine enforces on one group of processes.
struct LimitConfig {
    /// How the group is held.
    struct Mode {
        enum class Kind {
            cpu,       ///< a CPU-time budget, in cores
            power,     ///< a CPU-energy budget, in watts
            priority,  ///< the background band only
            pause,     ///< stopped while not lifted
        };
        Kind kind = Kind::priority;
        double budget = 0;  ///< cores for `cpu`, watts for `power`, else 0

        static Mode cpu(double cores) { return {Kind::cpu, cores}; }
        static Mode power(double watts) { return {Kind::power, watts}; }
        static Mode priority() { return {Kind::priority, 0}; }
        static Mode pause() { return {Kind::pause, 0}; }
        bool operator==(const Mode&) const = default;
    };

    /// The smallest budgets the engine enforces: 5 % of a core and 50 mW.
    static constexpr double minimumCores = 0.05;
    static constexpr double minimumWatts = 0.05;

    Mode mode;
    bool liftInFront = false;  ///< lifted while a member of the group is the frontmost app

    bool operator==(const LimitConfig&) const = default;

    /// Whether the group is held to a budget by stopping and continuing it.
    bool isBudget() const { return mode.kind == Mode::Kind::cpu || mode.kind == Mode::Kind::power; }
    /// The budget enforced: the mode's, raised to the smallest one when it is
    /// below it or no number at all; 0 for the modes without a budget.
    double budget() const;
    /// The token bucket's size: CPU-seconds for `cpu` (0.3 to 2.0), joules for
    /// `power` (1.0 to 6.0), 0 for the others.
    double bucketSize() const;

    /// The engine's configuration of a limit: a CPU cap of 5 % up to every core,
    /// a power cap of 50 mW or more, and a pause that always lifts in front.
    static LimitConfig forSpec(const ThrottleSpec& spec, std::int64_t maxCap = ThrottleSpec::maxCap());
};

}  // namespace halvex
