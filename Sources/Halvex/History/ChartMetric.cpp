/*
 * Maps each metric to its text and back; the reverse lookup compares against `rawValue`, so the
 * texts stand in one place.
 */
#include "Halvex/History/ChartMetric.h"

namespace halvex {

std::string_view rawValue(ChartMetric metric) {
    switch (metric) {
        case ChartMetric::charge:
            return "Charge";
        case ChartMetric::power:
            return "Power";
        case ChartMetric::temperature:
            return "Temp";
    }
    return "Charge";
}

std::optional<ChartMetric> chartMetric(std::string_view raw) {
    for (const ChartMetric metric : allChartMetrics) {
        // Case counts: "Temp" matches, "temp" does not.
        if (rawValue(metric) == raw) return metric;
    }
    return std::nullopt;
}

}  // namespace halvex
