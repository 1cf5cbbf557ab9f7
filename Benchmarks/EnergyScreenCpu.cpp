// The energy screen's CPU cost in the running application on the simulated laptop
// (served in this process, without the daemon), drawn where users run it: on a
// private X server with a tray (--offscreen: Qt's offscreen platform instead). Eight
// busy processes of ours run besides everything else on the machine and the monitor
// samples every 2 s with eight rows shown: first with every row closed, then with the
// busiest one open with its chart. Prints, per phase, the application's share of one
// core (the laptop's server left out; see ScreenCost.h for the control it is scaled
// by); the goal is at most 2 %. On the desktop each phase also counts the frames painted
// (every sample must be drawn, and little more) and prints the X server's CPU; the
// benchmark fails (exit status 1) when a phase misses its goal or its frames, when the tray
// never embedded the icon, or when the screen closed. Skipped, with the reason, where there
// is no Xvfb or trayer.
//
//   bench-EnergyScreenCpu [seconds per phase, default 60] [--offscreen]

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QScreen>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "CoreShare.h"
#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/App/AppDelegate.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Energy/ProcessRow.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "LaunchedApplication.h"
#include "Platform/Dispatch/SignalMask.h"
#include "ScreenCost.h"
#include "Support/BusyChildren.h"
#include "Support/SimulatedLaptop.h"

namespace {

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace halvex;
    constexpr int busyProcesses = 8;
    constexpr double goal = 2.0;
    // A sample every 2 s, each drawn (and the rows drawn again with each new battery
    // reading); nothing on it moves, which would paint 14 frames a second.
    const bench::FrameGoal sampled{0.25, 4, "samples every 2 s: 0.25 to 4"};
    bench::BenchPlatform platform(argc, argv);
    int exitStatus = 0;
    const auto phase = platform.secondsPerPhase(argc, argv, 60.0, exitStatus);
    if (!phase) return exitStatus;
    SignalMask::block({SIGTERM});
    QApplication application(argc, argv);
    test::SimulatedLaptop laptop("firmware");
    laptop.machine().plug();
    bench::LaunchedApplication app;
    // Started by nobody listed, as apps are: each is a row of its own.
    test::BusyChildren busy(busyProcesses, test::BusyChildren::Parent::none);

    if (!app.launch()) return 1;
    if (platform.onDesktop() && !bench::waitForTrayIcon(platform)) return 1;
    // Out of the way: a pointer resting on a row would hover it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomLeft());
    AppDelegate& delegate = app.delegate();
    StatusItemController& status = *delegate.statusController();
    status.show(PopoverRoute::energy);
    EnergyPane* pane = nullptr;
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        pane = status.popover() ? status.popover()->findChild<EnergyPane*>() : nullptr;
        if (pane && pane->rows().size() >= 8) break;
    }
    if (!pane || pane->rows().size() < 8) {
        std::fprintf(stderr, "the energy screen showed %zu rows, not 8 (popover %s)\n",
                     pane ? pane->rows().size() : 0, status.popover()->isShown() ? "shown" : "closed");
        return 1;
    }

    bool met = bench::report(platform.name(), "energy screen, 8 rows, none open",
                             bench::measureScreen(platform, *phase), goal, sampled);
    // The busiest row opened; it stays on screen while its process lives.
    pane->toggle(pane->rows().front()->input().process.pid);
    bench::runFor(4.0);  // the row's history fills past 3 samples, so its chart shows
    const bench::ScreenCost open = bench::measureScreen(platform, *phase);
    std::size_t opened = 0;
    for (const auto* row : pane->rows()) opened += row->input().expanded ? 1 : 0;
    met &= bench::report(platform.name(), "energy screen, 8 rows, one open", open, goal, sampled);
    const bool held = status.popover()->isShown();
    std::printf(
        "rows shown %zu, open %zu, popover %s; processes sampled: %zu; machine load (1, 5, 15 min): "
        "%s on %ld cores\n",
        pane->rows().size(), opened, held ? "shown" : "CLOSED: the figures are not the screen's",
        delegate.model()->energy().monitor().latest().size(), loadAverage().c_str(),
        ::sysconf(_SC_NPROCESSORS_ONLN));
    if (!held || opened != 1) std::fprintf(stderr, "FAILED: the screen measured is not the one named\n");
    if (!met) std::fprintf(stderr, "FAILED: the screen missed its goal or its frames (above)\n");
    delegate.willTerminate();
    return held && opened == 1 && met ? 0 : 1;
}
