#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Halvex/Energy/EnergyHistory.h"
#include "Halvex/Energy/EnergyRaw.h"
#include "Halvex/Energy/EnergyRows.h"
#include "Halvex/Energy/EnergySampler.h"
#include "Halvex/Energy/EnergySampling.h"
#include "Halvex/Energy/EnergyTopApp.h"
#include "Halvex/Energy/ProcessGrouping.h"
#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"
#include "Halvex/Model/Published.h"
#include "Platform/Clock.h"
#include "Platform/Date.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Dispatch/TimerSource.h"
#include "Platform/Process/ProcessTable.h"
#include "Platform/Process/RunningApplications.h"
#include "Platform/UserDefaults.h"

namespace halvex {

/// Samples every readable process's CPU use, CPU power and memory every 2 s
/// while it runs, and publishes the busiest rows, the totals and the top apps.
///
/// Counters are read on a serial queue of its own; everything else, the
/// published values included, belongs to the main thread, where the monitor
/// must also be destroyed.
class EnergyMonitor final : public EnergySampling {
public:
    using Raw = EnergyRaw;
    using TopApp = EnergyTopApp;

    /// Rows published.
    static constexpr std::size_t limit = 8;
    /// Where the grouping survives restarts.
    static constexpr char groupingKey[] = "com.halvex.energyGrouping";
    /// The first timed sample follows `start()` after this long, the others every `period`.
    static constexpr double firstSampleDelay = 0.5;
    static constexpr double period = 2.0;
    /// Weight of the newest rates against the figures on show.
    static constexpr double smoothing = 0.6;

    EnergyMonitor(const ProcessTable& table, const RunningApplications& applications, UserDefaults& defaults,
                  std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> main);
    ~EnergyMonitor() override;
    EnergyMonitor(const EnergyMonitor&) = delete;
    EnergyMonitor& operator=(const EnergyMonitor&) = delete;

    /// Starts timed sampling; does nothing while running.
    void start() override;
    /// Stops sampling and forgets the histories; the rows on show stay.
    void stop() override;
    /// Any thread: queues one read that only becomes the baseline of the next one.
    void prime() override;
    bool isRunning() const override { return timer_ != nullptr; }
    EnergyMonitor& monitor() override { return *this; }

    const Published<std::vector<ProcessUsage>>& processes() const { return processes_; }
    const Published<std::optional<Date>>& lastUpdate() const { return lastUpdate_; }
    const Published<double>& totalWatts() const { return totalWatts_; }
    const Published<double>& totalCPU() const { return totalCPU_; }
    const Published<double>& totalMemoryMB() const { return totalMemoryMB_; }
    const Published<double>& swapMB() const { return swapMB_; }
    const Published<std::vector<TopApp>>& topApps() const { return topApps_; }
    const Published<int>& otherAppCount() const { return otherAppCount_; }
    const Published<ProcessSort>& sort() const { return sort_; }
    const Published<ProcessGrouping>& grouping() const { return grouping_; }

    /// Re-sorts the last sample at once.
    void setSort(ProcessSort sort);
    /// Stores the choice and regroups the last sample at once.
    void setGrouping(ProcessGrouping grouping);

    /// The latest smoothed sample, one entry per process.
    const std::vector<Raw>& latest() const { return latest_; }
    const EnergyHistory& history() const { return history_; }
    /// Where counters are read (tests flush it).
    SerialQueue& queue() { return *queue_; }

private:
    void applySample(const std::vector<Raw>& raws);
    void publish();
    void publishTopApps();

    Published<std::vector<ProcessUsage>> processes_;
    Published<std::optional<Date>> lastUpdate_;
    Published<double> totalWatts_;
    Published<double> totalCPU_;
    Published<double> totalMemoryMB_;
    Published<double> swapMB_;
    Published<std::vector<TopApp>> topApps_;
    Published<int> otherAppCount_;
    Published<ProcessSort> sort_{ProcessSort::energy};
    Published<ProcessGrouping> grouping_;

    const ProcessTable& table_;
    UserDefaults& defaults_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<MainQueue> main_;
    EnergyRows rows_;

    std::vector<Raw> latest_;
    std::unordered_map<Pid, Raw> smoothed_;
    EnergyHistory history_;

    // Main-thread tasks check this before touching the monitor.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Destroyed in reverse: the timer first, then the queue (which runs what is
    // queued), then the sampler those reads use.
    std::shared_ptr<EnergySampler> sampler_;
    std::shared_ptr<SerialQueue> queue_;
    std::unique_ptr<TimerSource> timer_;
};

}  // namespace halvex
