/*
 * Drives the calibration pane through engine modes and button clicks, and checks what it offers
 * and shows. Most states are put straight into the model by the engine() helper, which then syncs
 * so that the widgets can be read; the last test goes the other way, from the pane's buttons to
 * the model's engine state.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "HalvexUI/Settings/CalibrationPane.h"
#include "HalvexUI/Settings/CalibrationSteps.h"
#include "SettingsPaneFixture.h"

namespace halvex::test {
namespace {

class CalibrationPaneTest : public SettingsPaneFixture {
protected:
    // Opened by a member initializer, so the pane exists before the test body runs and starts from
    // the fixture's initial model.
    CalibrationPane* pane = open<CalibrationPane>();

    void engine(EngineMode mode, std::optional<Date> deadline = std::nullopt) {
        setEngine(model(), std::move(mode), false, deadline);
        sync();
    }
};

TEST_F(CalibrationPaneTest, StartIsOfferedWithoutASessionOnAnyBackendButNone) {
    const struct {
        const char* name;
        EngineMode mode;
        bool enabled;
    } cases[] = {
        {"normal", EngineMode::normal(), true},
        {"heat pause", EngineMode::heatPaused(), true},
        {"failed", EngineMode::failed("No charge-control mechanism is available"), true},
        {"top-up", EngineMode::topUp(Date{1e9}), false},
        {"discharge", EngineMode::discharging(50, Date{}), false},
    };
    for (const auto& c : cases) {
        engine(c.mode);
        EXPECT_EQ(pane->startButton().isEnabled(), c.enabled) << c.name;
        // isVisibleTo asks whether the button would show if the window did, so the check doesn't
        // depend on the window being on screen.
        EXPECT_FALSE(pane->cancelButton().isVisibleTo(&window)) << c.name;
        EXPECT_FALSE(pane->nextStep().isVisibleTo(&window))
            << c.name << ": a deadline that is no calibration's";
    }
    scriptHardware(ChargeBackendKind::none, true);
    // Normal mode allowed a start in the first row, so the backend alone disables the button here,
    // even with the helper present.
    engine(EngineMode::normal());
    EXPECT_FALSE(pane->startButton().isEnabled());
}

TEST_F(CalibrationPaneTest, DuringTheHoldTheStepsBeforeAreDoneAndTheNextStepTimeShows) {
    engine(EngineMode::calibration(CalibrationPhase::holding), clock->now() + 3600);
    EXPECT_TRUE(pane->cancelButton().isVisibleTo(&window));
    EXPECT_FALSE(pane->startButton().isVisibleTo(&window));
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) states.push_back(pane->steps().stateFor(i));
    // 2 is a step done, 1 the current one and 0 one still to come; holding is the second of the
    // four.
    EXPECT_EQ(states, (std::vector<int>{2, 1, 0, 0}));
    // The fixture's clock reads 08:59, and the deadline is 3600 seconds later.
    EXPECT_EQ(pane->nextStep().text().toStdString(), "Next step 09:59");

    engine(EngineMode::normal());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pane->steps().stateFor(i), 0);
    CalibrationSteps unknown(CalibrationPhase::restoring, {CalibrationSteps::cycle()[0]});
    EXPECT_EQ(unknown.stateFor(0), 0) << "a phase missing from the steps";
}

TEST_F(CalibrationPaneTest, StartAndCancelGoToTheEngineAndTheHistoryShowsTheLastCalibration) {
    EXPECT_EQ(pane->lastCalibrated().value().text().toStdString(), "Never");
    EXPECT_EQ(pane->batteryNow().value().text().toStdString(), "65%");
    click(pane->startButton());
    ASSERT_EQ(model().engineState.get().mode.kind(), EngineMode::Kind::calibration);
    EXPECT_TRUE(pane->cancelButton().isVisibleTo(&window));
    click(pane->cancelButton());
    EXPECT_NE(model().engineState.get().mode.kind(), EngineMode::Kind::calibration);

    // Changes a copy and sets it whole, which records a finished calibration without running the
    // cycle.
    EngineState state = model().engineState.get();
    state.calibratedAt = clock->now();
    model().engineState.set(state);
    sync();
    EXPECT_EQ(pane->lastCalibrated().value().text().toStdString(), "11 Mar 2026, 08:59");
}

}  // namespace
}  // namespace halvex::test
