/*
 * Checks the discharge pane over a scripted battery, engine and helper: which targets can be
 * clicked, when the stop button shows and how the safety settings are saved. Tests change the
 * model, call sync() and then read the widgets. Clicks and steps run the other way and are read
 * back from the saved settings or the engine state. The expected lists build on the state the pane
 * opens in: 65% charge, a floor of 20 and no session.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "HalvexUI/Settings/DischargePane.h"
#include "HalvexUI/Settings/HelperRequiredRow.h"
#include "SettingsPaneFixture.h"

namespace halvex::test {
namespace {

class DischargePaneTest : public SettingsPaneFixture {
protected:
    // Members are initialised after the base class, so the fixture is already built when the pane
    // opens.
    DischargePane* pane = open<DischargePane>();

    /// The targets that can be chosen now, in order.
    std::vector<int> offered() const {
        std::vector<int> targets;
        // Button i stands for targets[i]. The two must keep the same order and length, or a button
        // is reported under the wrong percentage.
        for (std::size_t i = 0; i < pane->targetButtons().size(); ++i) {
            if (pane->targetButtons()[i]->isEnabled()) targets.push_back(DischargePane::targets[i]);
        }
        return targets;
    }

    // Writes the mode straight into the model, so a test can show the pane a session that no click
    // of its own started.
    void setMode(EngineMode mode) {
        setEngine(model(), std::move(mode));
        sync();
    }
};

TEST_F(DischargePaneTest, TargetsBelowTheChargeAndAboveTheFloorAreOffered) {
    // 80 and 70 are not below 65. 20 equals the floor and is still offered, so the floor itself is
    // a valid target.
    EXPECT_EQ(offered(), (std::vector<int>{60, 50, 40, 20})) << "at 65% with the floor at 20";
    // Each reads as what it does, not as a bare percentage.
    EXPECT_EQ(pane->targetButtons().front()->text(), QStringLiteral("80%"));
    EXPECT_EQ(pane->targetButtons().front()->accessibleName(), QStringLiteral("Discharge to 80%"));
    setBattery(60);
    sync();
    EXPECT_EQ(offered(), (std::vector<int>{50, 40, 20})) << "strictly below the charge";
    setBattery(100);
    model().setDischargeFloor(45);
    sync();
    EXPECT_EQ(offered(), (std::vector<int>{80, 70, 60, 50}));
    // Lifts the floor rule alone: 40 and 20 come back although the floor is still 45.
    click(pane->belowFloor());
    EXPECT_EQ(offered(), (std::vector<int>{80, 70, 60, 50, 40, 20}));
    EXPECT_FALSE(pane->stopButton().isVisibleTo(&window));
}

TEST_F(DischargePaneTest, TheEnablingRuleTable) {
    // A target needs the helper, no running session, a charge strictly above it, and a floor not
    // above it unless going below is allowed. With 40 at 100% and a floor of 45, allowBelow alone
    // decides between the fourth and fifth rows.
    const struct {
        int target;
        bool helper, session;
        int percentage;
        bool allowBelow;
        int floor;
        bool enabled;
    } cases[] = {
        {60, true, false, 65, false, 20, true},  {20, true, false, 65, false, 20, true},
        {60, true, false, 60, false, 20, false}, {40, true, false, 100, false, 45, false},
        {40, true, false, 100, true, 45, true},  {60, false, false, 65, false, 20, false},
        {60, true, true, 65, false, 20, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            DischargePane::targetEnabled(c.target, c.helper, c.session, c.percentage, c.allowBelow, c.floor),
            c.enabled)
            << c.target << " at " << c.percentage;
    }
}

TEST_F(DischargePaneTest, WithoutTheHelperNoTargetIsOfferedButTheSafetyControlsWork) {
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    sync();
    EXPECT_TRUE(offered().empty());
    EXPECT_TRUE(pane->helperSection().isVisibleTo(&window));
    EXPECT_EQ(pane->helperRow().text().text().toStdString(),
              "Discharge cuts the adapter input through the SMC, which needs the helper.");
    // The switch starts on, so one click saves false.
    click(pane->stopBeforeSleep());
    EXPECT_FALSE(saved().policy.autoStopDischargeOnSleep);
    step(pane->floor(), 1);
    EXPECT_EQ(saved().policy.dischargeFloor, 25);

    scriptHardware(ChargeBackendKind::firmwareLimit, true);
    sync();
    EXPECT_FALSE(pane->helperSection().isVisibleTo(&window));
}

TEST_F(DischargePaneTest, AnySessionDisablesTheTargetsAndShowsStopAFailureDoesNot) {
    // A top-up, a calibration hold and a discharge all count as sessions. A failure carries a
    // message but nothing is running, so the same four targets return.
    for (const EngineMode& mode :
         {EngineMode::topUp(Date{1e9}), EngineMode::calibration(CalibrationPhase::holding),
          EngineMode::discharging(50, Date{})}) {
        setMode(mode);
        EXPECT_TRUE(offered().empty());
        EXPECT_TRUE(pane->stopButton().isVisibleTo(&window));
    }
    setMode(EngineMode::failed("Finish the active session first"));
    EXPECT_FALSE(pane->stopButton().isVisibleTo(&window));
    EXPECT_EQ(offered(), (std::vector<int>{60, 50, 40, 20}));
}

TEST_F(DischargePaneTest, ATargetStartsTheEngineAndStopEndsTheSession) {
    // The order is 80, 70, 60, 50, so index 3 is 50, which is enabled at 65%.
    click(*pane->targetButtons()[3]);  // 50
    ASSERT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::discharging);
    EXPECT_EQ(model().engineState.get().mode.target(), 50);
    EXPECT_TRUE(pane->stopButton().isVisibleTo(&window));
    EXPECT_TRUE(offered().empty());
    click(pane->stopButton());
    EXPECT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::normal);
    EXPECT_FALSE(pane->stopButton().isVisibleTo(&window));
}

TEST_F(DischargePaneTest, TheFloorStepsByFiveUpToNinetyFive) {
    // From 20 it takes 15 steps to reach 95; the other five must change nothing.
    for (int i = 0; i < 20; ++i) step(pane->floor(), 1);
    EXPECT_EQ(saved().policy.dischargeFloor, 95);
    EXPECT_EQ(pane->floor().valueLabel().text().toStdString(), "95%");
    EXPECT_FALSE(pane->floor().stepper().canRise());
    // Counted from here so that the steps above are left out: refresh() fills the controls from
    // the model and must not save those values back.
    settingsWrites = 0;
    pane->refresh();
    EXPECT_EQ(settingsWrites, 0);
}

}  // namespace
}  // namespace halvex::test
