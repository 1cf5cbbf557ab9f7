// The energy screen on the real model and the simulated laptop, with the real
// energy monitor, the real throttler and its duty-cycle engine, over a real busy
// child process.
#ifdef HALVEX_HELPER_PROGRAM

#include <gtest/gtest.h>
#include <unistd.h>

#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <thread>

#include "EventLoopWait.h"
#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/Model/ThrottlerProcessLimits.h"
#include "Halvex/Processes/CapLimitEngine.h"
#include "Halvex/Processes/ProcessQuitter.h"
#include "Halvex/Processes/ProcessThrottler.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Energy/LimitBadge.h"
#include "HalvexUI/Energy/LimitEditor.h"
#include "HalvexUI/Energy/ModeChip.h"
#include "LaptopProcesses.h"
#include "Platform/BootSession.h"
#include "Platform/Clock.h"
#include "Platform/Process/BackgroundBand.h"
#include "Processes/RealProcesses.h"
#include "Support/App/AppModelOnLaptop.h"
#include "Support/ScriptedWorkspace.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

/// The energy screen on the real model, with the real monitor and throttler, listing a busy child.
class EnergyScreenOnLaptop : public ::testing::Test {
protected:
    /// Starts the model and the monitor and shows the screen until it lists the child.
    void show() {
        ASSERT_TRUE(rig.waitUntilServing());
        throttler = busy.throttler(rig, ProcessTable::system());
        // The monitor samples every 2 s of real time, as the screen's would.
        monitor = std::make_shared<EnergyMonitor>(busy.table, busy.workspace, *rig.defaults,
                                                  SystemClock::shared(), rig.mainQueue);
        rig.adjustServices = [this](AppModel::Services& services) {
            services.throttler = std::make_shared<ThrottlerProcessLimits>(throttler);
            services.energy = monitor;
        };
        AppModel& model = rig.start();

        window.setPalette(paletteFor(Appearance::light));
        window.setFixedWidth(296);
        auto* layout = new QVBoxLayout(&window);
        pane = new EnergyPane({model,
                               *monitor,
                               model.throttler(),
                               ProcessQuitter::shared(),
                               busy.table,
                               busy.workspace,
                               16384,
                               {}});
        layout->addWidget(pane);
        window.show();
        monitor->start();

        const auto listed = [&] { return pane->row(busy.child.pid()) != nullptr; };
        for (int round = 0; round < 100 && !listed(); ++round) pump(rig, 0.1);
        ASSERT_TRUE(listed()) << "the child never showed on the energy screen";
        EXPECT_EQ(pane->row(busy.child.pid())->input().process.name, busy.name);
    }
    /// Opens the child's row and its limit editor, and picks the chip titled `title`.
    LimitEditor& limitWith(const std::string& title) {
        ProcessRow& row = *pane->row(busy.child.pid());
        pane->toggle(busy.child.pid());
        pump(rig, 0.1);
        row.pressLimit();
        EXPECT_TRUE(row.editing());
        LimitEditor& editor = row.editor();
        for (ModeChip* chip : editor.chips()) {
            if (chip->text().toStdString() == title) chip->click();
        }
        pump(rig, 0.1);
        return editor;
    }

    // Everything the model's throttler and monitor read outlives the rig, whose model owns them.
    BusyChild busy{"hx-energy-"};
    AppModelOnLaptop rig{[](AppSettings&) {}};
    std::shared_ptr<ProcessThrottler> throttler;
    std::shared_ptr<EnergyMonitor> monitor;
    QWidget window;
    EnergyPane* pane = nullptr;
};

TEST_F(EnergyScreenOnLaptop, ACapSetInTheEditorHoldsABusyChildAndOffReleasesIt) {
    ASSERT_NO_FATAL_FAILURE(show());
    SpawnedProcess& child = busy.child;
    ProcessRow& row = *pane->row(child.pid());

    // Through the editor: CPU metric, open the row, its Limit button, "CPU cap", then the 25 % step.
    pane->chooseSort(ProcessSort::cpu);
    LimitEditor& editor = limitWith("CPU cap");
    ASSERT_TRUE(row.editing());
    ASSERT_EQ(editor.chips()[2]->text().toStdString(), "CPU cap");
    ASSERT_TRUE(editor.ownLimit()) << editor.refusalText().toStdString();
    EXPECT_EQ(editor.ownLimit()->spec.kind, ThrottleKind::cap);
    editor.chooseStep(1);  // 10, 25, …
    pump(rig, 0.1);
    ASSERT_TRUE(editor.ownLimit());
    ASSERT_EQ(editor.ownLimit()->spec.cap, 25);

    pumpUntilHeld(rig, *throttler, 10);  // the first bucket of credit is spent
    // Held to the cap where the machine leaves room for it; an unlimited child over the same
    // window tells.
    const ShareBeside capped = shareBesideUnlimited(rig, child.pid(), 20.0);
    expectHeldToCap(capped, 0.25, 0.03);
    EXPECT_FALSE(row.header().badge()->isHidden());
    EXPECT_EQ(row.header().badge()->look().text, "25%");
    if (capped.roomFor(0.25)) {
        EXPECT_TRUE(row.header().badge()->look().held)
            << "the badge shows the pause symbol while it holds the child";
    }

    editor.chips()[0]->click();  // "Off"
    pump(rig, 0.5);
    EXPECT_TRUE(throttler->limits().empty());
    EXPECT_TRUE(row.header().badge()->isHidden());
    const ShareBeside released = shareBesideUnlimited(rig, child.pid(), 3.0);
    monitor->stop();
    expectReleasedFromCap(released, 0.25);
    std::printf("busy child: %.3f under the 25%% cap over 20 s (%.3f free), %.3f after Off (%.3f free)\n",
                capped.share, capped.room, released.share, released.room);
}

// The efficiency cores slow a process down without ever stopping it: the
// screen counts the limit, but never as one that is being slowed.
TEST_F(EnergyScreenOnLaptop, AnEfficiencyLimitBandsABusyChildAndIsNeverCountedAsBeingSlowed) {
    ASSERT_NO_FATAL_FAILURE(show());
    const Pid pid = busy.child.pid();
    ProcessRow& row = *pane->row(pid);
    LimitEditor& editor = limitWith("E-cores");
    ASSERT_TRUE(editor.ownLimit()) << editor.refusalText().toStdString();
    EXPECT_EQ(editor.ownLimit()->spec.kind, ThrottleKind::efficiency);
    if (!editor.ownLimit()->bandAvailable) GTEST_SKIP() << "no background band in this session";

    // In the band, and reported on for a few seconds.
    const auto banded = [&] {
        const auto threads = BackgroundBand().threadPriorities(pid);
        return !threads.empty() && threads.front().nice == BackgroundBand::bandNice;
    };
    bool wasBanded = false;
    for (int round = 0; round < 40; ++round) {
        pump(rig, 0.1);
        wasBanded = wasBanded || banded();
    }
    EXPECT_TRUE(wasBanded) << "the child never entered the band";
    ASSERT_EQ(throttler->limits().size(), 1u);
    EXPECT_EQ(throttler->limits()[0].heldPercent, 0);
    EXPECT_EQ(pane->footerStatus().toStdString(), "1 limited");
    EXPECT_FALSE(row.header().badge()->isHidden());
    EXPECT_FALSE(row.header().badge()->look().held) << "no pause symbol: nothing was stopped";
    EXPECT_NE(schedulerState(pid), 'T');

    editor.chips()[0]->click();  // "Off"
    pump(rig, 0.5);
    EXPECT_TRUE(throttler->limits().empty());
    EXPECT_FALSE(banded());
    monitor->stop();
}

}  // namespace
}  // namespace halvex::test

#endif
