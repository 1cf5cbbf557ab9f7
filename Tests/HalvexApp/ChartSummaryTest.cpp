/*
 * Checks the text line under the history chart and the raw values by which chart metrics and
 * ranges are looked up. The summary has two independent halves, a charge range taken from the
 * samples and a drain taken from the rate, and either can be absent. The lookups are tested in
 * both directions, including values that must find nothing.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Halvex/History/ChartMetric.h"
#include "Halvex/History/ChartRange.h"
#include "Halvex/History/ChartSummary.h"

namespace halvex {
namespace {

// Builds samples 60 s apart, the first at 60, in the order given.
std::vector<HistorySample> percentages(std::initializer_list<int> values) {
    std::vector<HistorySample> samples;
    double t = 0;
    for (const int value : values) {
        HistorySample sample;
        sample.t = Date{t += 60};
        sample.pct = value;
        samples.push_back(sample);
    }
    return samples;
}

TEST(ChartSummaryTest, TheLineUnderTheChart) {
    struct Case {
        const char* name;
        std::vector<HistorySample> samples;
        std::optional<double> rate;
        ChartSummary expected;
    };
    // A rate can be present and still not be a number. The drain is then left out, as with no
    // rate, while the range is still shown.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"empty window, no rate", {}, std::nullopt, {}},
        {"one sample: no range, the drain still shows",
         percentages({64}),
         7.43,
         {std::nullopt, "Drain 7.4%/h"}},
        {"two samples", percentages({80, 79}), std::nullopt, {"Range 79\u201380%", std::nullopt}},
        {"the extremes anywhere in the window",
         percentages({55, 41, 80, 63}),
         12.05,
         {"Range 41\u201380%", "Drain 12.1%/h"}},
        {"a flat window", percentages({80, 80, 80}), 0.04, {"Range 80\u201380%", "Drain 0.0%/h"}},
        {"a rate that is not a number shows nothing", percentages({1, 100}), nan, {"Range 1\u2013100%", {}}},
    };
    // Rates are shown to one decimal: 7.43 gives 7.4, and 0.04 gives 0.0 instead of dropping the
    // drain. A range needs two samples, but they may be equal.
    for (const auto& c : cases) {
        EXPECT_EQ(ChartSummary::of(c.samples, c.rate), c.expected) << c.name;
    }
}

TEST(ChartSummaryTest, MetricsAndRangesByTheirRawValues) {
    EXPECT_EQ(rawValue(ChartMetric::charge), "Charge");
    EXPECT_EQ(rawValue(ChartMetric::power), "Power");
    EXPECT_EQ(rawValue(ChartMetric::temperature), "Temp");
    for (const ChartMetric metric : allChartMetrics) EXPECT_EQ(chartMetric(rawValue(metric)), metric);
    // The raw value is the short "Temp", and the match is case-sensitive, so neither the full word
    // nor "charge" finds a metric.
    EXPECT_EQ(chartMetric("Temperature"), std::nullopt);
    EXPECT_EQ(chartMetric("charge"), std::nullopt);

    struct Range {
        ChartRange range;
        int hours;
        const char* label;
        double window;
    };
    // The window is the hours in seconds, for example 168 * 3600 = 604800 for 7D.
    for (const auto& r :
         {Range{ChartRange::h3, 3, "3H", 10800}, Range{ChartRange::h12, 12, "12H", 43200},
          Range{ChartRange::h24, 24, "24H", 86400}, Range{ChartRange::d7, 168, "7D", 604800}}) {
        EXPECT_EQ(rawValue(r.range), r.hours);
        EXPECT_EQ(label(r.range), r.label);
        EXPECT_EQ(window(r.range), r.window);
        EXPECT_EQ(chartRange(r.hours), r.range);
    }
    // Ranges are looked up by hours, not by the number in the label: 7D is found by 168, so 7
    // finds nothing.
    EXPECT_EQ(chartRange(7), std::nullopt);
    EXPECT_EQ(chartRange(0), std::nullopt);
}

}  // namespace
}  // namespace halvex
