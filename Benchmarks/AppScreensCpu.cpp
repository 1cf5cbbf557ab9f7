// The application's CPU while it idles with the dashboard closed, with the home
// screen open and both power lines moving, and on a screen with the pulsing
// placeholder (the energy screen while it measures): each phase for a while, on
// the simulated laptop served in this process. Prints, per phase, the share of
// one core of the whole process (the laptop's serving included: an upper bound)
// and of the application's threads (all but the laptop server's, which answer
// the reads a real laptop's hardware answers). Goals: closed under 0.5 %,
// home under 1.5 %, placeholder under 1 %. A still screen (the limit pane) shows
// what the open dashboard costs without animation: the faster battery readings
// and the energy sampling.
//
//   bench-AppScreensCpu [seconds per phase, default 30]

#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "Halvex/Model/AppModel.h"
#include "Halvex/Model/AppNotifications.h"
#include "HalvexUI/App/AppDelegate.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "LaunchedApplication.h"
#include "Machine/MachineServer.h"
#include "Platform/Dispatch/SignalMask.h"
#include "Support/SimulatedLaptop.h"

namespace {

double processSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

std::string threadName(const std::string& task) {
    std::ifstream comm(task + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

/// CPU seconds of each of the application's threads by name: the main thread
/// ("main") and every other but the laptop server's.
std::map<std::string, double> applicationThreads() {
    std::map<std::string, double> byName;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const std::string self = "/proc/self/task";
    DIR* dir = ::opendir(self.c_str());
    if (!dir) return byName;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string tid = entry->d_name;
        if (tid == "." || tid == "..") continue;
        const std::string task = self + "/" + tid;
        const bool main = tid == std::to_string(::getpid());
        const std::string name = threadName(task);
        if (name == halvex::MachineServer::threadName) continue;
        std::ifstream stat(task + "/stat");
        std::string line;
        std::getline(stat, line);
        // The name may hold spaces: the fields after it start past the last ')'.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) user = std::stoull(field);
            if (i == 15) system = std::stoull(field);
        }
        byName[main ? "main" : name] += static_cast<double>(user + system) / static_cast<double>(ticks);
    }
    ::closedir(dir);
    return byName;
}

double total(const std::map<std::string, double>& threads) {
    double sum = 0;
    for (const auto& [name, seconds] : threads) sum += seconds;
    return sum;
}

void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

/// Runs the event loop for `seconds` and prints the shares of one core used.
void measure(const char* phase, double seconds) {
    runFor(1.0);  // what the change of screen set off settles first
    const double process = processSeconds();
    const auto before = applicationThreads();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds);
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
    const auto after = applicationThreads();
    std::printf("%-44s process %5.2f %% of a core, application threads %5.2f %% (over %.0f s)\n", phase,
                (processSeconds() - process) / elapsed * 100, (total(after) - total(before)) / elapsed * 100,
                elapsed);
    std::printf("   by thread:");
    for (const auto& [name, seconds] : after) {
        const auto earlier = before.find(name);
        const double used = seconds - (earlier == before.end() ? 0.0 : earlier->second);
        if (used > 0) std::printf(" %s %.2f %%", name.c_str(), used / elapsed * 100);
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: %s [seconds per phase]\n", argv[0]);
        return 2;
    }
    halvex::SignalMask::block({SIGTERM});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    halvex::test::SimulatedLaptop laptop("firmware");
    // Plugged in and charging: power flows from the adapter and into the battery.
    laptop.machine().plug();
    laptop.machine().setCharge(40);
    halvex::bench::LaunchedApplication app;
    if (!app.launch()) return 1;
    halvex::AppDelegate& delegate = app.delegate();
    runFor(2.0);
    measure("dashboard closed", seconds);

    auto* status = delegate.statusController();
    status->showPopover();
    measure("home open, power lines moving", seconds);

    delegate.notifications().post(halvex::kPopoverRouteNotification, halvex::PopoverRoute::energy);
    measure("energy screen, pulsing placeholder", seconds);

    // For comparison: what an open dashboard costs with nothing moving.
    delegate.notifications().post(halvex::kPopoverRouteNotification, halvex::PopoverRoute::limit);
    measure("limit screen, nothing moving", seconds);

    status->popover()->dismiss();
    delegate.willTerminate();
    return 0;
}
