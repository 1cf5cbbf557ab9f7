/*
 * Looks up a range by its hours and labels it, with 168 hours shown as days instead of "168H".
 */
#include "Halvex/History/ChartRange.h"

namespace halvex {

std::optional<ChartRange> chartRange(int hours) {
    for (const ChartRange range : allChartRanges) {
        if (rawValue(range) == hours) return range;
    }
    return std::nullopt;
}

std::string label(ChartRange range) {
    if (range == ChartRange::d7) return "7D";
    return std::to_string(rawValue(range)) + "H";
}

}  // namespace halvex
