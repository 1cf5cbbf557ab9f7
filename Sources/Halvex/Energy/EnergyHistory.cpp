/*
 * Rebuilds both history maps from each sample, carrying over the points of processes and roots
 * still present. Per-process points are appended while the sums per root build up; the roots
 * follow once those sums are complete.
 */
#include "Halvex/Energy/EnergyHistory.h"

namespace halvex {
namespace {

/// `old` (moved from) with `sample` appended, cut to the newest `capacity` points.
EnergyHistory::Samples appended(std::unordered_map<Pid, EnergyHistory::Samples>& old, Pid pid,
                                const ProcessUsage::Sample& sample) {
    EnergyHistory::Samples samples;
    if (const auto found = old.find(pid); found != old.end()) samples = std::move(found->second);
    samples.push_back(sample);
    if (samples.size() > EnergyHistory::capacity) {
        // With 46 points the oldest one goes, leaving 45.
        samples.erase(samples.begin(), samples.end() - std::ptrdiff_t(EnergyHistory::capacity));
    }
    return samples;
}

}  // namespace

void EnergyHistory::record(const std::vector<EnergyRaw>& raws) {
    std::unordered_map<Pid, ProcessUsage::Sample> sums;
    std::vector<Pid> roots;
    std::unordered_map<Pid, Samples> processes;
    processes.reserve(raws.size());
    for (const EnergyRaw& raw : raws) {
        auto [sum, inserted] = sums.try_emplace(raw.root);
        // Lists a root once, however many processes share it.
        if (inserted) roots.push_back(raw.root);
        sum->second.cpuPercent += raw.cpu;
        sum->second.watts += raw.watts;
        sum->second.memoryMB += raw.memoryMB;
        processes[raw.pid] = appended(processes_, raw.pid, {raw.cpu, raw.watts, raw.memoryMB});
    }
    // Replacing the map drops processes missing from this sample, along with the emptied vectors
    // that `appended` moved from.
    processes_ = std::move(processes);

    std::unordered_map<Pid, Samples> apps;
    apps.reserve(roots.size());
    for (const Pid root : roots) apps[root] = appended(apps_, root, sums[root]);
    apps_ = std::move(apps);
}

void EnergyHistory::clear() {
    apps_.clear();
    processes_.clear();
}

}  // namespace halvex
