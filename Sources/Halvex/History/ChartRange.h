#pragma once

#include <array>
#include <optional>
#include <string>

namespace halvex {

/// How far back the analytics screen's charts reach; the raw value is hours.
enum class ChartRange { h3 = 3, h12 = 12, h24 = 24, d7 = 168 };

/// Every range, in the order of the screen's menu.
inline constexpr std::array<ChartRange, 4> allChartRanges{ChartRange::h3, ChartRange::h12, ChartRange::h24,
                                                          ChartRange::d7};

/// The hours the range reaches back.
constexpr int rawValue(ChartRange range) {
    return static_cast<int>(range);
}
/// Exactly one of the four hour counts, else nothing.
std::optional<ChartRange> chartRange(int hours);
/// "3H", "12H", "24H" or "7D".
std::string label(ChartRange range);
/// The range in seconds.
constexpr double window(ChartRange range) {
    return rawValue(range) * 3600.0;
}

}  // namespace halvex
