#pragma once

#include <optional>
#include <span>
#include <vector>

#include "Halvex/History/ChartMetric.h"
#include "Halvex/History/ChartRange.h"
#include "Halvex/History/HistorySample.h"
#include "Halvex/History/TimeAxis.h"
#include "Halvex/History/ValueAxis.h"
#include "HalvexCore/Engine/ChargePolicy.h"
#include "Platform/Calendar.h"

namespace halvex {

/// Which line of a history chart a series is; it decides the colour and style.
enum class SeriesRole { charge, battery, system, temperature };
/// What a horizontal rule across a history chart marks.
enum class RuleRole { limit, zero };

/// One plotted point: a moment and its value.
struct ChartPoint {
    Date t;
    double value = 0;
    bool operator==(const ChartPoint&) const = default;
};

struct ChartSeries {
    SeriesRole role = SeriesRole::charge;
    /// In time order.
    std::vector<ChartPoint> points;
    bool operator==(const ChartSeries&) const = default;
};

struct ChartRule {
    RuleRole role = RuleRole::zero;
    double value = 0;
    bool operator==(const ChartRule&) const = default;
};

/// Everything a history chart draws, decided from the window's samples: the
/// lines, the rule, and both axes. The painter only draws it.
struct HistoryChart {
    ChartMetric metric = ChartMetric::charge;
    std::vector<ChartSeries> series;
    std::optional<ChartRule> rule;
    ValueAxis values;
    TimeAxis time;
    bool operator==(const HistoryChart&) const = default;

    /// The chart of `metric` over the window's `samples` for `range`. Charge is one
    /// line (drawn with an area) and the limit's rule when there is a `limit`;
    /// power is the battery's line, the system's line from the samples that carry
    /// it, and a rule at zero; temperature is one line from the samples that carry
    /// it. The time axis spans the plotted points (all samples when none are).
    static HistoryChart make(std::span<const HistorySample> samples, ChartMetric metric, ChartRange range,
                             std::optional<int> limit, const Calendar& calendar);
};

/// The points of `points` (in time order) that a line `columns` pixels wide over
/// `start`…`end` can show: of the points that fall in one pixel column, the
/// first, the lowest, the highest and the last, in time order. Drawn as a line,
/// they cover the same pixels as every point would, peaks and dips included,
/// at a cost bounded by the width rather than by the length of the history.
std::vector<ChartPoint> columnExtremes(std::span<const ChartPoint> points, Date start, Date end, int columns);

/// The charge limit a charge chart marks: the upper limit while the limit is on
/// and below 100, else none.
std::optional<int> chartLimit(const ChargePolicy& policy);

/// What a window of samples is, for telling whether a chart must be drawn again:
/// the store only appends samples and drops the oldest, so the count and the
/// first and last times identify a window.
struct ChartWindow {
    std::size_t count = 0;
    Date first;
    Date last;
    bool operator==(const ChartWindow&) const = default;

    static ChartWindow of(std::span<const HistorySample> samples);
};

}  // namespace halvex
