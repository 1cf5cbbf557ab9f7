/*
 * Checks the energy pane from sampled processes to what is on screen. The fixture feeds CPU loads
 * to the monitor, which sorts and publishes the busiest processes, and the pane turns them into
 * rows, a summary, a toolbar and a footer. Clicks run back from the pane to the monitor's sort and
 * grouping. Order matters when feeding: a process present at startSampling() is listed after one
 * sample, while one added later needs two, because its first read is only a baseline.
 */
#include <gtest/gtest.h>

#include <QTextDocument>

#include "EnergyScreenFixture.h"
#include "Halvex/Energy/EnergyFormat.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Energy/Dot.h"
#include "HalvexUI/Energy/EnergySummaryCard.h"
#include "HalvexUI/Energy/LinkButton.h"
#include "HalvexUI/Energy/LoadBar.h"
#include "HalvexUI/Views/MetricButton.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ToolTipText.h"
#include "PointerEvents.h"

namespace halvex::test {
namespace {

using EnergyPaneTest = EnergyScreen;

TEST_F(EnergyPaneTest, LoadingThenEmptyThenListing) {
    // Before the first sample the figure is a dash and not a zero, so that not knowing yet can't
    // be taken for no use.
    EXPECT_EQ(pane().face(), EnergyPane::Face::loading);
    EXPECT_EQ(pane().summary().value().toStdString(), "\u2013");
    EXPECT_EQ(pane().summary().detail().toStdString(), "");
    EXPECT_EQ(pane().summary().caption().toStdString(), "");
    EXPECT_NE(pane().summary().liveDot().color(), Palette::green());
    EXPECT_FALSE(pane().copyButton().isEnabled());
    // The tooltip is held as rich text, so the expected words go through the same conversion
    // before they are compared.
    EXPECT_EQ(toolTipText(pane().summary().liveDot()),
              Qt::convertFromPlainText("Updates every 2 seconds while this screen is open"));

    startSampling();
    // A sample without processes is still an answer: the pane leaves loading and the dot turns
    // green, but with no rows there is nothing to copy.
    sample({});
    EXPECT_EQ(pane().face(), EnergyPane::Face::empty);
    EXPECT_EQ(pane().emptyText().toStdString(), "Nothing is using noticeable energy.");
    EXPECT_EQ(pane().summary().liveDot().color(), Palette::green());
    EXPECT_FALSE(pane().copyButton().isEnabled());

    addProcess(10, "editor");
    addProcess(11, "tool");
    // The two processes are new to a monitor that is already sampling, so this round gives their
    // baseline and the next one their load.
    sample({{10, 1}, {11, 0.5}});
    sample({{10, 1}, {11, 0.5}});
    EXPECT_EQ(pane().face(), EnergyPane::Face::listing);
    EXPECT_EQ(shownPids(), (std::vector<Pid>{10, 11}));
    EXPECT_TRUE(pane().copyButton().isEnabled());
    // Compared with the monitor's own total in the same format, so the test fixes no figure in
    // watts.
    EXPECT_EQ(pane().summary().value().toStdString(), EnergyFormat::watts(monitor().totalWatts().get()));
    EXPECT_EQ(pane().summary().label().toStdString(), "CPU power");
}

TEST_F(EnergyPaneTest, RowsOfOneNameAreReadWithTheirProcessIds) {
    addProcess(10, "bash");
    addProcess(11, "editor");
    addProcess(12, "bash");
    startSampling();
    sample({{10, 0.3}, {11, 0.2}, {12, 0.1}});
    sample({{10, 0.3}, {11, 0.2}, {12, 0.1}});
    ASSERT_EQ(shownPids(), (std::vector<Pid>{10, 11, 12}));
    // Two rows read out as plain "bash" could not be told apart, so a shared name gets its process
    // id. The single editor keeps its bare name.
    const auto name = [this](Pid pid) { return pane().row(pid)->header().accessibleName().toStdString(); };
    EXPECT_EQ(name(10), "bash, process 10");
    EXPECT_EQ(name(11), "editor");
    EXPECT_EQ(name(12), "bash, process 12");
}

TEST_F(EnergyPaneTest, OpenRowKeepsTheOrderUntilClosedAndStaysWhileItsProcessLives) {
    for (const Pid pid : {10, 11, 12}) addProcess(pid, "p" + std::to_string(pid));
    startSampling();
    sample({{10, 0.3}, {11, 0.2}, {12, 0.1}});
    ASSERT_EQ(shownPids(), (std::vector<Pid>{10, 11, 12}));

    // Opening a row freezes the order as it stands, so the row being read does not move under the
    // pointer.
    pane().toggle(11);
    sync();
    EXPECT_TRUE(pane().row(11)->input().expanded);
    addProcess(13, "p13");
    sample({{10, 0.1}, {11, 0.1}, {12, 1.9}});  // the newcomer's first read is its baseline
    // By load 12 and 13 would now lead. Instead the frozen three keep their places and 13 goes to
    // the end.
    sample({{10, 0.1}, {11, 0.1}, {12, 1.9}, {13, 1.9}});
    EXPECT_EQ(shownPids(), (std::vector<Pid>{10, 11, 12, 13})) << "frozen, the newcomer after";

    // Five more busy processes push the open one, now idle, out of the eight published.
    for (const Pid pid : {14, 15, 16, 17, 18}) addProcess(pid, "p" + std::to_string(pid));
    // 11 is left out and so idles, while the eight processes named here fill all the published
    // places.
    const std::map<Pid, double> busy{{10, 0.1}, {12, 1.9}, {13, 1.9}, {14, 1},
                                     {15, 0.9}, {16, 0.8}, {17, 0.7}, {18, 0.6}};
    // One round would not do: the first gives the five newcomers no more than a baseline.
    for (int i = 0; i < 3; ++i) sample(busy);
    const auto& published = monitor().processes().get();
    // The check below proves something only if the published list is full and really lacks 11, so
    // both are asserted first.
    ASSERT_EQ(published.size(), 8u);
    ASSERT_TRUE(
        std::none_of(published.begin(), published.end(), [](const ProcessUsage& p) { return p.pid == 11; }));
    EXPECT_EQ(shownPids(), (std::vector<Pid>{10, 11, 12, 13, 14, 15, 16, 17, 18}))
        << "the open row keeps its place while its process lives";

    removeProcess(11);
    sample(busy);
    const auto shown = shownPids();
    EXPECT_EQ(std::find(shown.begin(), shown.end(), 11), shown.end()) << "gone with its process";
    // Only the row is gone; the order still remembers 11 as the open one until something resets
    // it.
    EXPECT_EQ(pane().order().expanded(), std::optional<Pid>(11));

    // Rows stand for something else after a change of grouping, so both the open row and the
    // frozen order are dropped.
    pane().switchGrouping();
    sync();
    EXPECT_EQ(pane().order().expanded(), std::nullopt);
    EXPECT_TRUE(pane().order().frozenOrder().empty());
}

TEST_F(EnergyPaneTest, MetricButtonsResortAndKeepTheRowOpen) {
    // The last argument is the memory footprint: 900 against 20 puts the idle process first by
    // memory and last by load.
    addProcess(10, "light", 900);
    addProcess(11, "busy", 20);
    startSampling();
    sample({{10, 0.1}, {11, 1}});
    EXPECT_EQ(shownPids(), (std::vector<Pid>{11, 10}));
    pane().toggle(11);
    // A chosen metric re-sorts even while a row is open, but unlike a change of grouping it leaves
    // that row open.
    click(pane().metricButton(ProcessSort::memory), QPointF(4, 4));
    sync();
    EXPECT_EQ(monitor().sort().get(), ProcessSort::memory);
    EXPECT_TRUE(pane().metricButton(ProcessSort::memory).chosen());
    EXPECT_FALSE(pane().metricButton(ProcessSort::energy).chosen());
    EXPECT_EQ(shownPids(), (std::vector<Pid>{10, 11}));
    EXPECT_TRUE(pane().row(11)->input().expanded);
    EXPECT_EQ(pane().summary().label().toStdString(), "memory footprint");
    EXPECT_EQ(pane().summary().detail().toStdString(), "of 16.0 GB installed");
}

TEST_F(EnergyPaneTest, ToolbarAndFooter) {
    // A bare bar in the name would split its cell in the copied table, so it has to come out
    // escaped.
    addProcess(10, "a|b");
    startSampling();
    sample({{10, 1}});
    EXPECT_EQ(
        toolTipText(pane().groupingButton()),
        Qt::convertFromPlainText("Showing each app with its helper processes added up. Click to list every "
                                 "process on its own."));
    EXPECT_EQ(pane().footerStatus().toStdString(), "Apps, helpers included");
    click(pane().groupingButton(), QPointF(13, 13));
    sync();
    EXPECT_EQ(monitor().grouping().get(), ProcessGrouping::processes);
    EXPECT_EQ(pane().footerStatus().toStdString(), "Every process on its own");
    EXPECT_EQ(toolTipText(pane().groupingButton()),
              Qt::convertFromPlainText(
                  "Showing every process on its own. Click to add helpers up under their app."));

    click(pane().copyButton(), QPointF(13, 13));
    ASSERT_TRUE(pasteboard->text);
    EXPECT_NE(pasteboard->text->find("| a\\|b | 10 |"), std::string::npos);

    ActiveLimit held;
    held.id = "pid:10";
    held.roots = {10};
    held.heldPercent = 20;
    // A copy with its own id. Both limits count as limited, but only the one with heldPercent
    // above zero counts as being slowed, hence 2 and 1.
    ActiveLimit calm = held;
    calm.id = "pid:11";
    calm.heldPercent = 0;
    throttler->publish({held, calm});
    sync();
    EXPECT_EQ(pane().footerStatus().toStdString(), "2 limited \u00b7 1 being slowed");

    EXPECT_EQ(pane().rulesButton().text().toStdString(), "Rules");
    // The button shows a count only once there are rules, and two rules with default contents are
    // enough for it.
    changeSettings([](AppSettings& s) {
        s.processRules.push_back(ProcessRule{});
        s.processRules.push_back(ProcessRule{});
    });
    sync();
    EXPECT_EQ(pane().rulesButton().text().toStdString(), "Rules (2)");
    click(pane().rulesButton(), QPointF(3, 3));
    EXPECT_EQ(rulesOpened, 1);
}

TEST_F(EnergyPaneTest, LoadBarFillNeverBelowFourPointsNorPastTheTrack) {
    // No load still shows a stub of 4 points. Half of 200 is 100, and 1.7 would give 340, so it is
    // cut to the track's 200.
    EXPECT_EQ(LoadBar::fillWidth(0, 200), 4);
    EXPECT_EQ(LoadBar::fillWidth(0.5, 200), 100);
    EXPECT_EQ(LoadBar::fillWidth(1.7, 200), 200);
}

}  // namespace
}  // namespace halvex::test
