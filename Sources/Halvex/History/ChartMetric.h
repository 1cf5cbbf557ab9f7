#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace halvex {

/// Which history chart the analytics screen shows.
enum class ChartMetric { charge, power, temperature };

/// Every metric, in the order of the screen's buttons.
inline constexpr std::array<ChartMetric, 3> allChartMetrics{ChartMetric::charge, ChartMetric::power,
                                                            ChartMetric::temperature};

/// "Charge", "Power" or "Temp": the identity and the button caption.
std::string_view rawValue(ChartMetric metric);
/// Exactly one of the three raw texts, else nothing.
std::optional<ChartMetric> chartMetric(std::string_view raw);

}  // namespace halvex
