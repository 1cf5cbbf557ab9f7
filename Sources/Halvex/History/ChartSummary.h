#pragma once

#include <optional>
#include <span>
#include <string>

#include "Halvex/History/HistorySample.h"

namespace halvex {

/// The line under the analytics chart: how far the charge ranged in the window
/// and how fast the battery drained lately.
struct ChartSummary {
    /// "Range 41–80%"; none with fewer than two samples.
    std::optional<std::string> range;
    /// "Drain 7.4%/h"; none without a rate.
    std::optional<std::string> drain;

    bool operator==(const ChartSummary&) const = default;

    /// The drain is always over this many seconds, whatever the chart's range.
    static constexpr double drainWindow = 6 * 3600;

    /// The summary of the window's `samples` and the history's `drainRatePerHour`.
    static ChartSummary of(std::span<const HistorySample> samples, std::optional<double> drainRatePerHour);
};

}  // namespace halvex
