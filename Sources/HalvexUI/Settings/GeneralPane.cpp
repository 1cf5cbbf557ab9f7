/*
 * Builds the general settings page as four form sections whose controls read and write the app
 * model through bindings. A user's change goes straight from a control to the model; changes to
 * the settings or the battery snapshot come back through one binding that calls `refresh()`. That
 * method also applies the dependencies between controls, such as the warning level showing only
 * while the low-battery warning is on. The style picker is fed separately, through a small model
 * of callbacks and change sources.
 */
#include "HalvexUI/Settings/GeneralPane.h"

#include "HalvexUI/Binding/ModelBinding.h"
#include "HalvexUI/MenuBar/MenuBarStylePicker.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/FormSection.h"
#include "HalvexUI/Settings/PaneLayout.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "Platform/Qt/TaskbarPresence.h"

namespace halvex {
namespace {

/// The style picker over the model's settings and readings.
MenuBarStyleModel styleModel(AppModel& model) {
    // The callbacks are kept in the returned value and run after this function has ended, so they
    // capture a plain pointer by value. The `AppModel` itself must outlive them.
    AppModel* m = &model;
    MenuBarStyleModel styles;
    styles.storedConfig = [m] { return m->settings.get().menuBar; };
    styles.reading = [m](const MenuBarConfig& config) { return m->menuBarReading(config); };
    styles.choose = [m](const MenuBarConfig& config) {
        storeSettings(*m, [&](AppSettings& s) { s.menuBar = config; });
    };
    // The picker's readings are computed by the model from more than the stored style, so the
    // snapshot and engine state are listed beside the settings.
    styles.changes = {subscribeTo(model.settings), subscribeTo(model.snapshot),
                      subscribeTo(model.engineState)};
    return styles;
}

}  // namespace

GeneralPane::GeneralPane(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = paneColumn(this);

    auto* startup = new FormSection(QStringLiteral("Startup"));
    // Launch at login is written through a method of the model, while the Dock switch below stores
    // its field and then applies the effect itself.
    launchAtLogin_ = startup->add(
        new ToggleRow(QStringLiteral("Launch at login"),
                      binding<bool>(
                          model, [](const AppModel& m) { return m.settings.get().launchAtLogin; },
                          [](AppModel& m, bool on) { m.setLaunchAtLogin(on); })));
    dockIcon_ =
        startup->add(new ToggleRow(QStringLiteral("Show Dock icon"),
                                   binding<bool>(
                                       model, [](const AppModel& m) { return m.settings.get().showDockIcon; },
                                       [](AppModel& m, bool on) {
                                           storeSettings(m, [on](AppSettings& s) { s.showDockIcon = on; });
                                           // No Dock here: the windows leave the taskbar while the icon is
                                           // off.
                                           TaskbarPresence::setShown(on);
                                       })));
    column->addWidget(startup);

    auto* menuBar = new FormSection(QStringLiteral("Menu bar"));
    picker_ = menuBar->add(new MenuBarStylePicker(styleModel(model), 3));
    // An empty snapshot gives the caption without numbers; `refresh()` puts the current readings
    // in later.
    rawGauge_ = menuBar->add(new ToggleRow(QStringLiteral("Show raw gauge percentage"), hardwareCaption({}),
                                           settingsField(model, &AppSettings::useHardwarePercentage)));
    column->addWidget(menuBar);

    auto* widgets = new FormSection(QStringLiteral("Popover widgets"));
    powerPath_ = widgets->add(
        new ToggleRow(QStringLiteral("Power path"), settingsField(model, &AppSettings::showPowerFlow)));
    topApps_ = widgets->add(
        new ToggleRow(QStringLiteral("Top apps"),
                      QStringLiteral("The three apps using the most power, with a link to the rest."),
                      settingsField(model, &AppSettings::showTopApps)));
    column->addWidget(widgets);

    auto* alerts = new FormSection(QStringLiteral("Notifications"));
    notifications_ =
        alerts->add(new ToggleRow(QStringLiteral("Show notifications"),
                                  QStringLiteral("Limit reached, sessions finished and temperature pauses."),
                                  settingsField(model, &AppSettings::notificationsEnabled)));
    lowBattery_ = alerts->add(new ToggleRow(QStringLiteral("Warn when the battery is low"),
                                            settingsField(model, &AppSettings::lowBatteryAlert)));
    warningLevel_ = alerts->add(
        new StepperRow(QStringLiteral("Warning level"),
                       binding<int>(
                           model, [](const AppModel& m) { return m.settings.get().lowBatteryAlertLevel; },
                           [](AppModel& m, int level) { m.setLowBatteryAlertLevel(level); }),
                       5, 50, 5, percentPage));
    column->addWidget(alerts);

    // The snapshot is listed for the raw gauge caption, which quotes live percentages; the other
    // controls refreshed here depend on the settings.
    ModelBinding::bind(this, {subscribeTo(model.settings), subscribeTo(model.snapshot)},
                       [this] { refresh(); });
}

void GeneralPane::refresh() {
    const AppSettings& settings = model_.settings.get();
    // The picker is left out because it has its own change sources, and the stepper because its
    // `refresh` needs the text to show.
    for (ToggleRow* row :
         {launchAtLogin_, dockIcon_, rawGauge_, powerPath_, topApps_, notifications_, lowBattery_})
        row->refresh();
    rawGauge_->titles().setCaption(hardwareCaption(model_.snapshot.get()));
    // The warning keeps its value while notifications are off, and its level stays reachable.
    lowBattery_->setEnabled(settings.notificationsEnabled);
    // Hiding the row, rather than disabling it, also makes its section drop the divider above it.
    // The condition is the warning's own setting alone, so turning notifications off does not hide
    // the level.
    warningLevel_->setVisible(settings.lowBatteryAlert);
    // A stored level of 20 is shown as "20%".
    warningLevel_->refresh(QString::number(settings.lowBatteryAlertLevel) + QLatin1Char('%'));
}

// Both numbers are quoted only when the snapshot has a hardware reading. A reading of 79.64 with a
// percentage of 80 gives "(79.6%) instead of macOS's rounded 80%"; the one decimal is what lets
// the two be told apart.
QString GeneralPane::hardwareCaption(const BatterySnapshot& snapshot) {
    if (!snapshot.hardwarePercentage)
        return QStringLiteral("The gauge's raw value instead of macOS's rounded percentage.");
    return QStringLiteral("The gauge's raw value (%1%) instead of macOS's rounded %2%.")
        .arg(QString::number(*snapshot.hardwarePercentage, 'f', 1))
        .arg(snapshot.percentage);
}

}  // namespace halvex
