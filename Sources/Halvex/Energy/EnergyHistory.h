#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "Halvex/Energy/EnergyRaw.h"
#include "Halvex/Energy/ProcessUsage.h"

namespace halvex {

/// The recent samples of every process and of every root (an app with its
/// helpers added up), oldest first. Processes and roots missing from a sample
/// lose their history, so nothing of a vanished process stays behind.
class EnergyHistory {
public:
    using Samples = std::vector<ProcessUsage::Sample>;
    /// 90 seconds at the 2 s period.
    static constexpr std::size_t capacity = 45;

    /// Appends one point per process and one per root (the sum of its processes).
    void record(const std::vector<EnergyRaw>& raws);
    void clear();

    const std::unordered_map<Pid, Samples>& apps() const { return apps_; }
    const std::unordered_map<Pid, Samples>& processes() const { return processes_; }

private:
    std::unordered_map<Pid, Samples> apps_;
    std::unordered_map<Pid, Samples> processes_;
};

}  // namespace halvex
