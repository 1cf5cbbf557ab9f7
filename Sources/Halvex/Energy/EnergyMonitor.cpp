/*
 * Turns counter reads into the published energy list. A timer on the serial queue has the sampler
 * collect rates, and the result crosses to the main queue, where `applySample` smooths it, records
 * the history and calls `publish`. Changing the sort or grouping calls `publish` again on the last
 * smoothed sample, without a new read.
 */
#include "Halvex/Energy/EnergyMonitor.h"

#include <string>

#include "HalvexCore/Logger/HXLog.h"
#include "Platform/Dispatch/QueueLabels.h"

namespace halvex {
namespace {

constexpr double bytesPerMiB = 1024.0 * 1024.0;

// Only the exact text "processes" selects that grouping; anything else falls back to apps.
ProcessGrouping storedGrouping(const UserDefaults& defaults) {
    return defaults.stringValue(EnergyMonitor::groupingKey) == "processes" ? ProcessGrouping::processes
                                                                           : ProcessGrouping::apps;
}

}  // namespace

// The sampler and the queue take `clock_`, since the parameter has been moved from by then; this
// relies on `clock_` being declared before them.
EnergyMonitor::EnergyMonitor(const ProcessTable& table, const RunningApplications& applications,
                             UserDefaults& defaults, std::shared_ptr<Clock> clock,
                             std::shared_ptr<MainQueue> main)
    : grouping_(storedGrouping(defaults)),
      table_(table),
      defaults_(defaults),
      clock_(std::move(clock)),
      main_(std::move(main)),
      rows_(table, applications),
      sampler_(std::make_shared<EnergySampler>(table, clock_)),
      queue_(std::make_shared<SerialQueue>(QueueLabels::energy, clock_)) {}

EnergyMonitor::~EnergyMonitor() = default;

void EnergyMonitor::start() {
    if (timer_) return;
    // The baseline goes first on the serial queue, so the first timed read
    // already yields rates over about half a second.
    prime();
    std::weak_ptr<EnergySampler> sampler = sampler_;
    std::weak_ptr<int> alive = alive_;
    std::weak_ptr<MainQueue> main = main_;
    // The handler runs on the serial queue, so it only passes `this` along. The pointer is used on
    // the main thread, after the `alive` check.
    timer_ = std::make_unique<TimerSource>(queue_, firstSampleDelay, period, [this, sampler, alive, main] {
        const auto reader = sampler.lock();
        const auto mainQueue = main.lock();
        if (!reader || !mainQueue) return;
        auto raws = reader->collect();
        // A read right after another only replaced the baseline: this cycle is
        // skipped, and the rows, smoothing and histories on show stay.
        if (!raws) return;
        mainQueue->async([this, alive, raws = std::move(*raws)] {
            if (alive.lock()) applySample(raws);
        });
    });
}

void EnergyMonitor::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
    // The last smoothed sample is kept, so sorting and regrouping still work while stopped.
    history_.clear();
}

void EnergyMonitor::prime() {
    std::weak_ptr<EnergySampler> sampler = sampler_;
    queue_->async([sampler] {
        // The rates are discarded; the read matters only as the starting point for the next one.
        if (const auto reader = sampler.lock()) reader->collect();
    });
}

void EnergyMonitor::setSort(ProcessSort sort) {
    sort_.set(sort);
    publish();
}

void EnergyMonitor::setGrouping(ProcessGrouping grouping) {
    grouping_.set(grouping);
    try {
        defaults_.setString(groupingKey, rawValue(grouping));
    } catch (const UserDefaultsError& error) {
        // The choice still holds for this run.
        HXLog::app().log(std::string("Could not store the energy grouping: ") + error.what());
    }
    publish();
}

void EnergyMonitor::applySample(const std::vector<Raw>& raws) {
    // Filled anew from this sample, so a vanished process leaves no old rates behind for a later
    // one with its pid.
    std::unordered_map<Pid, Raw> smoothed;
    smoothed.reserve(raws.size());
    std::vector<Raw> latest;
    latest.reserve(raws.size());
    for (const Raw& raw : raws) {
        Raw entry = raw;
        if (const auto old = smoothed_.find(raw.pid); old != smoothed_.end()) {
            // A rate going from 10 to 20 shows as 0.6 * 20 + 0.4 * 10 = 16. A process seen for the
            // first time starts at its raw rates, and memory is not smoothed.
            entry.cpu = smoothing * raw.cpu + (1 - smoothing) * old->second.cpu;
            entry.watts = smoothing * raw.watts + (1 - smoothing) * old->second.watts;
        }
        smoothed[raw.pid] = entry;
        latest.push_back(entry);
    }
    smoothed_ = std::move(smoothed);
    latest_ = std::move(latest);
    // The history takes the raw figures, not the smoothed ones.
    history_.record(raws);
    // When swap use cannot be read, the last value stays.
    if (const auto swap = table_.swapUsedBytes()) swapMB_.set(double(*swap) / bytesPerMiB);
    lastUpdate_.set(clock_->now());
    publish();
}

void EnergyMonitor::publish() {
    std::vector<EnergyRow> rows = EnergyRows::build(latest_, grouping_.get());
    EnergyRows::sort(rows, sort_.get());
    publishTopApps();

    double watts = 0;
    double cpu = 0;
    double memory = 0;
    // The totals cover the whole sample, not just the rows that fit the limit.
    for (const Raw& raw : latest_) {
        watts += raw.watts;
        cpu += raw.cpu;
        memory += raw.memoryMB;
    }
    totalWatts_.set(watts);
    totalCPU_.set(cpu);
    totalMemoryMB_.set(memory);

    // The histories must match the grouping: app histories are keyed by root pid, process
    // histories by the process's own.
    const auto& history = grouping_.get() == ProcessGrouping::apps ? history_.apps() : history_.processes();
    processes_.set(rows_.shown(rows, sort_.get(), history, table_.selfPid(), limit));
}

void EnergyMonitor::publishTopApps() {
    auto top = rows_.topApps(latest_, table_.selfPid());
    // Set only on a difference, unlike the totals, which are set on every publish.
    if (top.top != topApps_.get()) topApps_.set(std::move(top.top));
    if (top.otherCount != otherAppCount_.get()) otherAppCount_.set(top.otherCount);
}

}  // namespace halvex
