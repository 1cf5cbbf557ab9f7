/*
 * Builds the settings window on a staged model, one window for each picture, and saves every state
 * of the panes in light and a selection in dark. settingsPicture is shared with other screens: it
 * sets a common baseline, lets the state change it, shows the window, grows it to the pane's
 * height, places the focus if asked and takes the picture. The state table is also read by
 * position, for the first state of each pane and for one fixed index, so its order matters.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "Examples/Screens/ModelStage.h"
#include "Examples/Screens/Pictures.h"
#include "Examples/Screens/SettingsPicture.h"
#include "HalvexCore/Hardware/SMCKeyReport.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"
#include "HalvexUI/Settings/SettingsView.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace halvex {
namespace {

// The hardware percentage is kept slightly off the whole one, 64.54 for 65, so a pane that shows
// the wrong one of the two can be told apart.
BatterySnapshot settingsReading(int percent, bool plugged, bool charging) {
    BatterySnapshot s;
    s.percentage = percent;
    s.hardwarePercentage = percent - 0.46;
    s.isPluggedIn = plugged;
    s.isCharging = charging;
    s.temperatureCelsius = 31.46;
    s.cycleCount = 214;
    return s;
}

// Scripts the stage a second time, replacing the `true` that settingsPicture passed before it
// called the state.
void helperless(ModelStage& s) {
    s.script(ChargeBackendKind::firmwareLimit, false);
}

// Keep the order when adding states: settingsScreens takes index 3 for an extra dark picture, and
// the first state of each pane stands for that pane in dark.
std::vector<PaneState> paneStates() {
    return {
        {"general", SettingsPane::general, [](ModelStage&) {}},
        {"general-notifications-off", SettingsPane::general,
         [](ModelStage& s) { s.change([](AppSettings& a) { a.notificationsEnabled = false; }); }},
        {"charging", SettingsPane::charging, [](ModelStage&) {}},
        {"charging-native-without-helper", SettingsPane::charging,
         [](ModelStage& s) {
             s.script(ChargeBackendKind::nativeMCL, false);
             s.change([](AppSettings& a) {
                 a.policy.sailingEnabled = true;
                 a.policy.upperLimit = 85;
             });
             // The reported limit of 85 matches the upper limit set just above; change the two
             // together.
             s.appModel().mclStatus.set(MCLStatus{true, true, 85, {}});
         }},
        {"heat-paused", SettingsPane::heat,
         [](ModelStage& s) {
             s.change([](AppSettings& a) {
                 a.policy.heatProtectionEnabled = true;
                 a.policy.heatThresholdCelsius = 38;
             });
             setEngine(s.appModel(), EngineMode::heatPaused(), true);
         }},
        {"discharge", SettingsPane::discharge, [](ModelStage&) {}},
        {"discharge-without-helper", SettingsPane::discharge, helperless},
        {"discharge-session", SettingsPane::discharge,
         [](ModelStage& s) {
             setEngine(s.appModel(), EngineMode::discharging(50, s.now()), false, s.now() + 7200);
         }},
        {"calibration", SettingsPane::calibration, [](ModelStage&) {}},
        {"calibration-holding", SettingsPane::calibration,
         [](ModelStage& s) {
             setEngine(s.appModel(), EngineMode::calibration(CalibrationPhase::holding), false,
                       s.now() + 3600);
         }},
        {"power", SettingsPane::power,
         [](ModelStage& s) {
             s.change([](AppSettings& a) { a.lowPowerAuto = LowPowerAutomation::belowThreshold; });
         }},
        {"power-without-helper", SettingsPane::power,
         [](ModelStage& s) {
             helperless(s);
             s.change([](AppSettings& a) { a.lowPowerAuto = LowPowerAutomation::belowThreshold; });
         }},
        {"power-without-helper-in-an-open-folder", SettingsPane::power,
         [](ModelStage& s) {
             s.holdBundleInAnOpenFolder();
             helperless(s);
         }},
        {"helper-connected", SettingsPane::helper,
         [](ModelStage& s) {
             s.stageStatus(HelperStatus("2.0.1", 412, false, true, false, 80, "firmwareLimit", s.now(),
                                        std::nullopt, 2));
             // Kept on the stage rather than set on the model, where the window's refresh on
             // showing would replace them. settingsPicture copies them to the model once that
             // refresh has drained.
             s.reports =
                 std::vector<SMCKeyReport>{SMCKeyReport{"BCLM", false, "", 0, "", std::nullopt},
                                           SMCKeyReport{"bfD0", true, "ui8 ", 1, "80", std::nullopt},
                                           SMCKeyReport{"CHTE", true, "ui32", 4, "0x00000000", std::nullopt}};
         }},
        {"helper-not-installed", SettingsPane::helper,
         [](ModelStage& s) {
             helperless(s);
             s.stageFiles(false);
         }},
        {"helper-not-installed-in-an-open-folder", SettingsPane::helper,
         [](ModelStage& s) {
             s.holdBundleInAnOpenFolder();
             helperless(s);
             s.stageFiles(false);
             s.appModel().lastInstallFailure.set(std::string("The helper did not start."));
         }},
        {"helper-needs-approval", SettingsPane::helper,
         [](ModelStage& s) {
             helperless(s);
             s.appModel().helperNeedsApproval.set(true);
         }},
        {"helper-installing", SettingsPane::helper,
         [](ModelStage& s) {
             helperless(s);
             s.appModel().installingHelper.set(true);
             s.appModel().statusMessage.set(std::string("Installing the helper…"));
         }},
        {"helper-starting-after-a-failed-install", SettingsPane::helper,
         [](ModelStage& s) {
             helperless(s);
             // Carries the same failure message as the open-folder state above, but with `true`
             // here, so that the two pictures show different situations.
             s.stageFiles(true);
             s.appModel().lastInstallFailure.set(std::string("The helper did not start."));
         }},
    };
}

}  // namespace

// The stage is new for each call, so settings and model values are not carried from one picture to
// the next. It is declared before the notification center and the window, and so is destroyed
// after both, which refer to it.
QImage settingsPicture(const PaneState& state, Appearance appearance,
                       const std::function<QWidget*(SettingsWindow&)>& focus) {
    ModelStage stage;
    AppModel& model = stage.appModel();
    // The baseline comes before apply, so that a state only has to name what differs from it and
    // its own values win.
    stage.script(ChargeBackendKind::firmwareLimit, true);
    model.snapshot.set(settingsReading(65, true, true));
    state.apply(stage);
    NotificationCenter notifications(stage.queue());
    SettingsWindow window(model, notifications, state.pane);
    window.setPalette(paletteFor(appearance));
    window.show();
    stage.drain();
    // What the window's own refresh on showing gathered, replaced by the picture's reports.
    if (stage.reports) model.keyReports.set(*stage.reports);
    // Lets the window take in the replaced reports before its size hints are read below.
    QCoreApplication::processEvents();
    const SettingsView& view = window.view();
    // The content's own hint is measured, not the scroll area's, which does not grow to the full
    // length of what it scrolls.
    const int needed =
        view.detailTitle().sizeHint().height() + view.detailScroll().widget()->sizeHint().height();
    // The default height is the lower bound, so a short pane keeps the usual window and only a
    // longer one stretches it.
    window.resize(SettingsWindow::width, std::max(SettingsWindow::height, needed));
    if (focus) {
        QWidget* focused = focus(window);
        // A picture without its focus would pass for one of the pane at rest.
        if (!focused) {
            std::fprintf(stderr, "No control of the %s picture to focus\n", state.name);
            // Ends the whole run with a failing status, so no later picture is taken either.
            std::exit(1);
        }
        // A widget receives the keyboard focus only while its window is the active one.
        QApplication::setActiveWindow(&window);
        // Taken back from where the window put it first, so that it arrives by Tab.
        if (QWidget* first = window.focusWidget()) first->clearFocus();
        focused->setFocus(Qt::TabFocusReason);
    }
    // The resize and the change of focus are handled before the picture is taken.
    QCoreApplication::processEvents();
    return pictureOf(window);
}

void settingsScreens(Pictures& pictures) {
    for (const PaneState& state : paneStates())
        pictures.save(settingsPicture(state, Appearance::light), QStringLiteral("settings-") + state.name);
    // Index 3 is charging-native-without-helper. The loop below passes it over, since the plain
    // charging state comes first for that pane.
    pictures.save(settingsPicture(paneStates()[3], Appearance::dark),
                  QStringLiteral("settings-charging-native-without-helper-dark"));
    // Every pane once in dark, in its first state, and the states of a refused install.
    std::vector<SettingsPane> shownDark;
    for (const PaneState& state : paneStates()) {
        // Such a state is drawn even when its pane has been: power is taken, power-without-helper
        // is skipped, and power-without-helper-in-an-open-folder is taken again.
        const bool refused = std::string_view(state.name).ends_with("-in-an-open-folder");
        if (!refused && std::find(shownDark.begin(), shownDark.end(), state.pane) != shownDark.end())
            continue;
        shownDark.push_back(state.pane);
        pictures.save(settingsPicture(state, Appearance::dark),
                      QStringLiteral("settings-") + state.name + QStringLiteral("-dark"));
    }
}

}  // namespace halvex
