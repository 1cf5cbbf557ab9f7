// The application's start and idle cost on the simulated laptop (served in this
// process, without the daemon): the time from the start of the launch to the first
// published battery reading (goal under 0.5 s), then the share of one core and the
// resident memory while it idles with the dashboard closed (goals under 1 % and
// under 80 MB). The laptop's own serving is counted in too, so the figures are an
// upper bound of the application's.
//
//   bench-AppStartIdle [idle seconds, default 60]

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "Halvex/Model/AppModel.h"
#include "HalvexUI/App/AppDelegate.h"
#include "LaunchedApplication.h"
#include "Platform/Dispatch/SignalMask.h"
#include "Support/SimulatedLaptop.h"

namespace {

double processSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

/// Resident memory in MB, from the kernel's status of this process.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    halvex::SignalMask::block({SIGTERM});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    halvex::test::SimulatedLaptop laptop("firmware");
    laptop.machine().plug();
    halvex::bench::LaunchedApplication app;
    QElapsedTimer launch;
    launch.start();
    if (!app.launch()) return 1;
    halvex::AppDelegate& delegate = app.delegate();
    qint64 firstReading = -1;
    auto subscription = delegate.model()->snapshot.subscribe([&](const halvex::BatterySnapshot& reading) {
        if (firstReading < 0 && reading.percentage > 0) firstReading = launch.elapsed();
    });
    QElapsedTimer waiting;
    waiting.start();
    while (firstReading < 0 && waiting.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("launch to the first battery reading: %lld ms (goal under 500 ms)\n",
                static_cast<long long>(firstReading));

    runFor(2.0);
    const double cpuBefore = processSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(idleSeconds);
    const double share =
        (processSeconds() - cpuBefore) / (static_cast<double>(wall.elapsed()) / 1000.0) * 100.0;
    std::printf(
        "idle over %.0f s: %.2f %% of one core (goal under 1 %%), resident %.1f MB (goal under 80 MB)\n",
        idleSeconds, share, residentMegabytes());
    delegate.willTerminate();
    return 0;
}
