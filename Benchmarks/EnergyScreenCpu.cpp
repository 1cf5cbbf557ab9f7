// The energy screen's CPU cost in the running application on the simulated laptop
// (served in this process, without the daemon): the dashboard open on the energy
// screen, 40 busy processes of our own on the machine besides everything else it
// runs, the monitor sampling every 2 s (8 rows shown) and one row open with its
// chart. Prints the share of one core this process used over the run (goal under
// 2 %), sampling and the laptop's own serving included, so the figure is an upper
// bound of the screen's, and the machine's load for context.
//
//   bench-EnergyScreenCpu [seconds, default 60]

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/App/AppDelegate.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "LaunchedApplication.h"
#include "Platform/Dispatch/SignalMask.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"

namespace {

double processSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace halvex;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    constexpr int busyProcesses = 40;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: %s [seconds]\n", argv[0]);
        return 2;
    }
    SignalMask::block({SIGTERM});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    test::SimulatedLaptop laptop("firmware");
    laptop.machine().plug();
    bench::LaunchedApplication app;

    // Busy, but at the lowest priority: the machine is shared, and only their sampling counts here.
    std::vector<test::SpawnedProcess> busy;
    for (int i = 0; i < busyProcesses; ++i) {
        busy.emplace_back("sha256sum", std::vector<std::string>{"sha256sum", "/dev/zero"});
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(busy.back().pid()), 19);
    }

    if (!app.launch()) return 1;
    AppDelegate& delegate = app.delegate();
    StatusItemController& status = *delegate.statusController();
    status.show(PopoverRoute::energy);
    EnergyPane* pane = nullptr;
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 15000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        pane = status.popover() ? status.popover()->findChild<EnergyPane*>() : nullptr;
        if (pane && pane->rows().size() >= 8) break;
    }
    if (!pane || pane->rows().empty()) {
        std::fprintf(stderr, "the energy screen showed no rows\n");
        return 1;
    }
    // Open the busiest row; it stays on screen while its process lives.
    pane->toggle(pane->rows().front()->input().process.pid);
    runFor(4.0);  // the row's history fills past 3 samples, so its chart shows

    const double cpuBefore = processSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds);
    const double share =
        (processSeconds() - cpuBefore) / (static_cast<double>(wall.elapsed()) / 1000.0) * 100.0;
    std::size_t open = 0;
    for (const auto* row : pane->rows()) open += row->input().expanded ? 1 : 0;
    std::printf(
        "energy screen open over %.0f s, %d busy processes of ours, %zu rows shown, %zu open: "
        "%.2f %% of one core (goal under 2 %%)\n",
        seconds, busyProcesses, pane->rows().size(), open, share);
    std::printf("processes sampled: %zu; machine load (1, 5, 15 min): %s on %ld cores\n",
                delegate.model()->energy().monitor().latest().size(), loadAverage().c_str(),
                ::sysconf(_SC_NPROCESSORS_ONLN));
    delegate.willTerminate();
    return 0;
}
