#include "Halvex/Energy/EnergySampler.h"

#include <cmath>

namespace halvex {
namespace {

constexpr double bytesPerMebibyte = 1024.0 * 1024.0;

std::uint64_t uptimeNanos(const Clock& clock) {
    const double seconds = clock.uptime();
    return std::isfinite(seconds) && seconds > 0 ? std::uint64_t(std::llround(seconds * 1e9)) : 0;
}

}  // namespace

EnergySampler::EnergySampler(const ProcessTable& table, std::shared_ptr<Clock> clock)
    : table_(table), clock_(std::move(clock)), nanosPerTick_(table.timeBase().nanosPerTick()), tree_(table) {}

std::optional<std::vector<EnergyRaw>> EnergySampler::collect() {
    const std::uint64_t now = uptimeNanos(*clock_);
    // One pass shares each process's records between its counters and its node,
    // and skips re-reading what has not changed since the last read. The pass
    // lists the processes as it begins, so the listing is taken from it.
    const std::shared_ptr<const ProcessTable> pass = table_.beginPass(passMemory_);
    const std::vector<Pid> pids = ProcessTree::allPIDs(*pass);
    fresh_.clear();
    fresh_.reserve(pids.size());
    for (const Pid pid : pids) {
        const auto counters = pass->counters(pid);
        if (!counters) continue;
        fresh_.emplace_back(
            pid, Counter{counters->cpuTime, counters->energyNanojoules, counters->footprintBytes, 0});
    }
    // Baseline reads refresh the tree too: its start times tell a reused pid
    // from the process that had it at the read before. Only processes whose
    // counters can be read get a node: the list adds processes up under an app
    // it can show, never under another user's process it has no figures for.
    readable_.clear();
    readable_.reserve(fresh_.size());
    for (const auto& entry : fresh_) readable_.push_back(entry.first);
    tree_.refresh(readable_, *pass);
    for (auto& [pid, counter] : fresh_) {
        const auto node = tree_.nodes.find(pid);
        if (node != tree_.nodes.end()) counter.started = node->second.started;
    }

    std::unordered_map<Pid, Counter> current;
    current.reserve(fresh_.size());
    for (const auto& [pid, counter] : fresh_) current.emplace(pid, counter);

    const bool baseline =
        previousTime_ == 0 || now <= previousTime_ || now - previousTime_ <= minimumIntervalNanos;
    std::optional<std::vector<EnergyRaw>> result;
    if (!baseline) {
        const double dt = double(now - previousTime_);
        result.emplace();
        result->reserve(fresh_.size());
        for (const auto& [pid, counter] : fresh_) {
            const auto before = previous_.find(pid);
            if (before == previous_.end()) continue;  // first seen: rates from the next read on
            const Counter& old = before->second;
            // Another process under a reused pid, or a counter that went back:
            // this read is its new baseline.
            if (counter.started != 0 && old.started != 0 && counter.started != old.started) continue;
            if (counter.cpu < old.cpu) continue;
            EnergyRaw raw;
            raw.pid = pid;
            raw.root = root(pid, tree_);
            raw.started = counter.started;
            if (const auto rootNode = tree_.nodes.find(raw.root); rootNode != tree_.nodes.end())
                raw.rootStarted = rootNode->second.started;
            raw.cpu = nanosPerTick_ * double(counter.cpu - old.cpu) / dt * 100.0;
            raw.watts = counter.energy >= old.energy ? double(counter.energy - old.energy) / dt : 0.0;
            raw.memoryMB = double(counter.memory) / bytesPerMebibyte;
            result->push_back(raw);
        }
    }
    previous_ = std::move(current);
    previousTime_ = now;
    return result;
}

Pid EnergySampler::root(Pid pid, const ProcessTree& tree) {
    Pid current = pid;
    for (int moves = 0; moves < maximumClimbs;) {
        const auto node = tree.nodes.find(current);
        if (node == tree.nodes.end() || node->second.responsible == current) break;
        const Pid responsible = node->second.responsible;
        const Pid parent = node->second.ppid;
        if (responsible >= 2 && tree.nodes.contains(responsible)) {
            current = responsible;
        } else if (parent >= 2 && tree.nodes.contains(parent)) {
            current = parent;
        } else {
            break;
        }
        ++moves;
    }
    return current;
}

}  // namespace halvex
