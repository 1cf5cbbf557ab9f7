#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Halvex/Energy/EnergyRaw.h"
#include "Halvex/Processes/ProcessTree.h"
#include "Platform/Clock.h"
#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// Reads every process's cumulative counters and turns two reads into rates.
/// Not thread-safe: its owner calls it on one queue only.
class EnergySampler {
public:
    /// A read this soon after the one before only replaces the baseline.
    static constexpr std::uint64_t minimumIntervalNanos = 100'000'000;
    /// A parent chain is climbed at most this far.
    static constexpr int maximumClimbs = 32;

    /// One process's counters at one read.
    struct Counter {
        std::uint64_t cpu = 0;      ///< CPU time, time-base units
        std::uint64_t energy = 0;   ///< nanojoules
        std::uint64_t memory = 0;   ///< footprint, bytes
        std::uint64_t started = 0;  ///< start time in microseconds; 0 when unknown
    };

    EnergySampler(const ProcessTable& table, std::shared_ptr<Clock> clock);

    /// Reads every counter. Returns the rates since the previous read (possibly
    /// none), or nothing when this read only became the new baseline: the first
    /// read, or one 100 ms or less after the previous one.
    std::optional<std::vector<EnergyRaw>> collect();

    /// The process `pid` is added up under: its responsible process, else its
    /// parent, climbed until a process is its own responsible one, the next is
    /// missing from the tree, or launchd (and pid 0) would be next.
    static Pid root(Pid pid, const ProcessTree& tree);

    const ProcessTree& tree() const { return tree_; }

private:
    const ProcessTable& table_;
    std::shared_ptr<Clock> clock_;
    double nanosPerTick_;
    std::unordered_map<Pid, Counter> previous_;
    std::uint64_t previousTime_ = 0;  // uptime of the last read in nanoseconds; 0 before the first
    ProcessTree tree_;
    // What the process table may keep from one read to the next.
    std::shared_ptr<ProcessTable::PassMemory> passMemory_;
    // Reused between reads to spare allocations.
    std::vector<std::pair<Pid, Counter>> fresh_;
    std::vector<Pid> readable_;
};

}  // namespace halvex
