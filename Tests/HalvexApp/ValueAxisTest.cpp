/*
 * Checks the vertical axis of the history charts: the range chosen for a metric's samples, the
 * marks on it and their labels. One table compares complete axes and also tests properties that
 * must hold for any input, and a second table tests the step size alone. Charge has a fixed range,
 * power is stretched to include 0, and temperature follows its samples.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Halvex/History/ValueAxis.h"

namespace halvex {
namespace {

std::vector<double> markValues(const ValueAxis& axis) {
    std::vector<double> values;
    for (const auto& mark : axis.marks) values.push_back(mark.value);
    return values;
}

std::vector<std::string> markLabels(const ValueAxis& axis) {
    std::vector<std::string> labels;
    for (const auto& mark : axis.marks) labels.push_back(mark.label);
    return labels;
}

// The ends are rounded outward to whole steps: -12.4 to 25.3 spans 37.7, which needs a step of 20
// and gives -20 to 40. Flat input comes out as if widened by 1 on both sides, so a constant 5
// becomes 4 to 6, then 0 to 6 with a step of 2. An upper end rounded up from -0.2 must read 0
// without a minus sign.
TEST(ValueAxisTest, DomainsAndMarks) {
    struct Case {
        const char* name;
        ChartMetric metric;
        std::vector<double> values;
        double lower;
        double upper;
        std::vector<double> marks;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"charge is always 0 to 100",
         ChartMetric::charge,
         {41, 80},
         0,
         100,
         {0, 50, 100},
         {"0%", "50%", "100%"}},
        {"charge without samples", ChartMetric::charge, {}, 0, 100, {0, 50, 100}, {"0%", "50%", "100%"}},
        {"power takes in 0", ChartMetric::power, {8.2, 17.9}, 0, 20, {0, 10, 20}, {"0W", "10W", "20W"}},
        {"negative battery watts",
         ChartMetric::power,
         {-12.4, 25.3},
         -20,
         40,
         {-20, 0, 20, 40},
         {"-20W", "0W", "20W", "40W"}},
        {"only discharging", ChartMetric::power, {-9.5, -3.1}, -10, 0, {-10, -5, 0}, {"-10W", "-5W", "0W"}},
        {"flat power is padded, then takes in 0",
         ChartMetric::power,
         {5, 5, 5},
         0,
         6,
         {0, 2, 4, 6},
         {"0W", "2W", "4W", "6W"}},
        {"flat at zero", ChartMetric::power, {0, 0}, -1, 1, {-1, 0, 1}, {"-1W", "0W", "1W"}},
        {"one sample",
         ChartMetric::temperature,
         {36.4},
         35,
         38,
         {35, 36, 37, 38},
         {"35\u00B0", "36\u00B0", "37\u00B0", "38\u00B0"}},
        {"temperature leaves 0 out",
         ChartMetric::temperature,
         {30.2, 44.8},
         30,
         45,
         {30, 35, 40, 45},
         {"30\u00B0", "35\u00B0", "40\u00B0", "45\u00B0"}},
        {"a small span is still marked in whole steps",
         ChartMetric::power,
         {0.1, 0.4},
         0,
         1,
         {0, 1},
         {"0W", "1W"}},
        {"labels are cut toward zero",
         ChartMetric::temperature,
         {-2.6, -0.2},
         -3,
         0,
         {-3, -2, -1, 0},
         {"-3\u00B0", "-2\u00B0", "-1\u00B0", "0\u00B0"}},
        {"no temperature at all: no marks", ChartMetric::temperature, {}, 0, 1, {}, {}},
    };
    for (const auto& c : cases) {
        const ValueAxis axis = ValueAxis::of(c.metric, c.values);
        EXPECT_EQ(axis.lower, c.lower) << c.name;
        EXPECT_EQ(axis.upper, c.upper) << c.name;
        EXPECT_EQ(markValues(axis), c.marks) << c.name;
        EXPECT_EQ(markLabels(axis), c.labels) << c.name;
        // Rounding the ends must not push a sample off the chart; with no samples this loop checks
        // nothing.
        for (const double value : c.values) {
            EXPECT_GE(value, axis.lower) << c.name;
            EXPECT_LE(value, axis.upper) << c.name;
        }
        // A range of n intervals has n + 1 marks, counting both ends.
        EXPECT_LE(axis.marks.size(), static_cast<std::size_t>(ValueAxis::maxIntervals + 1)) << c.name;
    }
}

TEST(ValueAxisTest, StepsAreOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double lower;
        double upper;
        double minimum;
        double step;
    };
    // The step is the smallest allowed one that covers the span in three intervals: 3.5 / 3 is
    // about 1.17 and goes up to 2, and 16 / 3 is about 5.33 and goes up to 10. The minimum wins
    // over a finer step, so 0 to 0.3 gives 0.1 or 1 depending on it.
    for (const auto& c :
         {Case{0, 3, 1, 1}, Case{0, 3.5, 1, 2}, Case{0, 7, 1, 5}, Case{0, 14, 1, 5}, Case{0, 16, 1, 10},
          Case{-12, 25, 1, 20}, Case{0, 0.3, 0.1, 0.1}, Case{0, 0.3, 1, 1}, Case{1200, 4800, 1, 2000}}) {
        EXPECT_DOUBLE_EQ(ValueAxis::niceStep(c.lower, c.upper, c.minimum), c.step)
            << c.lower << "…" << c.upper;
    }
}

}  // namespace
}  // namespace halvex
