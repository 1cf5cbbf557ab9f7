// The application's CPU on each of its screens, drawn where users run it: on a
// private X server with a tray (--offscreen: Qt's offscreen platform instead), on the
// simulated laptop served in this process, plugged in and charging. Each phase runs
// for a while: the dashboard closed, the home screen with both power lines moving,
// the analytics screen, the settings window, and for comparison the limit screen
// (the open dashboard with nothing moving). Prints, per phase, the application's
// share of one core (the laptop's server left out; see ScreenCost.h for the control
// it is scaled by). Goals: closed at most 0.25 %, home at most 1.2 %, analytics and
// settings at most 0.5 %. On the desktop each phase also counts the frames painted and
// prints the X server's CPU: the home screen must paint at its lines' rate, every other
// phase little; the benchmark fails (exit status 1) when a phase misses its goal or paints
// otherwise, when the tray never embedded the icon, or when a screen closed. Skipped, with
// the reason, where there is no Xvfb or trayer.
//
//   bench-AppScreensCpu [seconds per phase, default 30] [--offscreen]

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <csignal>
#include <cstdio>

#include "CoreShare.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/App/AppDelegate.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Views/FlowLine.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "LaunchedApplication.h"
#include "Platform/Dispatch/SignalMask.h"
#include "ScreenCost.h"
#include "Support/SimulatedLaptop.h"

int main(int argc, char** argv) {
    using namespace halvex;
    bench::BenchPlatform platform(argc, argv);
    int exitStatus = 0;
    const auto phase = platform.secondsPerPhase(argc, argv, 30.0, exitStatus);
    if (!phase) return exitStatus;
    SignalMask::block({SIGTERM});
    QApplication application(argc, argv);
    test::SimulatedLaptop laptop("firmware");
    // Plugged in and charging: power flows from the adapter and into the battery.
    laptop.machine().plug();
    laptop.machine().setCharge(40);
    bench::LaunchedApplication app;
    if (!app.launch()) return 1;
    if (platform.onDesktop() && !bench::waitForTrayIcon(platform)) return 1;
    // Out of the way: a pointer resting on the dashboard would hover what lies under it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomLeft());
    AppDelegate& delegate = app.delegate();
    StatusItemController& status = *delegate.statusController();
    bench::runFor(2.0);
    const char* name = platform.name();
    const auto still = bench::FrameGoal::still();
    bool met = bench::report(name, "dashboard closed", bench::measureScreen(platform, *phase), 0.25, still);

    status.show(PopoverRoute::home);
    // Both lines step together, a frame whenever their dashes have moved a device pixel.
    const auto moving =
        bench::FrameGoal::moving(1000.0 / FlowLine::frameIntervalMs(status.popover()->devicePixelRatioF()));
    met &= bench::report(name, "home open, power lines moving", bench::measureScreen(platform, *phase), 1.2,
                         moving);
    const bool homeHeld = status.popover()->isShown();

    status.show(PopoverRoute::analytics);
    met &= bench::report(name, "analytics screen", bench::measureScreen(platform, *phase), 0.5, still);

    // For comparison: what an open dashboard costs with nothing moving.
    status.show(PopoverRoute::limit);
    met &= bench::report(name, "limit screen, nothing moving", bench::measureScreen(platform, *phase), 1.2,
                         still);
    const bool popoverHeld = homeHeld && status.popover()->isShown();
    status.popover()->dismiss();

    status.openSettings();
    met &= bench::report(name, "settings window", bench::measureScreen(platform, *phase), 0.5, still);
    const bool settingsHeld = status.settingsWindow() && status.settingsWindow()->isVisible();
    if (!popoverHeld || !settingsHeld)
        std::fprintf(
            stderr,
            "FAILED: a screen closed while it was measured: the figures above are not the screens'\n");
    if (!met) std::fprintf(stderr, "FAILED: a screen missed its goal or its frames (above)\n");
    if (status.settingsWindow()) status.settingsWindow()->close();
    delegate.willTerminate();
    return popoverHeld && settingsHeld && met ? 0 : 1;
}
