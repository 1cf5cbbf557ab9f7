#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"

namespace halvex {

/// The energy list's order while a row is open: the rows on screen when it was
/// opened keep their places, newcomers follow, and the open row stays (with its
/// last figures) for as long as its process lives, even when it is no longer
/// published. Main thread only; the screen owns one for as long as it is shown.
class EnergyListOrder {
public:
    /// The start time of the process `pid` now (microseconds since 1970); nothing when it is gone.
    using StartTime = std::function<std::optional<std::uint64_t>(Pid)>;

    explicit EnergyListOrder(StartTime startTime);

    /// The rows to show for the published list `published`, in display order.
    std::vector<ProcessUsage> rows(const std::vector<ProcessUsage>& published) const;
    /// The largest value of `sort` among `rows`; 1 without rows; never below 0.0001.
    static double peak(const std::vector<ProcessUsage>& rows, ProcessSort sort);
    /// A row's value of the metric `sort`.
    static double metric(const ProcessUsage& row, ProcessSort sort);

    /// Opens `row` (freezing the order on screen), or closes it when it is the open one.
    void toggle(const ProcessUsage& row, const std::vector<ProcessUsage>& published);
    /// A new publish: the open row's remembered figures follow it while it is published.
    void published(const std::vector<ProcessUsage>& published);
    /// The metric changed: the list takes the new order, the open row stays open.
    void unfreeze() { frozenOrder_.clear(); }
    /// The grouping changed: no row is open and the order is free.
    void collapse();

    std::optional<Pid> expanded() const { return expanded_; }
    const std::vector<Pid>& frozenOrder() const { return frozenOrder_; }
    const std::optional<ProcessUsage>& lastExpanded() const { return lastExpanded_; }

private:
    /// Whether the remembered row's pid still names the process that was opened.
    bool rememberedAlive() const;

    StartTime startTime_;
    std::optional<Pid> expanded_;
    std::vector<Pid> frozenOrder_;
    std::optional<ProcessUsage> lastExpanded_;
    /// The start of the process whose row was opened; a reused pid has another.
    std::optional<std::uint64_t> expandedStart_;
};

}  // namespace halvex
