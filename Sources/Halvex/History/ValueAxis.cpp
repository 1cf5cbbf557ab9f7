/*
 * Works out a chart's vertical scale and its marks. Charge has a fixed scale; the other metrics
 * take a round step from `niceStep` and widen the range to whole multiples of it. Both places
 * round with `stepsBelow` and `stepsAbove`, so the marks laid keep to the interval limit the step
 * was chosen for.
 */
#include "Halvex/History/ValueAxis.h"

#include <algorithm>
#include <cmath>

namespace halvex {
namespace {

/// Absorbs the rounding of a division, so that 0.3 / 0.1 counts as 3 steps.
constexpr double slack = 1e-9;

// Rounds toward the lower end for negatives too: -7 with step 5 gives -2.
double stepsBelow(double value, double step) {
    return std::floor(value / step + slack);
}
double stepsAbove(double value, double step) {
    return std::ceil(value / step - slack);
}

std::string markLabel(ChartMetric metric, double value) {
    // Whole numbers, cut toward zero, as the axis is read at a glance.
    const long long whole = static_cast<long long>(std::trunc(value));
    switch (metric) {
        case ChartMetric::charge:
            return std::to_string(whole) + "%";
        case ChartMetric::power:
            return std::to_string(whole) + "W";
        case ChartMetric::temperature:
            return std::to_string(whole) + "\u00B0";
    }
    return std::to_string(whole);
}

}  // namespace

double ValueAxis::niceStep(double lower, double upper, double minimum) {
    // The negated test also turns away a NaN minimum; the logarithm below needs a positive number.
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(minimum > 0)) return 1;
    const double span = std::max(upper - lower, 0.0);
    // Starts at the largest power of ten not above the ideal step. For -7 to 23 that is 10, which
    // needs 4 intervals (-1 to 3); 20 needs 3 (-1 to 2) and is returned.
    double magnitude = std::pow(10.0, std::floor(std::log10(std::max(span / maxIntervals, minimum))));
    for (;;) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * magnitude;
            if (step + slack < minimum) continue;
            if (stepsAbove(upper, step) - stepsBelow(lower, step) <= maxIntervals) return step;
        }
        magnitude *= 10;
    }
}

ValueAxis ValueAxis::of(ChartMetric metric, std::span<const double> values) {
    ValueAxis axis;
    if (metric == ChartMetric::charge) {
        axis.lower = 0;
        axis.upper = 100;
        for (const double value : {0.0, 50.0, 100.0}) axis.marks.push_back({value, markLabel(metric, value)});
        return axis;
    }
    if (values.empty()) return axis;
    const auto [least, greatest] = std::minmax_element(values.begin(), values.end());
    double lower = *least;
    double upper = *greatest;
    // Padding comes before zero is taken in: a flat 5 W becomes 4 to 6, then 0 to 6, marked every
    // 2.
    if (lower == upper) {
        lower -= 1;
        upper += 1;
    }
    if (metric == ChartMetric::power) {
        lower = std::min(lower, 0.0);
        upper = std::max(upper, 0.0);
    }
    const double step = niceStep(lower, upper, 1.0);
    const double first = stepsBelow(lower, step);
    const double last = stepsAbove(upper, step);
    axis.lower = first * step;
    axis.upper = last * step;
    // Counting whole steps keeps rounding errors from adding up across the marks.
    for (double index = first; index <= last; index += 1) {
        // + 0.0 turns a negative zero into zero.
        const double value = index * step + 0.0;
        axis.marks.push_back({value, markLabel(metric, value)});
    }
    return axis;
}

}  // namespace halvex
