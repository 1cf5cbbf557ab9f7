// The settings panes on the real model, the simulated laptop and the real daemon program.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "EventLoopWait.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Settings/ChargingPane.h"
#include "HalvexUI/Settings/DischargePane.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/PowerPane.h"
#include "HalvexUI/Views/PresetBar.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "Support/App/AppModelOnLaptop.h"
#include "Support/PollUntil.h"

namespace halvex::test {
namespace {

/// The laptop on its adapter at `charge`, the daemon serving and the model started with it.
class SettingsOnLaptop : public ::testing::Test {
protected:
    void startAt(int charge) {
        rig.laptop.machine().setCharge(charge);
        rig.laptop.machine().plug();
        ASSERT_TRUE(rig.waitUntilServing());
        model = &rig.start();
        ASSERT_TRUE(rig.runUntil([&] { return model->helperAvailable.get(); }, 30));
        window.setPalette(paletteFor(Appearance::light));
        window.setFixedWidth(640);
        new QVBoxLayout(&window);
    }

    template <class Pane>
    Pane* open() {
        auto* pane = new Pane(*model);
        window.layout()->addWidget(pane);
        window.show();
        processPostedEvents();
        return pane;
    }

    /// Lets the model's queues and the pane's updates run.
    void sync() {
        rig.settle();
        processPostedEvents();
    }

    AppModelOnLaptop rig{[](AppSettings& s) { s.policy.upperLimit = 80; }, 120};
    AppModel* model = nullptr;
    QWidget window;
};

TEST_F(SettingsOnLaptop, ALimitOfSixtyHoldsTheBatteryAroundSixtyForHalfAnHour) {
    startAt(50);
    auto* pane = open<ChargingPane>();
    auto& presets = pane->presets().buttons();
    const auto sixty =
        std::find_if(presets.begin(), presets.end(), [](PresetButton* b) { return b->value() == 60; });
    ASSERT_NE(sixty, presets.end());
    (*sixty)->click();
    sync();
    EXPECT_EQ(model->settings.get().policy.upperLimit, 60);
    ASSERT_TRUE(rig.runUntil([&] { return model->engineState.get().appliedLimit == 60; }, 60));
    ASSERT_TRUE(rig.runUntil([&] { return rig.status().percentage >= 60; }, 3600))
        << "level " << rig.status().levelPercent;

    int lowest = 100;
    int highest = 0;
    // One minute of the clock at 120 times: two hours of the battery's time, well past the
    // half hour asked of the band, looked at every ten minutes of it.
    for (double passed = 0; passed < 60; passed += 5) {
        rig.run(5);
        lowest = std::min(lowest, rig.status().percentage);
        highest = std::max(highest, rig.status().percentage);
    }
    EXPECT_GE(lowest, 59);
    EXPECT_LE(highest, 61);
    processPostedEvents();
    EXPECT_EQ(pane->limitValue().text().toStdString(), "60%");
}

TEST_F(SettingsOnLaptop, ADischargeToFiftyEndsAtFiftyWithTheCutReleased) {
    startAt(56);
    auto* pane = open<DischargePane>();
    QPushButton* fifty = pane->targetButtons()[3];
    ASSERT_EQ(fifty->text().toStdString(), "50%");
    ASSERT_TRUE(fifty->isEnabled());
    fifty->click();
    ASSERT_TRUE(rig.runUntil(
        [&] { return model->engineState.get().mode.kind() == EngineMode::Kind::discharging; }, 10));
    processPostedEvents();
    EXPECT_TRUE(pane->stopButton().isVisibleTo(&window));
    ASSERT_TRUE(rig.runUntil([&] { return rig.status().adapterCut; }, 30));

    ASSERT_TRUE(rig.runUntil([&] { return model->snapshot.get().percentage <= 50; }, 3 * 3600))
        << "level " << rig.status().levelPercent;
    ASSERT_TRUE(
        rig.runUntil([&] { return model->engineState.get().mode.kind() == EngineMode::Kind::normal; }, 60));
    ASSERT_TRUE(rig.runUntil([&] { return !rig.status().adapterCut; }, 30));
    EXPECT_EQ(rig.status().percentage, 50);
    processPostedEvents();
    EXPECT_FALSE(pane->stopButton().isVisibleTo(&window));
}

TEST_F(SettingsOnLaptop, DisablingSleepShowsOnTheLaptopAndQuittingRestoresIt) {
    startAt(70);
    auto* pane = open<PowerPane>();
    ASSERT_TRUE(pane->disableSleep().isEnabled());
    pane->disableSleep().toggle().click();
    sync();
    EXPECT_TRUE(model->settings.get().disableSleepCompletely);
    ASSERT_TRUE(rig.runUntil([&] { return rig.status().sleepDisabled; }, 30));
    ASSERT_TRUE(rig.runUntil(
        [&] {
            processPostedEvents();
            return pane->currentState().value().text() == QStringLiteral("Sleep disabled");
        },
        60));

    model->shutdown();
    // What the end did not wait for, the daemon still carries out.
    EXPECT_TRUE(pollUntil(60, [&] { return !rig.status().sleepDisabled; }));
}

}  // namespace
}  // namespace halvex::test

#endif
