/*
 * Exercises a process row from sampled figures to signals and limits, with a scripted process
 * table, signal sender, throttler and clock. Destructive buttons take two clicks: the first arms a
 * Confirmation, the second acts, and an unused arming runs out on the scripted clock. Quits and
 * limits are tied to the process as it was sampled, so a reused pid must not be hit. The memory
 * and CPU lists show the same rows with different controls, which is why several tests switch the
 * sort order midway.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTextDocument>
#include <csignal>

#include "EnergyScreenFixture.h"
#include "Halvex/Energy/Confirmation.h"
#include "Halvex/Energy/EnergyFormat.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/LimitBadge.h"
#include "HalvexUI/Energy/LimitEditor.h"
#include "HalvexUI/Energy/ProcessRowHeader.h"
#include "HalvexUI/Energy/QuickQuitButton.h"
#include "HalvexUI/Energy/RowExpansion.h"
#include "HalvexUI/Energy/UsageChart.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex::test {
namespace {

class ProcessRowTest : public EnergyScreen {
protected:
    // Each test starts with two sampled processes, so rows for pids 10 and 11 exist before the
    // body runs.
    ProcessRowTest() {
        addProcess(10, "editor");
        addProcess(11, "tool");
        startSampling();
        sample({{10, 1}, {11, 0.5}});
    }
    // Looks the row up anew on each call, so a test does not hold on to a row across a change of
    // sort order. The pid must be listed, since the pointer is dereferenced unchecked.
    ProcessRow& row(Pid pid) { return *pane().row(pid); }
    // This toggles: a second call for the same pid closes the row again, and several tests use it
    // that way.
    void open(Pid pid) {
        pane().toggle(pid);
        sync();
    }
    /// Moves the clock on and runs what fell due on the main queue.
    void wait(double seconds) {
        clock->advance(seconds);
        sync();
    }
    // Publishes a limit as the throttler would report it, without going through the row's editor.
    // The published list holds just this entry, and its name is "editor" whatever the pid.
    void limit(Pid pid, ThrottleSpec spec) {
        ActiveLimit limit;
        limit.id = ActiveLimit::manualId(pid);
        limit.name = "editor";
        limit.spec = spec;
        limit.roots = {pid};
        throttler->publish({limit});
        sync();
    }
};

TEST_F(ProcessRowTest, ForceWaitsThreeSecondsForItsConfirmation) {
    open(10);
    ActionPill* force = row(10).details().forceButton();
    force->click();
    EXPECT_TRUE(row(10).confirmForce());
    EXPECT_EQ(force->text().toStdString(), "Confirm");
    EXPECT_TRUE(force->prominent());
    // The two waits straddle the limit: at 2.9 s the button is still armed, and at 3.1 s it has
    // fallen back to "Force".
    wait(2.9);
    EXPECT_TRUE(row(10).confirmForce());
    wait(0.2);
    EXPECT_FALSE(row(10).confirmForce());
    EXPECT_EQ(force->text().toStdString(), "Force");
    EXPECT_TRUE(signals.sent().empty()) << "nothing quit";

    force->click();
    wait(1);
    // The second click comes 1 s after the first, inside the three seconds, so it acts. The limit
    // is released as well as the process killed.
    force->click();
    EXPECT_EQ(throttler->released, (std::vector<Pid>{10})) << "the limit goes first";
    EXPECT_EQ(signals.receivers(SIGKILL), (std::vector<Pid>{10}));
    EXPECT_FALSE(row(10).confirmForce());
}

TEST_F(ProcessRowTest, AnOlderResetNeverEndsANewerConfirmation) {
    int changes = 0;
    // Timeline: armed at 0 s and due at 3, disarmed at 1, armed again at 2 and due at 5. At 3.5 s
    // the first reset has come due but must be ignored; at 5.1 s the second one ends the arming.
    // The callback counts that expiry alone, not the calls to arm and disarm.
    Confirmation confirmation(mainQueue, [&changes] { ++changes; });
    confirmation.arm();
    wait(1);
    confirmation.disarm();  // confirmed
    wait(1);
    confirmation.arm();
    wait(1.5);  // the first arming's reset has fallen due by now
    EXPECT_TRUE(confirmation.armed());
    EXPECT_EQ(changes, 0);
    wait(1.6);
    EXPECT_FALSE(confirmation.armed());
    EXPECT_EQ(changes, 1);
}

TEST_F(ProcessRowTest, QuickQuitOnlyInTheMemoryListAndArmedFirst) {
    // isHidden reports the button's own flag, so the result does not depend on whether the window
    // is on screen.
    EXPECT_TRUE(row(10).header().quickQuit()->isHidden());
    pane().chooseSort(ProcessSort::memory);
    sync();
    QuickQuitButton* quit = row(10).header().quickQuit();
    EXPECT_FALSE(quit->isHidden());
    // The expected tip goes through Qt's plain text conversion, so characters in a process name
    // that look like markup are shown as typed.
    EXPECT_EQ(toolTipText(*quit), Qt::convertFromPlainText("Quit editor"));
    quit->click();
    EXPECT_TRUE(quit->armed());
    EXPECT_EQ(quit->text().toStdString(), "Quit");
    EXPECT_TRUE(signals.sent().empty());
    quit->click();
    // A normal quit sends SIGTERM, which a process can handle; Force sends SIGKILL, which it
    // cannot.
    EXPECT_EQ(signals.receivers(SIGTERM), (std::vector<Pid>{10}));
    EXPECT_FALSE(quit->armed());
}

TEST_F(ProcessRowTest, ARefusedQuitIsToldInItsRowUntilTheNextAction) {
    const std::string refusal = "tool belongs to another user or to macOS, so Halvex can't stop it.";
    open(11);
    // The scripted sender answers EPERM for pid 11, the error the system gives when a process
    // belongs to someone else.
    signals.failWith(11, EPERM);
    row(11).details().quitButton()->click();
    EXPECT_EQ(row(11).details().refusalText().toStdString(), refusal);
    EXPECT_FALSE(model().errorMessage.get()) << "told where it happened, not on the home screen";
    const Announcement* told = Announcement::of(window);
    ASSERT_NE(told, nullptr) << "a screen reader was not told";
    EXPECT_EQ(told->accessibleName().toStdString(), refusal);
    // Pressing Limit counts as the next action, so the old refusal is cleared even though it
    // concerned quitting.
    row(11).pressLimit();
    EXPECT_TRUE(row(11).details().refusalText().isEmpty());
    open(11);

    // A closed row tells it under its name, in place of its figures.
    pane().chooseSort(ProcessSort::memory);
    sync();
    QuickQuitButton* quit = row(11).header().quickQuit();
    quit->click();
    quit->click();
    EXPECT_EQ(row(11).header().subtitleText().toStdString(), refusal);
    // After the failed quit the button is no longer armed, so this third click just arms it again.
    // That already counts as a new action and brings the figures back.
    quit->click();
    EXPECT_NE(row(11).header().subtitleText().toStdString(), refusal);
}

// The row's pid is up to two seconds old at the click; a process that took it over
// since is not the one the user saw, and nothing is sent to it or limited.
TEST_F(ProcessRowTest, APidReusedBetweenTheSampleAndTheClickQuitsNothing) {
    open(10);
    EXPECT_EQ(row(10).input().process.started, 10'000u) << "the start time as sampled";
    // The newcomer enters the process table without a new sample, so the row still shows the
    // editor while pid 10 now belongs to a process with another start time.
    ScriptedProcess newcomer{.pid = 10, .ppid = 1, .started = 99'000};
    newcomer.path = "/usr/bin/newcomer";
    newcomer.name = "newcomer";
    energy->table().add(newcomer);

    // The ways to quit are tried in turn: Quit at once, then Force and the memory list's button
    // with two clicks each, so that a confirmed action is reached.
    row(10).details().quitButton()->click();
    row(10).details().forceButton()->click();
    row(10).details().forceButton()->click();
    pane().chooseSort(ProcessSort::memory);
    sync();
    row(10).header().quickQuit()->click();
    row(10).header().quickQuit()->click();
    EXPECT_TRUE(signals.sent().empty());

    pane().chooseSort(ProcessSort::cpu);
    sync();
    row(10).pressLimit();
    row(10).editor().select(ThrottleKind::cap);
    ASSERT_FALSE(throttler->applied.empty());
    // The limit request carries the sampled start time rather than the newcomer's 99'000, so the
    // receiver can tell that the pid has changed hands.
    EXPECT_EQ(throttler->applied.back().started, 10'000u) << "limited only while it is the sampled one";
}

TEST_F(ProcessRowTest, EditorOpensWithTheRowOnlyWhenLimitedOutsideMemory) {
    open(10);
    EXPECT_FALSE(row(10).editing());
    EXPECT_EQ(row(10).details().limitButton()->text().toStdString(), "Limit");
    // Closes the row, so that the limit is published while it is closed and the next open decides
    // afresh whether to show the editor.
    open(10);
    limit(10, {ThrottleKind::power, 50, 1500});
    open(10);
    EXPECT_TRUE(row(10).editing());
    EXPECT_FALSE(row(10).editor().isHidden());
    EXPECT_EQ(row(10).details().limitButton()->text().toStdString(), "1.5 W");
    EXPECT_FALSE(row(10).details().limitButton()->prominent()) << "prominent only while the editor is closed";
    EXPECT_TRUE(row(10).details().limitButton()->chevronTurned());
    EXPECT_EQ(row(10).header().badge()->look().text, "1.5 W");
    open(10);
    EXPECT_FALSE(row(10).editing());

    pane().chooseSort(ProcessSort::memory);
    open(10);
    EXPECT_FALSE(row(10).editing()) << "the memory list never opens the editor by itself";
    EXPECT_FALSE(row(10).details().limitButton()->isHidden()) << "but a limited row keeps its Limit button";
    row(10).pressLimit();
    EXPECT_TRUE(row(10).editing());
}

TEST_F(ProcessRowTest, DetailsShowFactsChartAndBar) {
    // With the sample from the constructor this makes four, and the chart's caption counts 2 s for
    // each, hence "last 8 s".
    for (int i = 0; i < 3; ++i) sample({{10, 1}, {11, 0.5}});
    open(10);
    // The clock moves past the opening animation, so the checks below see the row at rest.
    wait(RowExpansion::duration);
    const ProcessUsage& shown = row(10).input().process;
    const QStringList facts = row(10).details().facts();
    ASSERT_GE(facts.size(), 4);
    EXPECT_EQ(facts.mid(0, 4),
              (QStringList{"PID: 10", QString::fromStdString("Energy: " + EnergyFormat::watts(shown.watts)),
                           QString::fromStdString("CPU: " + EnergyFormat::percent(shown.cpuPercent)),
                           "Memory: 10 MB"}));
    // The fifth fact is there exactly when the model can estimate the battery drain per hour.
    EXPECT_EQ(facts.size() == 5, model().batteryPercentPerHour(shown.watts).has_value());
    EXPECT_FALSE(row(10).details().chart()->isHidden()) << "four samples";
    EXPECT_EQ(row(10).details().chart()->scale().caption, "Power, last 8 s");
    EXPECT_EQ(row(10).details().path()->text().toStdString(), "/usr/bin/editor");
    EXPECT_TRUE(row(10).details().busiest()->isHidden());
    EXPECT_FALSE(row(10).expansion().running());
    EXPECT_EQ(row(10).details().maximumHeight(), QWIDGETSIZE_MAX) << "no height cap left once open";
    // The top value fills the 34-point bar; zero still draws 3 points, and a value above the top,
    // 9 of 5, is held at 34.
    EXPECT_EQ(ProcessRowHeader::barWidth(5, 5), 34);
    EXPECT_EQ(ProcessRowHeader::barWidth(0, 5), 3);
    EXPECT_EQ(ProcessRowHeader::barWidth(9, 5), 34);
}

TEST_F(ProcessRowTest, AHeaderReadsWhatItShows) {
    ProcessRowHeader& header = row(10).header();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&header);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name).toStdString(), "editor");
    EXPECT_EQ(read->text(QAccessible::Description).toStdString(), "200% CPU, 10 MB, 2.0 W")
        << "the figures under the name and the metric beside it";
    // The same accessible interface is asked again after a new sample, so a description stored at
    // creation would fail here.
    sample({{10, 2}, {11, 0.5}});
    EXPECT_EQ(read->text(QAccessible::Description).toStdString(), "140% CPU, 10 MB, 1.4 W");
    EXPECT_TRUE(read->state().expandable);
    open(10);
    EXPECT_TRUE(read->state().expanded);
}

TEST(RowExpansionSpring, EasesFromZeroToOneWithoutLingering) {
    EXPECT_EQ(RowExpansion::progress(0), 0);
    // The tolerance admits 0.55 to 0.95: the shape of the curve is left open as long as it is well
    // under way by then.
    EXPECT_NEAR(RowExpansion::progress(0.15), 0.75, 0.2);
    EXPECT_GT(RowExpansion::progress(0.3), 0.95);
    EXPECT_LT(RowExpansion::progress(0.3), 1.02) << "a damped spring barely overshoots";
    // The end value is exact, so the last frame leaves no remainder from the spring.
    EXPECT_EQ(RowExpansion::progress(RowExpansion::duration), 1);
}

}  // namespace
}  // namespace halvex::test
