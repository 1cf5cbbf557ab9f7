/*
 * Turns history samples into what a chart draws: series of points, an optional rule line and two
 * axes. `HistoryChart::make` picks the series by metric, then derives both axes from the points it
 * collected. `columnExtremes` separately thins a long series to what a given number of columns can
 * show.
 */
#include "Halvex/History/HistoryChart.h"

#include <algorithm>

namespace halvex {
namespace {

// `value` returns an optional; a sample without a reading adds no point, so a series can be
// shorter than the samples.
template <class Value>
ChartSeries seriesOf(SeriesRole role, std::span<const HistorySample> samples, Value value) {
    ChartSeries series{role, {}};
    series.points.reserve(samples.size());
    for (const HistorySample& sample : samples) {
        if (const std::optional<double> y = value(sample)) series.points.push_back({sample.t, *y});
    }
    return series;
}

}  // namespace

// Keeps the first, lowest, highest and last point of each run of neighbours in one column, so
// peaks survive the thinning. Points must be in time order, or a column would be split into
// several runs.
std::vector<ChartPoint> columnExtremes(std::span<const ChartPoint> points, Date start, Date end,
                                       int columns) {
    const double span = end - start;
    // With 100 columns, 400 points come back unchanged and 401 are thinned. Testing `columns`
    // first keeps a negative count out of the unsigned cast, and `!(span > 0)` also catches NaN
    // and prevents a division by zero.
    if (columns < 1 || !(span > 0) || points.size() <= 4 * static_cast<std::size_t>(columns)) {
        return {points.begin(), points.end()};
    }
    const auto columnOf = [&](const ChartPoint& point) {
        const double share = (point.t - start) / span;
        // A point exactly at `end` has share 1, which for 10 columns gives 10 and is clamped to 9.
        return std::clamp(static_cast<int>(share * columns), 0, columns - 1);
    };
    std::vector<ChartPoint> kept;
    kept.reserve(4 * static_cast<std::size_t>(columns));
    std::size_t first = 0;
    while (first < points.size()) {
        const int column = columnOf(points[first]);
        std::size_t last = first;
        std::size_t lowest = first;
        std::size_t highest = first;
        while (last + 1 < points.size() && columnOf(points[last + 1]) == column) {
            ++last;
            // Strict comparison keeps the earliest of equal values.
            if (points[last].value < points[lowest].value) lowest = last;
            if (points[last].value > points[highest].value) highest = last;
        }
        // In time order, each index once.
        std::size_t chosen[] = {first, std::min(lowest, highest), std::max(lowest, highest), last};
        // Starts at an index no point has, so the first is kept. Repeats are adjacent: a rising
        // run from 10 to 14 gives 10, 10, 14, 14 and keeps two points.
        std::size_t previous = points.size();
        for (const std::size_t index : chosen) {
            if (index != previous) kept.push_back(points[index]);
            previous = index;
        }
        first = last + 1;
    }
    return kept;
}

std::optional<int> chartLimit(const ChargePolicy& policy) {
    // A limit of 100 holds nothing back, so it gets no line.
    if (policy.limitEnabled && policy.upperLimit < 100) return policy.upperLimit;
    return std::nullopt;
}

HistoryChart HistoryChart::make(std::span<const HistorySample> samples, ChartMetric metric, ChartRange range,
                                std::optional<int> limit, const Calendar& calendar) {
    HistoryChart chart;
    chart.metric = metric;
    switch (metric) {
        case ChartMetric::charge:
            chart.series.push_back(seriesOf(SeriesRole::charge, samples, [](const HistorySample& s) {
                return std::optional<double>(s.pct);
            }));
            if (limit) chart.rule = ChartRule{RuleRole::limit, static_cast<double>(*limit)};
            break;
        case ChartMetric::power:
            chart.series.push_back(seriesOf(SeriesRole::battery, samples, [](const HistorySample& s) {
                return std::optional<double>(s.batteryW);
            }));
            chart.series.push_back(
                seriesOf(SeriesRole::system, samples, [](const HistorySample& s) { return s.systemW; }));
            chart.rule = ChartRule{RuleRole::zero, 0};
            break;
        case ChartMetric::temperature:
            chart.series.push_back(
                seriesOf(SeriesRole::temperature, samples, [](const HistorySample& s) { return s.temp; }));
            break;
    }

    std::vector<double> values;
    std::optional<Date> first;
    std::optional<Date> last;
    for (const ChartSeries& series : chart.series) {
        for (const ChartPoint& point : series.points) {
            values.push_back(point.value);
            first = first ? std::min(*first, point.t) : point.t;
            last = last ? std::max(*last, point.t) : point.t;
        }
    }
    // Samples can exist without one reading of this metric; the time axis then spans the samples
    // themselves, taken to be in time order.
    if (!first && !samples.empty()) {
        first = samples.front().t;
        last = samples.back().t;
    }
    chart.values = ValueAxis::of(metric, values);
    chart.time = TimeAxis::of(first.value_or(Date{}), last.value_or(Date{}), range, calendar);
    return chart;
}

// The ends come from the first and last elements, so they bound the window only if samples are in
// time order.
ChartWindow ChartWindow::of(std::span<const HistorySample> samples) {
    if (samples.empty()) return {};
    return {samples.size(), samples.front().t, samples.back().t};
}

}  // namespace halvex
