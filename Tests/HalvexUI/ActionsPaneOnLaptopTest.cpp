// The actions screen on the real model, the simulated laptop and the real daemon program.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "EventLoopWait.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Popover/ActionsPaneBinding.h"
#include "HalvexUI/Popover/PillMenuButton.h"
#include "Support/App/AppModelOnLaptop.h"

namespace halvex::test {
namespace {

// The laptop begins at 74% on the adapter with a saved limit of 80, so the one-time full charge
// has to climb past the limit, hold at the top, and then give the limit back. Each wait names a
// condition and a time budget; a failed ASSERT ends the test, since the later steps build on the
// state before them.
TEST(ActionsPaneOnLaptop, AFullChargeReachesOneHundredThenTheEngineReturnsToTheSavedLimit) {
    AppModelOnLaptop rig([](AppSettings& s) { s.policy.upperLimit = 80; }, 60);
    rig.laptop.machine().setCharge(74);
    rig.laptop.machine().plug();
    ASSERT_TRUE(rig.waitUntilServing());
    AppModel& model = rig.start();
    // A start is only tried once the helper answers and a first limit is applied, so the top-up is
    // a change from a settled state.
    ASSERT_TRUE(rig.runUntil(
        [&] { return model.helperAvailable.get() && model.engineState.get().appliedLimit; }, 30));

    QWidget window;
    window.setPalette(paletteFor(Appearance::light));
    window.setFixedWidth(296);
    auto* layout = new QVBoxLayout(&window);
    ActionsPane* pane = boundActionsPane(model);
    layout->addWidget(pane);
    window.show();
    processPostedEvents();
    ASSERT_TRUE(pane->durationMenu().isEnabled());

    pane->durationItem(0).trigger();
    ASSERT_TRUE(
        rig.runUntil([&] { return model.engineState.get().mode.kind() == EngineMode::Kind::topUp; }, 10));
    processPostedEvents();
    // isVisibleTo asks whether the row would show along with the window, so the row's own hidden
    // state is what counts.
    EXPECT_TRUE(pane->sessionRow().isVisibleTo(&window));
    EXPECT_EQ(pane->sessionTitle().text().toStdString(), "Charging to 100%");
    EXPECT_FALSE(pane->durationMenu().isEnabled());

    ASSERT_TRUE(rig.runUntil([&] { return model.snapshot.get().percentage >= 100; }, 1800))
        << "level " << rig.status().levelPercent;
    EXPECT_EQ(model.engineState.get().mode.kind(), EngineMode::Kind::topUp)
        << "held at full until the hour is over";

    // The hour ends; the engine goes back to the limit the user saved.
    ASSERT_TRUE(
        rig.runUntil([&] { return model.engineState.get().mode.kind() == EngineMode::Kind::normal; }, 3700));
    // The mode turns normal first and the limit may be applied a little later, so it gets its own
    // wait.
    ASSERT_TRUE(rig.runUntil([&] { return model.engineState.get().appliedLimit == 80; }, 30));
    EXPECT_EQ(model.settings.get().policy.upperLimit, 80);
    rig.run(30);
    // The battery is far above 80 by now, so it must not charge even though the adapter is still
    // in.
    EXPECT_FALSE(rig.status().charging);
    processPostedEvents();
    EXPECT_FALSE(pane->sessionRow().isVisibleTo(&window));
    EXPECT_TRUE(pane->durationMenu().isEnabled());
}

}  // namespace
}  // namespace halvex::test

#endif
