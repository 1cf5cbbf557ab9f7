/*
 * Checks how recorded samples become a chart: its lines, the rule across it, the frame of values
 * and times, and the labels. Three samples written by hand serve the small tests, and whole weeks
 * of samples serve the time labels and the thinning of points to the plot's width. The last test
 * records through a history store on a clock it moves itself, and checks which samples a window
 * takes in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Halvex/History/HistoryChart.h"
#include "HistoryStoreFixture.h"
#include "Support/App/HistoryFixture.h"

namespace halvex {
namespace {

// An offset of zero keeps midnights and labels the same whatever time zone the machine is in.
const FixedOffsetCalendar utcCalendar(0);

HistorySample historySample(double t, int pct, double batteryW, std::optional<double> systemW,
                            std::optional<double> temp) {
    return HistorySample{Date{t}, pct, false, false, batteryW, systemW, temp};
}

std::vector<double> values(const ChartSeries& series) {
    std::vector<double> out;
    for (const auto& point : series.points) out.push_back(point.value);
    return out;
}

// The middle sample knows neither system power nor temperature, so those lines have two points
// where charge and battery have three.
const std::vector<HistorySample> mixed = {
    historySample(1000, 80, -6.5, 6.5, 31.2),
    historySample(1060, 79, -7.25, std::nullopt, std::nullopt),
    historySample(1120, 79, 12, 18.5, 33.8),
};

TEST(HistoryChartTest, ChargeIsOneLineAndTheLimitsRule) {
    ChargePolicy policy;
    policy.limitEnabled = true;
    policy.upperLimit = 80;
    const auto chart =
        HistoryChart::make(mixed, ChartMetric::charge, ChartRange::h3, chartLimit(policy), utcCalendar);
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].role, SeriesRole::charge);
    EXPECT_EQ(values(chart.series[0]), (std::vector<double>{80, 79, 79}));
    EXPECT_EQ(chart.rule, (ChartRule{RuleRole::limit, 80}));
    // Charge has a fixed frame: it stays 0 to 100 though the values lie between 79 and 80.
    EXPECT_EQ(chart.values.lower, 0);
    EXPECT_EQ(chart.values.upper, 100);
    // The time frame runs from the first sample to the last, here two minutes, and is not
    // stretched to the three hours of the range.
    EXPECT_EQ(chart.time.start, Date{1000});
    EXPECT_EQ(chart.time.end, Date{1120});

    // No rule with the limit at 100 or switched off.
    policy.upperLimit = 100;
    EXPECT_EQ(chartLimit(policy), std::nullopt);
    policy.upperLimit = 99;
    EXPECT_EQ(chartLimit(policy), 99);
    policy.limitEnabled = false;
    EXPECT_EQ(chartLimit(policy), std::nullopt);
    EXPECT_FALSE(
        HistoryChart::make(mixed, ChartMetric::charge, ChartRange::h3, std::nullopt, utcCalendar).rule);
}

TEST(HistoryChartTest, PowerIsTheBatteryAndTheSystemWhereItIsKnown) {
    const auto chart = HistoryChart::make(mixed, ChartMetric::power, ChartRange::h3, 80, utcCalendar);
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].role, SeriesRole::battery);
    EXPECT_EQ(values(chart.series[0]), (std::vector<double>{-6.5, -7.25, 12}));
    EXPECT_EQ(chart.series[1].role, SeriesRole::system);
    EXPECT_EQ(values(chart.series[1]), (std::vector<double>{6.5, 18.5}));
    // A sample without system power is left out and not drawn as zero, so the second point carries
    // the third sample's time.
    EXPECT_EQ(chart.series[1].points[1].t, Date{1120});
    // The zero rule, never the limit's.
    EXPECT_EQ(chart.rule, (ChartRule{RuleRole::zero, 0}));
    // The frame is shared by both lines and widened outwards: the values run from -7.25 to 18.5,
    // the frame from -10 to 20.
    EXPECT_EQ(chart.values.lower, -10);
    EXPECT_EQ(chart.values.upper, 20);

    std::vector<HistorySample> batteryOnly = mixed;
    for (auto& s : batteryOnly) s.systemW.reset();
    const auto alone = HistoryChart::make(batteryOnly, ChartMetric::power, ChartRange::h3, 80, utcCalendar);
    // The system's series stays in the list without points, so the battery and the system keep
    // their places.
    EXPECT_TRUE(alone.series[1].points.empty());
}

TEST(HistoryChartTest, TemperatureOnlyWhereItIsKnown) {
    const auto chart = HistoryChart::make(mixed, ChartMetric::temperature, ChartRange::h3, 80, utcCalendar);
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(values(chart.series[0]), (std::vector<double>{31.2, 33.8}));
    EXPECT_FALSE(chart.rule);
    // Temperature has no need of zero in its frame: 31.2 to 33.8 becomes 31 to 34.
    EXPECT_EQ(chart.values.lower, 31);
    EXPECT_EQ(chart.values.upper, 34);

    // Without any temperature the frame stays, over the samples' times, with no line.
    std::vector<HistorySample> cold = mixed;
    for (auto& s : cold) s.temp.reset();
    const auto empty = HistoryChart::make(cold, ChartMetric::temperature, ChartRange::h3, 80, utcCalendar);
    EXPECT_TRUE(empty.series[0].points.empty());
    EXPECT_EQ(empty.time.start, Date{1000});
    EXPECT_EQ(empty.time.end, Date{1120});
    EXPECT_TRUE(empty.values.marks.empty());
}

TEST(HistoryChartTest, TheSevenDayRangeIsLabelledByWeekday) {
    const Date end = Date::fromUnix(1773219600);  // Wednesday 11 March 2026, 09:00 UTC
    const auto week = test::scriptedSamples(end, {});
    const auto chart = HistoryChart::make(week, ChartMetric::charge, ChartRange::d7, 80, utcCalendar);
    ASSERT_FALSE(chart.time.marks.empty());
    for (const auto& mark : chart.time.marks) {
        // Weekday labels have three characters, and each mark stands on a midnight, which in UTC
        // is a whole multiple of 86400 seconds.
        EXPECT_EQ(mark.label.size(), 3u) << mark.label;
        EXPECT_EQ(std::fmod(mark.time.unixTime(), 86400), 0) << mark.label;
    }
    // The range chooses the kind of label, not the span of the samples: the same week under three
    // hours gets labels of five characters.
    const auto hours = HistoryChart::make(week, ChartMetric::charge, ChartRange::h3, 80, utcCalendar);
    for (const auto& mark : hours.time.marks) EXPECT_EQ(mark.label.size(), 5u) << mark.label;
}

TEST(HistoryChartTest, AColumnKeepsItsFirstLowestHighestAndLastPoints) {
    // A week a minute apart, with a one-minute spike and a one-minute dip.
    std::vector<ChartPoint> week;
    // 10080 minutes are seven days. The curve stays between 40 and 60, so the values 99 and 1 are
    // clear extremes of their columns.
    for (int minute = 0; minute < 10080; ++minute) {
        double value = 50 + 10 * std::sin(minute / 300.0);
        if (minute == 4321) value = 99;
        if (minute == 777) value = 1;
        week.push_back({Date{minute * 60.0}, value});
    }
    const Date start = week.front().t;
    const Date end = week.back().t;
    // 500 columns share the week, about 20 points to each. Four kept points a column give the
    // upper bound of 2000, two give the lower one of 1000.
    const auto kept = columnExtremes(week, start, end, 500);
    EXPECT_LE(kept.size(), 2000u);
    EXPECT_GE(kept.size(), 1000u);
    EXPECT_EQ(kept.front(), week.front());
    EXPECT_EQ(kept.back(), week.back());
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(),
                               [](const ChartPoint& a, const ChartPoint& b) { return a.t < b.t; }));
    // One point can be both the first and the lowest of its column and must still be kept once. As
    // the points are in time order, a repeat would stand next to its twin.
    EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), week[4321]), kept.end()) << "the spike";
    EXPECT_NE(std::find(kept.begin(), kept.end(), week[777]), kept.end()) << "the dip";

    // Within every column, the kept points reach as low and as high as all of them.
    const auto column = [&](Date t) {
        // The last point lies exactly at the end, where the division gives 1 and so column 500;
        // the bound puts it into the last column, 499.
        return std::min(static_cast<int>((t - start) / (end - start) * 500), 499);
    };
    // The starting values lie far outside the data, so a column's first point replaces them. A
    // column that lost all its points would keep them and fail the comparison.
    std::vector<double> lows(500, 1e9), highs(500, -1e9), keptLows(500, 1e9), keptHighs(500, -1e9);
    for (const auto& p : week) {
        lows[column(p.t)] = std::min(lows[column(p.t)], p.value);
        highs[column(p.t)] = std::max(highs[column(p.t)], p.value);
    }
    for (const auto& p : kept) {
        keptLows[column(p.t)] = std::min(keptLows[column(p.t)], p.value);
        keptHighs[column(p.t)] = std::max(keptHighs[column(p.t)], p.value);
    }
    EXPECT_EQ(keptLows, lows);
    EXPECT_EQ(keptHighs, highs);

    // Few points, or no width to speak of: every point.
    const std::vector<ChartPoint> few(week.begin(), week.begin() + 40);
    // Forty points are no more than four for each of ten columns, so there is nothing to thin.
    EXPECT_EQ(columnExtremes(few, start, end, 10), few);
    EXPECT_EQ(columnExtremes(week, start, end, 0).size(), week.size());
    // With the start as the end there is no time span to divide into columns.
    EXPECT_EQ(columnExtremes(week, start, start, 500).size(), week.size());
}

using ChartWindowTest = HistoryStoreFixture;

TEST_F(ChartWindowTest, TheWindowOfEachRange) {
    auto store = makeStore();
    // Four hours a minute apart on battery, a 30-minute gap asleep, then an hour on the adapter.
    recordRun(*store, 240, 60, 90, 0);
    // The next run's first sample comes 1800 seconds after the last one of the first run; the
    // expected times count on it.
    clock->advance(1800);
    recordRun(*store, 60, 60, 40, 0, true);
    const Date now = clock->now();

    struct Case {
        const char* name;
        // How many seconds to go back from now, not a point in time.
        double since;
        std::size_t count;
        Date first;
    };
    // Going back from now, the second run covers 59 minutes with 60 samples, and the first run
    // ends 1800 seconds before it, at 5340 seconds. Three hours are 10800 seconds, so 5460 seconds
    // of the first run fall inside: 91 steps and thus 92 samples, 152 with the second run. Twelve
    // hours take in all 240 and 60.
    const std::vector<Case> cases = {
        {"the last 3 hours: across the gap", window(ChartRange::h3), 152, now - 3 * 3600},
        {"everything within 12 hours", window(ChartRange::h12), 300, now - 59 * 60 - 1800 - 239 * 60},
        {"a cut-off exactly on a sample keeps it", 59 * 60, 60, now - 59 * 60},
        {"a cut-off a second after it drops it", 59 * 60 - 1, 59, now - 58 * 60},
        {"a cut-off inside the gap starts after it", 59 * 60 + 900, 60, now - 59 * 60},
    };
    for (const auto& c : cases) {
        const auto samples = store->samples(c.since);
        EXPECT_EQ(samples.size(), c.count) << c.name;
        // This has to stop the test, as front and back may not be called on an empty list.
        ASSERT_FALSE(samples.empty()) << c.name;
        EXPECT_EQ(samples.front().t, c.first) << c.name;
        EXPECT_EQ(samples.back().t, now) << c.name;
        EXPECT_EQ(ChartWindow::of(samples), (ChartWindow{c.count, c.first, now})) << c.name;
    }

    // Past the week nothing is left; an empty window is the empty key.
    clock->advance(HistoryStore::keptSeconds + 1);
    // Nothing was recorded after the clock moved, so even the newest sample is a second older than
    // the store keeps.
    EXPECT_TRUE(store->samples(window(ChartRange::d7)).empty());
    EXPECT_EQ(ChartWindow::of(store->samples(window(ChartRange::d7))), ChartWindow{});
}

}  // namespace
}  // namespace halvex
