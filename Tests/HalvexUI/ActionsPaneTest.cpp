/*
 * Drives the actions screen, bound to a model over scripted hardware, and checks that its menus,
 * buttons and session row agree with the engine's mode. A test sets up hardware, settings or
 * battery, triggers a menu item or clicks a button, then calls sync() before it reads the engine
 * or the widgets again. The recurring rule is that a running session disables the three triggers
 * and shows its row, while a stopped or refused one does the reverse. The fixture builds the pane
 * on first use and keeps it for the rest of the test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <vector>

#include "HalvexUI/Popover/ActionsPaneBinding.h"
#include "HalvexUI/Popover/PillMenuButton.h"
#include "HalvexUI/Views/ActionRow.h"
#include "HalvexUI/Views/PillButton.h"
#include "PaneOnModel.h"
#include "PointerEvents.h"

namespace halvex::test {
namespace {

// Looks a target up by its percentage so that tests don't depend on menu positions: 50 gives index
// 3. A percentage that isn't on the list gives the list's size, which is no valid item, so pass
// only listed targets.
std::size_t indexOfTarget(int target) {
    const auto& targets = ActionsPane::dischargeTargets;
    return static_cast<std::size_t>(std::find(targets.begin(), targets.end(), target) - targets.begin());
}

class ActionsPaneTest : public PaneOnModel {
protected:
    // Created on the first call, which lets a test script the hardware or change the model before
    // the pane is bound. Later calls return the same pane, so changes after that test how it
    // follows the model.
    ActionsPane& pane() {
        if (!pane_) pane_ = host(boundActionsPane(model()));
        return *pane_;
    }
    EngineMode::Kind mode() { return model().engineState.get().mode.kind(); }
    /// Which triggers can be used: full charge, discharge, calibration.
    std::vector<bool> triggers() {
        return {pane().durationMenu().isEnabled(), pane().targetMenu().isEnabled(),
                pane().calibrateButton().isEnabled()};
    }
    // Relies on menu item i standing for dischargeTargets[i], and returns percentages so that a
    // failure prints readable values.
    std::vector<int> enabledTargets() {
        std::vector<int> enabled;
        for (std::size_t i = 0; i < ActionsPane::dischargeTargets.size(); ++i)
            if (pane().targetItem(i).isEnabled()) enabled.push_back(ActionsPane::dischargeTargets[i]);
        return enabled;
    }

private:
    ActionsPane* pane_ = nullptr;
};

TEST_F(ActionsPaneTest, RowsAndMenusReadAsDescribed) {
    pane();
    EXPECT_EQ(pane().fullChargeRow().shownDetail().toStdString(), "Charge to 100% once");
    EXPECT_EQ(pane().dischargeRow().shownDetail().toStdString(), "Run on battery while plugged in");
    EXPECT_EQ(pane().calibrateRow().shownDetail().toStdString(), "Full cycle to re-train the gauge");
    std::vector<std::string> durations, targets;
    for (QAction* item : pane().durationMenu().menu()->actions())
        durations.push_back(item->text().toStdString());
    for (QAction* item : pane().targetMenu().menu()->actions()) targets.push_back(item->text().toStdString());
    EXPECT_EQ(durations, (std::vector<std::string>{"Hold for 1h", "Hold for 2h", "Hold for 4h"}));
    EXPECT_EQ(targets,
              (std::vector<std::string>{"To 80%", "To 70%", "To 60%", "To 50%", "To 40%", "To 20%"}));
    // Calibration has nothing to choose, so its button starts at once on a click and must carry no
    // menu.
    EXPECT_FALSE(pane().calibrateButton().menu());
    // All three read "Start"; a reader hears what each starts.
    EXPECT_EQ(
        (std::vector<QString>{pane().durationMenu().accessibleName(), pane().targetMenu().accessibleName(),
                              pane().calibrateButton().accessibleName()}),
        (std::vector<QString>{"Start full charge", "Start discharge", "Start calibration"}));
    EXPECT_FALSE(pane().sessionRow().isVisibleTo(&window));
    EXPECT_EQ(triggers(), (std::vector<bool>{true, true, true}));
}

TEST_F(ActionsPaneTest, ADischargeToFiftyRunsUntilStopped) {
    pane().targetItem(indexOfTarget(50)).trigger();
    sync();
    ASSERT_EQ(mode(), EngineMode::Kind::discharging);
    EXPECT_EQ(model().engineState.get().mode.target(), 50);
    EXPECT_EQ(triggers(), (std::vector<bool>{false, false, false})) << "no second session while one runs";
    ASSERT_TRUE(pane().sessionRow().isVisibleTo(&window));
    EXPECT_EQ(pane().sessionTitle().text().toStdString(), "Discharging to 50%");
    EXPECT_EQ(pane().stopButton().text().toStdString(), "Stop");

    click(pane().stopButton(), QPointF(5, 5));
    sync();
    // Only the end of the discharge is pinned here, not which mode the engine takes up next.
    EXPECT_NE(mode(), EngineMode::Kind::discharging);
    EXPECT_EQ(model().lastEventText.get(), "Discharge finished: Stopped");
    EXPECT_FALSE(pane().sessionRow().isVisibleTo(&window));
    EXPECT_EQ(triggers(), (std::vector<bool>{true, true, true}));
}

// A target is offered when it is strictly below the battery level and not below the floor;
// allowing discharge below the floor drops the second condition. At 65% with a floor of 50 that
// leaves 60 and 50, and with the permission 40 and 20 come back. At 20% even the 20 target is out,
// because it isn't below the level, while 81% is just enough for 80.
TEST_F(ActionsPaneTest, TargetsBelowTheBatteryAndAboveTheFloorUnlessAllowed) {
    const struct {
        int battery;
        int floor;
        bool belowFloor;
        std::vector<int> enabled;
    } cases[] = {
        {65, 20, false, {60, 50, 40, 20}},         {65, 50, false, {60, 50}},
        {65, 50, true, {60, 50, 40, 20}},          {20, 20, false, {}},
        {81, 20, false, {80, 70, 60, 50, 40, 20}},
    };
    // The cases share one pane and one model, so each sets all three inputs again and nothing
    // carries over from the case before.
    for (const auto& c : cases) {
        model().setDischargeFloor(c.floor);
        model().setAllowBelowFloor(c.belowFloor);
        setBattery(c.battery);
        sync();
        EXPECT_EQ(enabledTargets(), c.enabled)
            << c.battery << "% floor " << c.floor << " below " << c.belowFloor;
    }
}

TEST_F(ActionsPaneTest, WithoutTheDaemonOnlyDischargeIsUnavailable) {
    // Scripted ahead of the first pane() call, so the pane is built with the daemon already
    // absent.
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    pane();
    EXPECT_EQ(pane().dischargeRow().shownDetail().toStdString(), "Needs the helper");
    EXPECT_EQ(triggers(), (std::vector<bool>{true, false, true}));
}

TEST_F(ActionsPaneTest, HoldForFourHoursStoresTheTimeAndStartsAFullCharge) {
    // Taken before the trigger, so the deadline can be measured from the start: 240 minutes are
    // 14400 seconds, with one second of tolerance.
    const Date before = clock->now();
    pane().durationItem(2).trigger();
    sync();
    EXPECT_EQ(model().settings.get().topUpMinutes, 240);
    ASSERT_EQ(mode(), EngineMode::Kind::topUp);
    EXPECT_NEAR(model().engineState.get().mode.deadline() - before, 240 * 60.0, 1.0);
    EXPECT_EQ(pane().sessionTitle().text().toStdString(), "Charging to 100%");
    EXPECT_EQ(triggers(), (std::vector<bool>{false, false, false}));
}

TEST_F(ActionsPaneTest, CalibrationStartsOnTheEngine) {
    click(pane().calibrateButton(), QPointF(5, 5));
    sync();
    EXPECT_EQ(mode(), EngineMode::Kind::calibration);
    EXPECT_TRUE(pane().sessionRow().isVisibleTo(&window));
    // Compared with the engine's own title instead of a fixed text, so the row has to repeat
    // whatever the engine reports.
    EXPECT_EQ(pane().sessionTitle().text().toStdString(), model().engineState.get().mode.title());
}

TEST_F(ActionsPaneTest, AfterARefusedStartNoSessionRowAndTheTriggersAreBack) {
    // A full charge begins by clearing the limit, so making that one operation fail is enough to
    // refuse the start. The engine then ends in the failed mode, which must not count as a running
    // session.
    hardware->engineSide.fail(ScriptedHardware::Operation::clearLimit, "No charge control on this Mac");
    pane().durationItem(0).trigger();
    sync();
    ASSERT_EQ(mode(), EngineMode::Kind::failed);
    EXPECT_FALSE(pane().sessionRow().isVisibleTo(&window));
    EXPECT_EQ(triggers(), (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace halvex::test
