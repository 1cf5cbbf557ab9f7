/*
 * Builds the two parts of the summary independently, so either can be absent without the other.
 */
#include "Halvex/History/ChartSummary.h"

#include <algorithm>
#include <cmath>

#include "Halvex/Processes/NumberText.h"

namespace halvex {

ChartSummary ChartSummary::of(std::span<const HistorySample> samples,
                              std::optional<double> drainRatePerHour) {
    ChartSummary summary;
    if (samples.size() > 1) {
        // Ordered by charge, not time: 60, 80, 41 gives 41 and 80.
        const auto [low, high] =
            std::minmax_element(samples.begin(), samples.end(),
                                [](const HistorySample& a, const HistorySample& b) { return a.pct < b.pct; });
        summary.range = "Range " + std::to_string(low->pct) + "\u2013" + std::to_string(high->pct) + "%";
    }
    // A NaN or infinite rate is treated like a missing one.
    if (drainRatePerHour && std::isfinite(*drainRatePerHour)) {
        summary.drain = "Drain " + fixedText(*drainRatePerHour, 1) + "%/h";
    }
    return summary;
}

}  // namespace halvex
