/*
 * Tests the analytics screen on a model and a history store that share one hand-moved clock.
 * Samples go into the store through record(), while live readings go through the model, and the
 * pane draws the chart from the first and the cards from the second. The tests cover the empty
 * state, the time window, the drain rate, the accessible name and, through the chartBuilds()
 * count, that the chart is rebuilt only when needed. After a change in the store or the model,
 * sync() has to run before the pane is read. The last test uses the whole popover to follow a
 * health report to the screen.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <cmath>

#include "Halvex/History/HistoryStore.h"
#include "HalvexUI/Analytics/AnalyticsPane.h"
#include "HalvexUI/Analytics/CardBar.h"
#include "HalvexUI/Analytics/CardRow.h"
#include "HalvexUI/Analytics/DetailsCard.h"
#include "HalvexUI/Analytics/HealthCard.h"
#include "HalvexUI/Analytics/HealthGauge.h"
#include "HalvexUI/Analytics/RangeMenuButton.h"
#include "HalvexUI/Charts/HistoryChartView.h"
#include "HalvexUI/Popover/SubPane.h"
#include "HalvexUI/Popover/TextLine.h"
#include "HalvexUI/Views/MetricButton.h"
#include "PaneOnModel.h"
#include "PopoverFixture.h"

namespace halvex {
namespace {

// Rounds down to midnight UTC, so day boundaries in the store are the same in every time zone the
// tests run in. For example, 90000 seconds becomes 86400.
Date utcDay(Date date) {
    return Date::fromUnix(std::floor(date.unixTime() / 86400) * 86400);
}

// The timestamp is the same in each reading, so the spacing of the samples comes from the store's
// clock and not from the reading. Battery power is positive on the adapter and negative on
// battery.
BatterySnapshot historyReading(int percentage, bool plugged) {
    BatterySnapshot s;
    s.percentage = percentage;
    s.isPluggedIn = plugged;
    s.isCharging = plugged;
    s.batteryPowerWatts = plugged ? 20 : -8;
    s.systemPowerWatts = 8;
    s.temperatureCelsius = 31;
    s.timestamp = Date{1};
    return s;
}

class AnalyticsPaneTest : public test::PaneOnModel {
protected:
    // Opens the pane on what the store holds at that moment, so tests call record() first when the
    // chart should be there from the start.
    AnalyticsPane* open(ChartMetric metric = ChartMetric::charge, ChartRange range = ChartRange::h12) {
        return host(new AnalyticsPane({model(), store, std::nullopt, metric, range}));
    }
    /// Records `count` readings a minute apart, from `start` down by `step` each.
    void record(int count, int start, int step, bool plugged = false) {
        // The clock moves between readings but not after the last one, so the newest sample sits
        // at the present time and N readings span N - 1 minutes. Two calls in a row need a clock
        // move in between, or the second starts at the same minute the first ended.
        for (int index = 0; index < count; ++index) {
            if (index > 0) clock->advance(60);
            store->record(historyReading(start - index * step, plugged));
        }
    }

    // Uses the fixture's own clock, so advancing it ages the recorded samples and moves them out
    // of the chart's window.
    std::shared_ptr<HistoryStore> store =
        std::make_shared<HistoryStore>(folder.file("history.json"), clock, utcDay);
};

TEST_F(AnalyticsPaneTest, AnEmptyHistoryOrOneSampleShowsTheEmptyText) {
    // The store lives across both passes: the first adds nothing and the second adds one sample,
    // still one short of the two a chart needs.
    for (const int samples : {0, 1}) {
        record(samples, 80, 0);
        AnalyticsPane* pane = open();
        EXPECT_FALSE(pane->showsChart()) << samples;
        EXPECT_TRUE(pane->chartView().isHidden()) << samples;
        EXPECT_FALSE(pane->emptyLabel().isHidden()) << samples;
        EXPECT_EQ(pane->emptyLabel().text().toStdString(), "Samples are recorded every minute.");
        EXPECT_GE(pane->emptyLabel().height(), 120);
        EXPECT_TRUE(pane->rangeText().isHidden()) << samples;
        EXPECT_TRUE(pane->drainText().isHidden()) << samples;
        EXPECT_EQ(pane->chartBuilds(), 0);
        // Each pass opens a new pane, so the old one is removed before the next.
        delete pane;
    }
}

TEST_F(AnalyticsPaneTest, TwoSamplesDrawTheChartAndTheRange) {
    record(2, 80, 1);
    AnalyticsPane* pane = open();
    EXPECT_TRUE(pane->showsChart());
    EXPECT_FALSE(pane->chartView().isHidden());
    EXPECT_TRUE(pane->emptyLabel().isHidden());
    EXPECT_EQ(pane->chartView().height(), 120);
    EXPECT_EQ(pane->rangeText().text().toStdString(), "Range 79\u201380%");
    EXPECT_FALSE(pane->rangeText().isHidden());
    EXPECT_TRUE(pane->drainText().isHidden()) << "two minutes are no rate";
    // The model's limit (on at 80) is the dashed rule.
    EXPECT_EQ(pane->chartView().chart().rule, (ChartRule{RuleRole::limit, 80}));
}

TEST_F(AnalyticsPaneTest, OpensOnChargeOverTwelveHours) {
    AnalyticsPane* pane = open();
    EXPECT_TRUE(pane->metricButton(ChartMetric::charge).chosen());
    EXPECT_FALSE(pane->metricButton(ChartMetric::power).chosen());
    EXPECT_FALSE(pane->metricButton(ChartMetric::temperature).chosen());
    EXPECT_EQ(pane->metricButton(ChartMetric::temperature).text().toStdString(), "Temp");
    EXPECT_EQ(pane->rangeMenu().text().toStdString(), "12H");
    ASSERT_EQ(pane->rangeMenu().menu().actions().size(), 4);
    std::vector<std::string> items;
    for (QAction* action : pane->rangeMenu().menu().actions()) items.push_back(action->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"3H", "12H", "24H", "7D"}));
}

TEST_F(AnalyticsPaneTest, TheChartReadsAsOneChartNamedByWhatItDrawsOverWhichTime) {
    // Two samples are the fewest that bring up the chart, whose name is read below.
    record(2, 80, 1);
    struct Case {
        ChartMetric metric;
        ChartRange range;
        const char* name;
    };
    for (const Case& shown : {Case{ChartMetric::charge, ChartRange::h12, "Charge chart, 12H"},
                              Case{ChartMetric::power, ChartRange::d7, "Power chart, 7D"},
                              Case{ChartMetric::temperature, ChartRange::h3, "Temp chart, 3H"}}) {
        AnalyticsPane* pane = open(shown.metric, shown.range);
        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&pane->chartView());
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->role(), QAccessible::Chart) << shown.name;
        EXPECT_EQ(chart->text(QAccessible::Name).toStdString(), shown.name);
        // A child count of 0 keeps a screen reader from stepping into parts of the drawing.
        EXPECT_EQ(chart->childCount(), 0) << "the drawing is one element";
        delete pane;
    }
    // Another metric chosen on screen renames it.
    AnalyticsPane* pane = open();
    pane->metricButton(ChartMetric::power).click();
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(&pane->chartView())->text(QAccessible::Name).toStdString(),
        "Power chart, 12H");
}

TEST_F(AnalyticsPaneTest, TheChartIsRebuiltOnlyWhenWhatItShowsChanged) {
    // The chartBuilds() count below is cumulative: each step states the total so far, so adding or
    // moving a step shifts the numbers after it.
    record(30, 80, 1);
    AnalyticsPane* pane = open();
    ASSERT_EQ(pane->chartBuilds(), 1);

    // New readings without a new sample: the cards follow, the chart stays.
    BatterySnapshot reading = this->reading(60, false);
    reading.voltageVolts = 11.8;
    reading.amperageAmps = -0.75;
    // Goes to the model alone. The store gains no sample, so only the cards have anything new to
    // show.
    publishReading(reading);
    sync();
    EXPECT_EQ(pane->detailsCard().row(0).value().toStdString(), "11.80 V \u00B7 -0.75 A");
    EXPECT_EQ(pane->chartBuilds(), 1);

    pane->metricButton(ChartMetric::power).click();
    EXPECT_EQ(pane->metric(), ChartMetric::power);
    EXPECT_TRUE(pane->metricButton(ChartMetric::power).chosen());
    EXPECT_FALSE(pane->metricButton(ChartMetric::charge).chosen());
    EXPECT_EQ(pane->chartBuilds(), 2);
    EXPECT_EQ(pane->chartView().chart().series.size(), 2u);
    // Choosing the metric that is already shown must cost no rebuild.
    pane->metricButton(ChartMetric::power).click();
    EXPECT_EQ(pane->chartBuilds(), 2);

    pane->rangeMenu().item(3).trigger();
    EXPECT_EQ(pane->range(), ChartRange::d7);
    EXPECT_EQ(pane->rangeMenu().text().toStdString(), "7D");
    EXPECT_EQ(pane->chartBuilds(), 3);

    // A new sample in the store.
    clock->advance(60);
    // The pane must notice the new sample by itself; with the 30 from the start, the seven-day
    // window then holds 31.
    store->record(historyReading(50, false));
    sync();
    EXPECT_EQ(pane->chartBuilds(), 4);
    EXPECT_EQ(pane->windowSamples().size(), 31u);

    // The limit matters to the charge chart.
    pane->setMetric(ChartMetric::charge);
    ASSERT_EQ(pane->chartBuilds(), 5);
    // The limit is drawn as a rule on the charge chart, so moving it to 70 is a change to the
    // drawing even though no sample is new. Turning the limit off below removes the rule, which is
    // one more rebuild.
    changeSettings([](AppSettings& s) { s.policy.upperLimit = 70; });
    sync();
    EXPECT_EQ(pane->chartBuilds(), 6);
    EXPECT_EQ(pane->chartView().chart().rule, (ChartRule{RuleRole::limit, 70}));
    changeSettings([](AppSettings& s) { s.policy.limitEnabled = false; });
    sync();
    EXPECT_EQ(pane->chartBuilds(), 7);
    EXPECT_FALSE(pane->chartView().chart().rule);
}

TEST_F(AnalyticsPaneTest, TheRangeWidensTheWindowAndChangesTheLabels) {
    // A day and a half ago, then the last hour.
    record(20, 90, 1);
    // This gap puts the first 20 samples outside three hours but well within seven days. The 61
    // samples after it span one hour, so the windows hold 61 and 81. The early samples fall from
    // 90 to 71, which is why the wide range reads 70 to 90.
    clock->advance(36 * 3600);
    record(61, 70, 0);
    AnalyticsPane* pane = open(ChartMetric::charge, ChartRange::h3);
    EXPECT_EQ(pane->windowSamples().size(), 61u);
    EXPECT_EQ(pane->rangeText().text().toStdString(), "Range 70\u201370%");
    for (const auto& mark : pane->chartView().chart().time.marks) EXPECT_EQ(mark.label.size(), 5u);

    pane->setRange(ChartRange::d7);
    EXPECT_EQ(pane->windowSamples().size(), 81u);
    EXPECT_EQ(pane->rangeText().text().toStdString(), "Range 70\u201390%");
    // Without this check an empty list of marks would pass the loop below unnoticed.
    ASSERT_FALSE(pane->chartView().chart().time.marks.empty());
    for (const auto& mark : pane->chartView().chart().time.marks) {
        // The samples span a little over 37 hours and so touch at most three calendar days; the
        // names follow from where the fixture's clock starts.
        EXPECT_TRUE(mark.label == "Wed" || mark.label == "Thu" || mark.label == "Fri") << mark.label;
    }
    pane->setRange(ChartRange::h3);
    EXPECT_EQ(pane->windowSamples().size(), 61u);
}

TEST_F(AnalyticsPaneTest, TheDrainIsOverTheLastSixHours) {
    // 30 minutes on battery, a percent a minute: 29 % over 29 minutes.
    record(30, 90, 1);
    AnalyticsPane* pane = open(ChartMetric::charge, ChartRange::h3);
    EXPECT_EQ(pane->drainText().text().toStdString(), "Drain 60.0%/h");
    EXPECT_FALSE(pane->drainText().isHidden());
    // On the adapter since: the same stretch still counts; seven hours on, it no longer does.
    clock->advance(7 * 3600);
    // The battery samples are now over seven hours old, past the six hours the drain looks back.
    // The two new ones are on the adapter and add no drain, so the text has to go. They are also
    // alone in the three-hour window, hence the range of 60 to 60.
    record(2, 60, 0, true);
    sync();
    EXPECT_TRUE(pane->drainText().isHidden());
    EXPECT_EQ(pane->rangeText().text().toStdString(), "Range 60\u201360%");
}

TEST_F(AnalyticsPaneTest, TheCardsFollowTheReadingAndTheSystemsReport) {
    // The local variable hides the fixture's method of the same name, so the call needs this->.
    BatterySnapshot reading = this->reading(64, true, true);
    reading.healthPercent = 83.6;
    reading.cycleCount = 214;
    reading.adapterWatts = 96;
    publishReading(reading);
    AnalyticsPane* pane = open();
    // With no report yet, the gauge falls back to the battery's own 83.6, rounded to 84. The
    // report set below replaces it with 87.
    EXPECT_EQ(pane->healthCard().gauge().centre().toStdString(), "84");
    EXPECT_EQ(pane->healthCard().condition().text().toStdString(), "");
    EXPECT_EQ(pane->detailsCard().row(3).value().toStdString(), "96 W");

    // The report's count of 300 differs from the battery's 214 on purpose, so the cycles check can
    // tell which of the two is shown.
    pane->setMacOSHealth(MacOSHealthInfo{87, "Normal", 300});
    EXPECT_EQ(pane->healthCard().gauge().centre().toStdString(), "87");
    EXPECT_EQ(pane->healthCard().condition().text().toStdString(), "Normal");
    EXPECT_EQ(pane->healthCard().cycles().value().toStdString(), "214 / 1000")
        << "the battery's count, not the report's";
}

using AnalyticsOnPopoverTest = test::PopoverFixture;

TEST_F(AnalyticsOnPopoverTest, AHealthReportThatArrivesWhileTheScreenIsShownReachesIt) {
    view().go(PopoverRoute::analytics);
    update();
    // The cast gives null if the popover shows another screen, so the ASSERT below must come
    // before the pane is used.
    auto* pane = qobject_cast<AnalyticsPane*>(view().subPane().screen());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->macOSHealth(), std::nullopt);
    // The dashboard reads the report each time it comes on screen.
    *health = MacOSHealthInfo{91, "Normal", 12};
    view().show();
    // The report arrives through the event loop some time after show(), so the test pumps events
    // until the pane has it.
    ASSERT_TRUE(processEventsUntil([&] { return pane->macOSHealth().has_value(); }));
    EXPECT_EQ(pane->macOSHealth()->maximumCapacityPercent, 91);
    EXPECT_EQ(pane->healthCard().gauge().centre().toStdString(), "91");
    view().hide();
}

}  // namespace
}  // namespace halvex
