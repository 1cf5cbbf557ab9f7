// The analytics screen over the history the real model records from the simulated laptop.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "EventLoopWait.h"
#include "Halvex/History/HistoryStore.h"
#include "Halvex/Model/StoredBatteryHistory.h"
#include "HalvexUI/Analytics/AnalyticsPane.h"
#include "HalvexUI/Charts/HistoryChartView.h"
#include "HalvexUI/Popover/TextLine.h"
#include "Support/App/AppModelOnLaptop.h"

namespace halvex {
namespace {

TEST(AnalyticsOnLaptopTest, ThreeHoursOfTheLaptopOnTheScreen) {
    test::AppModelOnLaptop rig([](AppSettings& s) { s.policy.upperLimit = 80; }, 1);
    rig.laptop.machine().setCharge(30);
    rig.laptop.machine().plug();
    const auto store = std::make_shared<HistoryStore>(rig.folder.file("history.json"),
                                                      rig.laptop.sharedClock(), startOfLocalDay);
    rig.history = std::make_shared<StoredBatteryHistory>(store);
    ASSERT_TRUE(rig.waitUntilServing());
    AppModel& model = rig.start();

    // An hour and a half on the adapter (up to the limit and held there), as long on battery.
    // The clock moves a minute at a time: the model's timers fire once per move, so it
    // ticks and records once a minute, a sample a minute.
    int lowest = 100;
    int highest = 0;
    const auto follow = [&](double seconds) {
        for (double passed = 0; passed < seconds; passed += 60) {
            rig.laptop.advance(60);
            rig.settle();
            lowest = std::min(lowest, model.snapshot.get().percentage);
            highest = std::max(highest, model.snapshot.get().percentage);
        }
    };
    follow(5400);
    rig.laptop.machine().unplug();
    follow(5400);
    ASSERT_LE(lowest, 32);
    ASSERT_GE(highest, 79);

    AnalyticsPane pane({model, store, std::nullopt, ChartMetric::charge, ChartRange::h3});
    processPostedEvents();
    EXPECT_NEAR(static_cast<double>(pane.windowSamples().size()), 180, 4);
    ASSERT_TRUE(pane.showsChart());
    const auto& charge = pane.chartView().chart().series.at(0).points;
    const auto [low, high] =
        std::minmax_element(charge.begin(), charge.end(),
                            [](const ChartPoint& a, const ChartPoint& b) { return a.value < b.value; });
    EXPECT_NEAR(low->value, lowest, 1);
    EXPECT_NEAR(high->value, highest, 1);
    EXPECT_EQ(pane.rangeText().text().toStdString(), "Range " + std::to_string(static_cast<int>(low->value)) +
                                                         "\u2013" +
                                                         std::to_string(static_cast<int>(high->value)) + "%");
    // The chart spans the samples, close to the three hours.
    EXPECT_NEAR(pane.chartView().chart().time.end - pane.chartView().chart().time.start, 3 * 3600, 180);
    // An hour and a half on battery is a drain to report.
    EXPECT_FALSE(pane.drainText().isHidden());
    rig.settle();
}

}  // namespace
}  // namespace halvex

#endif
