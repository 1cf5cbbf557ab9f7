/*
 * Covers the path from a battery reading to the moving dashes of the power flow picture.
 * PowerFlowFigures::from turns a snapshot into texts, tints and line states; PowerFlowView hands
 * those to its two FlowLine widgets, which move while their flow is active and the view is shown.
 * The dash position and frame interval are checked as plain functions of time and screen scale, so
 * those tests wait for no real time. LineFrames is checked last, on its own, as the keeper of one
 * interval shared by several lines.
 */
#include <gtest/gtest.h>

#include <functional>

#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Views/FlowLine.h"
#include "HalvexUI/Views/LineFrames.h"
#include "HalvexUI/Views/PowerFlowView.h"
#include "Support/App/PowerReading.h"

namespace halvex {
namespace {

using test::powerReading;

TEST(PowerFlow, NodesAndLinesForReadings) {
    // The expected text uses the true minus sign, U+2212, so a hyphen in the figure would fail the
    // comparison.
    const QString minus = QString(QChar(0x2212));
    // Rows sit on both sides of the rounding and idle limits. With 9.99 W in and 0.05 W to the
    // battery, the adapter rounds to "10.0 W" and the system gets 9.94 W, shown as "9.9 W". When
    // charging takes 30 W of a 25 W input, the difference of -5 is shown as "0.0 W". In the last
    // row the system figure follows the reading's own 11.0, as 12.4 - 0.1 would have shown "12 W".
    const struct {
        const char* what;
        BatterySnapshot snapshot;
        const char* adapter;
        FlowTint adapterTint;
        QString system;
        QString battery;
        const char* batterySymbol;
        FlowTint batteryTint;
        bool firstMoves, secondMoves, secondReversed;
    } cases[] = {
        {"on battery", powerReading(false, 20, -7.5), "—", FlowTint::secondary, "7.5 W", minus + "7.5 W",
         "battery.75", FlowTint::orange, false, true, true},
        {"plugged, no input", powerReading(true, std::nullopt, 0), "Idle", FlowTint::blue, "0.0 W", "Idle",
         "battery.75", FlowTint::secondary, false, false, false},
        {"plugged, tiny input", powerReading(true, 0.05, 0), "Idle", FlowTint::blue, "0.0 W", "Idle",
         "battery.75", FlowTint::secondary, false, false, false},
        {"input shown but still", powerReading(true, 0.08, 0), "0.1 W", FlowTint::blue, "0.1 W", "Idle",
         "battery.75", FlowTint::secondary, false, false, false},
        {"charging", powerReading(true, 25, 30), "25 W", FlowTint::blue, "0.0 W", "+30 W", "battery.100.bolt",
         FlowTint::green, true, true, false},
        {"just under ten", powerReading(true, 9.99, 0.05), "10.0 W", FlowTint::blue, "9.9 W", "Idle",
         "battery.75", FlowTint::secondary, true, false, false},
        {"battery at 0.1 W", powerReading(true, 12.4, 0.1, 11.0), "12 W", FlowTint::blue, "11 W", "Idle",
         "battery.100.bolt", FlowTint::secondary, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = PowerFlowFigures::from(c.snapshot);
        EXPECT_EQ(f.adapter.value.toStdString(), c.adapter);
        EXPECT_EQ(f.adapter.tint, c.adapterTint);
        EXPECT_EQ(f.system.value.toStdString(), c.system.toStdString());
        EXPECT_EQ(f.battery.value.toStdString(), c.battery.toStdString());
        EXPECT_STREQ(f.battery.symbol, c.batterySymbol);
        EXPECT_EQ(f.battery.tint, c.batteryTint);
        EXPECT_EQ(f.adapterToSystem.active, c.firstMoves);
        EXPECT_FALSE(f.adapterToSystem.reversed);
        // This line can run both ways: at -7.5 W the battery feeds the system, so it is active and
        // reversed, while charging at 30 W leaves it active and forwards.
        EXPECT_EQ(f.systemToBattery.active, c.secondMoves);
        EXPECT_EQ(f.systemToBattery.reversed, c.secondReversed);
    }
}

TEST(PowerFlow, AdapterCutDrawsTheSameDiagram) {
    PowerFlowView a, b;
    // The two views get the same reading and differ just in the second argument, so equal figures
    // show that this flag does not change the picture.
    a.setSnapshot(powerReading(true, 25, 5), true);
    b.setSnapshot(powerReading(true, 25, 5), false);
    EXPECT_EQ(a.figures(), b.figures());
}

TEST(PowerFlow, DashesTravelFourteenPointsASecond) {
    EXPECT_DOUBLE_EQ(FlowLine::dashPhase(0, false), 0);
    // Forwards the phase falls by 14 per second, within one 8-point period.
    EXPECT_NEAR(FlowLine::dashPhase(0.5, false), 1, 1e-9);  // -7 ≡ 1
    // Reversed, half a second adds 7, which already lies within the 8-point period.
    EXPECT_NEAR(FlowLine::dashPhase(0.5, true), 7, 1e-9);
    // After 1e9 seconds the dashes have travelled 14e9 points, a whole number of periods, so the
    // phase is again 7. The tolerance is wider because doubles near 1.4e10 are about 2e-6 apart.
    EXPECT_NEAR(FlowLine::dashPhase(1e9 + 0.5, true), 7, 1e-3);
    // A frame whenever the dashes have moved a device pixel, and no sooner.
    EXPECT_EQ(FlowLine::frameIntervalMs(1), 71);
    // At 14 points a second one pixel takes 1000 / 14 = 71.4 ms at 1x and 1000 / 28 = 35.7 ms at
    // 2x; both are cut to whole milliseconds. A scale of 0 gives the 1x interval.
    EXPECT_EQ(FlowLine::frameIntervalMs(2), 35);
    EXPECT_EQ(FlowLine::frameIntervalMs(0), 71);
}

TEST(PowerFlow, ALineRepaintsOnlyItsStrip) {
    PowerFlowView view;
    view.resize(300, 70);
    const QRect strip = view.adapterLine().lineStrip();
    EXPECT_EQ(strip.width(), view.adapterLine().width());
    EXPECT_LE(strip.height(), 8);
    // The strip must stay under a quarter of the widget's height, so a moving dash does not
    // repaint the whole line widget.
    EXPECT_LT(strip.height() * 4, view.adapterLine().height());
}

TEST(PowerFlow, LinesAnimateOnlyWhileActiveAndShown) {
    PowerFlowView view;
    view.resize(300, 70);
    view.setSnapshot(powerReading(true, 25, -3), false);
    // The flow is active but the view has not been shown yet, so nothing may move.
    EXPECT_FALSE(view.adapterLine().animating());
    view.show();
    EXPECT_TRUE(view.adapterLine().animating());
    EXPECT_TRUE(view.batteryLine().animating());
    EXPECT_EQ(view.batteryLine().color(), Palette::orange());
    // Losing the adapter stops the first line alone; the battery still discharges at 3 W, so the
    // second keeps moving until the view is hidden.
    view.setSnapshot(powerReading(false, std::nullopt, -3), false);
    EXPECT_FALSE(view.adapterLine().animating());
    EXPECT_TRUE(view.batteryLine().animating());
    view.hide();
    EXPECT_FALSE(view.batteryLine().animating());
}

TEST(PowerFlow, TheSharedTimerKeepsThePaceOfTheQuickestLineStillMoving) {
    // Lines on screens of different sharpness step at different paces (71 ms at 1x, 35 ms at 2x).
    const int plain = FlowLine::frameIntervalMs(1), sharp = FlowLine::frameIntervalMs(2);
    FlowLine first, second, third;
    LineFrames frames;
    EXPECT_EQ(frames.intervalMs(), 0);
    struct Step {
        const char* what;
        std::function<void()> act;
        int interval;
    };
    // The steps run in order on one LineFrames, each building on the state the last one left.
    // Adding a line a second time must replace its pace: if the 35 ms entry of the first line
    // stayed behind, "and back" would not return to 71 ms.
    const Step steps[] = {
        {"a plain line starts", [&] { frames.add(&first, plain); }, plain},
        {"a sharp line joins", [&] { frames.add(&second, sharp); }, sharp},
        {"another plain line joins", [&] { frames.add(&third, plain); }, sharp},
        {"the sharp line leaves", [&] { frames.remove(&second); }, plain},
        {"a plain line moves to a sharp screen", [&] { frames.add(&first, sharp); }, sharp},
        {"and back", [&] { frames.add(&first, plain); }, plain},
        {"one plain line leaves", [&] { frames.remove(&first); }, plain},
        {"the last line leaves", [&] { frames.remove(&third); }, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(frames.intervalMs(), step.interval) << step.what;
    }
    EXPECT_FALSE(frames.contains(&first) || frames.contains(&second) || frames.contains(&third));
}

}  // namespace
}  // namespace halvex
