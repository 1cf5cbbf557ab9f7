/*
 * Pictures the popover's home screen in twelve staged states, all of them in light and two also in
 * dark. homeStates() pairs a name with a function that sets the model up; homePicture() runs that
 * function on a fresh stage, builds the popover over its model, lets queued work and Qt events
 * settle, stretches the view to its content and grabs it. The model has to be staged before the
 * view is made, and the content height is read only after things have settled. picturedPopover()
 * and showWholeColumn() sit outside the unnamed namespace, so other screens can use them too.
 */
#include <QCoreApplication>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Examples/Screens/ModelStage.h"
#include "Examples/Screens/Pictures.h"
#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Engine/EngineState.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "Platform/Dispatch/ConcurrentQueue.h"

namespace halvex {
namespace {

using DashboardStage = ModelStage;

// `name` becomes part of the picture's file name, so it must differ between states. `apply` gets a
// stage on which homePicture() has already marked the helper as available.
struct HomeState {
    const char* name;
    std::function<void(DashboardStage&)> apply;
};

// Makes one consistent reading from a few figures. `batteryWatts` is positive when power flows
// into the battery and negative when it flows out: charging at 21.4 gives an input of 30.5 and
// leaves 30.5 - 21.4 = 9.1 for the system, while unplugged at -7.3 there is no input and the
// system draws 7.3.
BatterySnapshot homeReading(int percent, bool plugged, bool charging, double batteryWatts) {
    BatterySnapshot s;
    s.percentage = percent;
    s.isPluggedIn = plugged;
    s.isCharging = charging;
    s.batteryPowerWatts = batteryWatts;
    s.systemInputWatts = plugged ? std::optional<double>(batteryWatts > 0 ? 30.5 : 9.1) : std::nullopt;
    s.systemPowerWatts = plugged ? (batteryWatts > 0 ? 30.5 - batteryWatts : 9.1) : -batteryWatts;
    s.cycleCount = 214;
    s.temperatureCelsius = 31.4;
    s.healthPercent = 91.2;
    s.voltageVolts = 12.6;
    s.fullChargeCapacitymAh = 4382;
    // The remaining time, 4 hours 23 minutes, is given on battery power alone; plugged in, it is
    // absent rather than zero.
    s.timeRemainingMinutes = plugged ? std::nullopt : std::optional<int>(263);
    return s;
}

// dashboardScreens() picks entries 0 and 3 by position for its dark pictures, so a state inserted
// before them changes which ones are drawn dark; new states belong at the end.
std::vector<HomeState> homeStates() {
    return {
        {"charging", [](DashboardStage& s) { s.appModel().snapshot.set(homeReading(64, true, true, 21.4)); }},
        {"held-at-limit",
         [](DashboardStage& s) { s.appModel().snapshot.set(homeReading(80, true, false, 0.0)); }},
        {"heat-pause",
         [](DashboardStage& s) {
             BatterySnapshot r = homeReading(71, true, false, 0.0);
             // Replaces the usual 31.4 degrees of homeReading(). The reading carries no engine
             // mode, so the pause is set separately below.
             r.temperatureCelsius = 41.6;
             s.appModel().snapshot.set(r);
             setEngine(s.appModel(), EngineMode::heatPaused(), true);
         }},
        {"discharging-session",
         [](DashboardStage& s) {
             BatterySnapshot r = homeReading(72, true, false, -8.7);
             s.appModel().snapshot.set(r);
             // The end lies 7199 seconds ahead, one second short of two hours.
             setEngine(s.appModel(), EngineMode::discharging(40, s.now()), false, s.now() + 7199);
         }},
        {"calibration",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(100, true, false, 0.0));
             // 3540 seconds are 59 minutes.
             setEngine(s.appModel(), EngineMode::calibration(CalibrationPhase::holding), false,
                       s.now() + 3540);
         }},
        {"failed-with-banner",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(55, true, false, 0.0));
             setEngine(s.appModel(), EngineMode::failed("No charge-control mechanism is available"));
             s.appModel().errorMessage.set(
                 "No charge-control mechanism is available. This Mac offers no way to hold the charge that "
                 "Halvex knows of.");
         }},
        {"daemon-missing",
         [](DashboardStage& s) {
             // Takes back the `true` that homePicture() sets before it applies the state.
             s.appModel().helperAvailable.set(false);
             s.appModel().snapshot.set(homeReading(58, false, false, -7.3));
             // The settings are read as a whole, changed in a copy and set as a whole, so the
             // other settings keep their values.
             AppSettings settings = s.appModel().settings.get();
             settings.policy.limitEnabled = false;
             s.appModel().settings.set(settings);
         }},
        {"limit-not-in-force",
         [](DashboardStage& s) {
             s.appModel().backend.set(ChargeBackendKind::firmwareLimit);
             s.appModel().helperAvailable.set(false);
             s.appModel().snapshot.set(homeReading(84, true, true, 21.4));
         }},
        {"update-offered",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(80, true, false, 0.0));
             s.updater->available.set(UpdateInfo{.version = "1.4.0"});
         }},
        {"status-toast",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(80, true, false, 0.0));
             s.appModel().statusMessage.set("Halvex is up to date.");
         }},
        {"long-toast",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(80, true, false, 0.0));
             s.appModel().statusMessage.set(
                 "Turn on Halvex under Allow in the Background. Halvex reconnects by itself.");
         }},
        {"stale-updates",
         [](DashboardStage& s) {
             s.appModel().snapshot.set(homeReading(46, false, false, -11.2));
             // Times are in seconds, so 4 * 86400 puts the last check four days back; the failure
             // carries the present moment and one three days back.
             s.updater->lastCheck.set(s.now() - 4 * 86400.0);
             s.updater->lastFailure.set(
                 UpdateCheckFailure{"The update service did not answer.", s.now(), s.now() - 3 * 86400.0});
         }},
    };
}

// The stage is declared first, then the notifications, then the view, so they are destroyed in the
// opposite order and the view goes before the model and the queue it was built on.
QImage homePicture(const HomeState& state, Appearance appearance) {
    DashboardStage stage;
    AppModel& model = stage.appModel();
    model.helperAvailable.set(true);
    state.apply(stage);
    NotificationCenter notifications(stage.queue());
    const auto view = picturedPopover(model, notifications, appearance);
    // Work on the stage's queue can post Qt events, and handling those can queue more work, so the
    // two are drained in turn. The count is fixed, which ends the loop even if something keeps
    // posting.
    for (int round = 0; round < 20; ++round) {
        stage.drain();
        QCoreApplication::processEvents();
    }
    showWholeColumn(*view);
    QImage picture = pictureOf(*view);
    view->hide();
    return picture;
}

}  // namespace

// Returns a popover that is already shown and has its health figures delivered; the caller owns
// it. The view is built on `model` and `notifications`, so keep both alive longer than the view.
std::unique_ptr<PopoverView> picturedPopover(AppModel& model, NotificationCenter& notifications,
                                             Appearance appearance) {
    // The health figures come from the function given here and not from the machine, so the
    // pictures don't vary with its battery. Animation is off, so a grab can't catch a transition
    // halfway.
    auto view = std::make_unique<PopoverView>(
        model, notifications, std::function<void()>(), std::function<void()>(),
        PopoverView::Options{.readHealth =
                                 [] {
                                     return MacOSHealthInfo{88, std::nullopt, 214};
                                 },
                             .animated = false});
    view->setPalette(paletteFor(appearance));
    view->setAutoFillBackground(true);
    view->show();
    // Showing reads the system's health figures off the main thread, and their answer is
    // posted to the event loop before the read ends: waited for, then delivered.
    ConcurrentQueue::global()->flush();
    QCoreApplication::processEvents();
    return view;
}

void showWholeColumn(PopoverView& view) {
    // Rounds up because widgets have whole heights: content of 612.3 gets 613, where cutting the
    // fraction off would clip the last line.
    view.resize(PopoverView::popoverWidth, static_cast<int>(std::ceil(view.contentHeight())));
    QCoreApplication::processEvents();
}

void dashboardScreens(Pictures& pictures) {
    for (const auto& state : homeStates()) {
        pictures.save(
            homePicture(state, Appearance::light),
            QStringLiteral("popover-home-") + QString::fromLatin1(state.name) + QStringLiteral("-light"));
    }
    // The braced list holds copies, which outlive the temporary vectors they are taken from. Entry
    // 0 is "charging" and entry 3 "discharging-session".
    for (const auto& state : {homeStates()[0], homeStates()[3]}) {
        pictures.save(
            homePicture(state, Appearance::dark),
            QStringLiteral("popover-home-") + QString::fromLatin1(state.name) + QStringLiteral("-dark"));
    }
}

}  // namespace halvex
