// The application's start and idle cost on the simulated laptop (served in this
// process, without the daemon), where users run it: on a private X server with a tray
// (--offscreen: Qt's offscreen platform instead, which has no tray). Prints the time
// from the start of the launch (the application object connecting to the display
// included) to the tray icon drawn in the tray (goal under 0.4 s) and to the first
// published battery reading (goal under 0.5 s), then the application's share of one
// core (the laptop's server left out; see ScreenCost.h for the control it is scaled
// by) and the resident memory while it idles with the dashboard closed (goals at most
// 0.25 % and under 80 MB). On the desktop it also counts the frames painted while idle
// (at most one a second) and prints the X server's CPU; it fails (exit status 1) when it
// misses a goal, when the tray icon was never drawn or embedded, or when the idle
// application paints more. Skipped, with the reason, where there is no Xvfb or trayer.
//
//   bench-AppStartIdle [idle seconds, default 60] [--offscreen]

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CoreShare.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/App/AppDelegate.h"
#include "LaunchedApplication.h"
#include "Platform/Dispatch/SignalMask.h"
#include "ScreenCost.h"
#include "Support/SimulatedLaptop.h"

namespace {

/// Resident memory in MB, from the kernel's status of this process.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

/// The time of the tray icon's first paint, once that paint has been sent to the display:
/// the icon is the tray's embedded window of Qt's own, painted like any widget.
class TrayIconDrawn final : public QObject {
public:
    explicit TrayIconDrawn(const QElapsedTimer& launch) : launch_(launch) { qApp->installEventFilter(this); }
    ~TrayIconDrawn() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && painted_ < 0 && object->inherits("QSystemTrayIconSys")) {
            painted_ = 0;
            // The next turn of the loop: the paint is done and flushed to the display.
            QTimer::singleShot(0, this, [this] { painted_ = launch_.elapsed(); });
        }
        return false;
    }

    /// Milliseconds from the launch; negative until drawn.
    qint64 milliseconds() const { return painted_ > 0 ? painted_ : -1; }

private:
    const QElapsedTimer& launch_;
    qint64 painted_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace halvex;
    bench::BenchPlatform platform(argc, argv);
    int exitStatus = 0;
    const auto idleSeconds = platform.secondsPerPhase(argc, argv, 60.0, exitStatus);
    if (!idleSeconds) return exitStatus;
    SignalMask::block({SIGTERM});
    test::SimulatedLaptop laptop("firmware");
    laptop.machine().plug();

    QElapsedTimer launch;
    launch.start();
    QApplication application(argc, argv);
    TrayIconDrawn trayIcon(launch);
    bench::LaunchedApplication app;
    if (!app.launch()) return 1;
    AppDelegate& delegate = app.delegate();
    qint64 firstReading = -1;
    auto subscription = delegate.model()->snapshot.subscribe([&](const BatterySnapshot& reading) {
        if (firstReading < 0 && reading.percentage > 0) firstReading = launch.elapsed();
    });
    const bool tray = platform.onDesktop();
    QElapsedTimer waiting;
    waiting.start();
    while ((firstReading < 0 || (tray && trayIcon.milliseconds() < 0)) && waiting.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    bool met = true;
    if (tray) {
        const bool drawnInTime = trayIcon.milliseconds() >= 0 && trayIcon.milliseconds() < 400;
        std::printf("%-9s launch to the tray icon drawn: %lld ms (goal under 400 ms: %s)\n", platform.name(),
                    static_cast<long long>(trayIcon.milliseconds()), drawnInTime ? "met" : "MISSED");
        met &= drawnInTime;
    }
    const bool readInTime = firstReading >= 0 && firstReading < 500;
    std::printf("%-9s launch to the first battery reading: %lld ms (goal under 500 ms: %s)\n",
                platform.name(), static_cast<long long>(firstReading), readInTime ? "met" : "MISSED");
    met &= readInTime;
    // An icon never drawn or never embedded leaves nothing of the application on the desktop.
    if (tray && (trayIcon.milliseconds() < 0 || !bench::waitForTrayIcon(platform))) {
        if (trayIcon.milliseconds() < 0) std::fprintf(stderr, "FAILED: the tray icon was never drawn\n");
        return 1;
    }

    bench::runFor(1.0);
    met &= bench::report(platform.name(), "idle, dashboard closed",
                         bench::measureScreen(platform, *idleSeconds), 0.25, bench::FrameGoal::still());
    const double resident = residentMegabytes();
    std::printf("%-9s resident %.1f MB (goal under 80 MB: %s)\n", platform.name(), resident,
                resident < 80 ? "met" : "MISSED");
    met &= resident < 80;
    delegate.willTerminate();
    if (!met) std::fprintf(stderr, "FAILED: a goal was missed (above)\n");
    return met ? 0 : 1;
}
